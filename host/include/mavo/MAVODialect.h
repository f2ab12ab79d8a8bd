//===- MAVODialect.h - the host test-generation dialect ---------*- C++ -*-===//

#ifndef MAVO_MAVODIALECT_H
#define MAVO_MAVODIALECT_H

#include "mlir/IR/Dialect.h"
#include "mlir/IR/Types.h"
#include "llvm/ADT/SmallVector.h"

#include "mavo/MAVODialect.h.inc"

#endif // MAVO_MAVODIALECT_H
