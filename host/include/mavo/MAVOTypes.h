//===- MAVOTypes.h - host types and attributes ------------------*- C++ -*-===//

#ifndef MAVO_MAVOTYPES_H
#define MAVO_MAVOTYPES_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributeInterfaces.h"
#include "mlir/IR/Types.h"
#include "llvm/ADT/APInt.h"

#define GET_TYPEDEF_CLASSES
#include "mavo/MAVOTypes.h.inc"

#define GET_ATTRDEF_CLASSES
#include "mavo/MAVOAttrs.h.inc"

#endif // MAVO_MAVOTYPES_H
