//===- MAVOTestTypes.h - register classes, registers, CPUs ------*- C++ -*-===//

#ifndef MAVOTEST_MAVOTESTTYPES_H
#define MAVOTEST_MAVOTESTTYPES_H

#include "mavo/MAVOInterfaces.h"
#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributeInterfaces.h"
#include "mlir/IR/Types.h"

#define GET_TYPEDEF_CLASSES
#include "mavotest/MAVOTestTypes.h.inc"

#define GET_ATTRDEF_CLASSES
#include "mavotest/MAVOTestAttrs.h.inc"

#endif // MAVOTEST_MAVOTESTTYPES_H
