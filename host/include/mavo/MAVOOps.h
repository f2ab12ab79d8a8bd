//===- MAVOOps.h - host operations ------------------------------*- C++ -*-===//

#ifndef MAVO_MAVOOPS_H
#define MAVO_MAVOOPS_H

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#define GET_OP_CLASSES
#include "mavo/MAVOOps.h.inc"

#endif // MAVO_MAVOOPS_H
