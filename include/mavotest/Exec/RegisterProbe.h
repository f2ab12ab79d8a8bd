//===- RegisterProbe.h - labels that report a register's value --*- C++ -*-===//
//
// The integer-register type names the content of a register under an
// identifier with a label (its intrinsic-label hook); a program that places
// such a label asks for the register's value at that point. The model reports
// it as text that the type's content-value hook reads back into an
// immediate, which closes the validation loop in-process.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_EXEC_REGISTERPROBE_H
#define MAVOTEST_EXEC_REGISTERPROBE_H

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vorlu::mavotest::exec {

/// The register and identifier that a label names.
struct RegisterProbe {
  unsigned registerIndex;
  std::string identifier;
};

/// The register and identifier for which the integer-register type's
/// intrinsic-label hook gives `labelName`, if there are any.
std::optional<RegisterProbe> matchRegisterProbe(mlir::MLIRContext *context,
                                                llvm::StringRef labelName);

/// A register value as the content-value hook reads it: "0x" and lower-case
/// hexadecimal digits.
std::string formatRegisterValue(uint32_t value);

} // namespace vorlu::mavotest::exec

#endif // MAVOTEST_EXEC_REGISTERPROBE_H
