//===- InputLimits.h - limits of text that our tools parse -------*- C++ -*-===//
//
// MLIR's parser recurses once per nested region, attribute or type and
// converts integer literals with arithmetic that grows faster than the
// square of their length: a few kilobytes of text can overflow its stack or
// keep it busy for minutes. Our tools scan their text input for both before
// parsing it and refuse it with one error at the place.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_INPUTLIMITS_H
#define MAVOTEST_INPUTLIMITS_H

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/LogicalResult.h"

#include <optional>
#include <string>

namespace llvm {
class SourceMgr;
class ThreadPoolInterface;
} // namespace llvm

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace vorlu::mavotest {

/// The deepest nesting of brackets (`{`, `(`, `[`, `<`) that text input may
/// hold. MLIR's parser overflows an 8 MiB stack at about 4,000 nested
/// modules, fewer in a sanitizer build or on a smaller thread stack.
inline constexpr unsigned kMaxInputNesting = 256;

/// The longest number (digits, `0x`, a fraction and an exponent) that text
/// input may hold: the 1,234 decimal digits of the widest immediate, 4,096
/// bits, with room for a sign and leading zeros. It takes MLIR's parser
/// about 10 ms.
inline constexpr size_t kMaxNumberLength = 1300;

/// What breaks a limit: where in the text, and the error that says so.
struct InputLimitViolation {
  size_t offset;
  std::string message;
};

/// Scans `text` as MLIR's lexer reads it (strings and `//` comments are
/// skipped) for the first bracket nested deeper than `kMaxInputNesting` and
/// the first number longer than `kMaxNumberLength`, whichever comes first.
/// Bytecode (text starting with its magic) is not scanned.
std::optional<InputLimitViolation> findInputLimitViolation(llvm::StringRef text);

/// The same, found on `threads`: the text is cut at line breaks into
/// stretches of about `stretchSize` bytes that are scanned side by side.
std::optional<InputLimitViolation>
findInputLimitViolation(llvm::StringRef text,
                        llvm::ThreadPoolInterface &threads,
                        size_t stretchSize = size_t(1) << 20);

/// Reports a violation in buffer `bufferId` of `sourceMgr` as an error of
/// `context` at its line and column, and fails; succeeds when there is none.
llvm::LogicalResult checkInputLimits(const llvm::SourceMgr &sourceMgr,
                                     unsigned bufferId,
                                     mlir::MLIRContext *context);

} // namespace vorlu::mavotest

#endif // MAVOTEST_INPUTLIMITS_H
