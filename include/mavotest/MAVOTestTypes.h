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

namespace vorlu::mavotest {
/// An integer register as the emitters read it: its class index, which is
/// its number in a machine word, and its name in assembly text.
struct IntegerRegisterInfo {
  unsigned classIndex;
  llvm::StringRef assembly;
};

/// The integer register `attr` is when it is one of this dialect's 32
/// integer register attributes, null for any other attribute. It answers what
/// the register interface answers, without dispatching through it, for the
/// emitters, which read every register operand.
const IntegerRegisterInfo *lookupIntegerRegister(mlir::Attribute attr);
} // namespace vorlu::mavotest

#endif // MAVOTEST_MAVOTESTTYPES_H
