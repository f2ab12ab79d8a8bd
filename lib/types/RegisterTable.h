//===- RegisterTable.h - integer registers by attribute class ---*- C++ -*-===//
//
// The emitters read every register operand; they find this dialect's integer
// registers in a table keyed by attribute class instead of dispatching
// through the register interface.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_TYPES_REGISTERTABLE_H
#define MAVOTEST_LIB_TYPES_REGISTERTABLE_H

#include "mlir/IR/Attributes.h"
#include "llvm/ADT/StringRef.h"

namespace vorlu::mavotest {
/// An integer register as the emitters read it: its class index, which is
/// its number in a machine word, and its name in assembly text.
struct IntegerRegisterInfo {
  unsigned classIndex;
  llvm::StringRef assembly;
};

/// The integer register `attr` is when it is one of this dialect's 32
/// integer register attributes, null for any other attribute. It answers what
/// the register interface answers, without dispatching through it.
const IntegerRegisterInfo *lookupIntegerRegister(mlir::Attribute attr);
} // namespace vorlu::mavotest

#endif // MAVOTEST_LIB_TYPES_REGISTERTABLE_H
