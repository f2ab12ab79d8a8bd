//===- InputLimits.cpp - limits of text that our tools parse --------------===//

#include "mavotest/InputLimits.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/SourceMgr.h"

#include <array>

using namespace mlir;
using namespace vorlu::mavotest;

namespace {
enum CharClass : uint8_t {
  Plain,
  Open,
  Close,
  Quote,
  Slash,
  Digit,
  /// Letters, `_`, `$`, `.` and the sigils of names (`%`, `@`, `#`, `!`,
  /// `^`): a digit after one is part of a name, not a number.
  NameChar,
  Minus,
};

/// The class of every byte.
const std::array<CharClass, 256> kClasses = [] {
  std::array<CharClass, 256> classes{};
  for (char c : llvm::StringRef("{([<"))
    classes[uint8_t(c)] = Open;
  for (char c : llvm::StringRef("})]>"))
    classes[uint8_t(c)] = Close;
  classes[uint8_t('"')] = Quote;
  classes[uint8_t('/')] = Slash;
  classes[uint8_t('-')] = Minus;
  for (char c = '0'; c <= '9'; ++c)
    classes[uint8_t(c)] = Digit;
  for (int c = 0; c < 256; ++c)
    if (llvm::isAlpha(char(c)))
      classes[c] = NameChar;
  for (char c : llvm::StringRef("_$.%@#!^"))
    classes[uint8_t(c)] = NameChar;
  return classes;
}();

/// A number runs on over digits, letters (hex digits, `x`, exponents), `.`,
/// and a sign right after an exponent's `e`.
bool continuesNumber(llvm::StringRef text, size_t at) {
  char c = text[at];
  if (llvm::isAlnum(c) || c == '.')
    return true;
  return (c == '+' || c == '-') && (text[at - 1] == 'e' || text[at - 1] == 'E');
}
} // namespace

std::optional<InputLimitViolation>
vorlu::mavotest::findInputLimitViolation(llvm::StringRef text) {
  if (text.starts_with("ML\xEFR"))
    return std::nullopt;
  const size_t size = text.size();
  unsigned depth = 0;
  CharClass previous = Plain;
  for (size_t at = 0; at < size; ++at) {
    CharClass cls = kClasses[uint8_t(text[at])];
    switch (cls) {
    case Plain:
    case Minus:
      break;
    case NameChar:
      // A name runs on over name characters and digits; most of a program
      // is names, and this is all the scan does for them.
      while (at + 1 < size && (kClasses[uint8_t(text[at + 1])] == NameChar ||
                               kClasses[uint8_t(text[at + 1])] == Digit))
        ++at;
      break;
    case Open:
      if (++depth > kMaxInputNesting)
        return InputLimitViolation{
            at, "brackets nested deeper than " +
                    std::to_string(kMaxInputNesting) + " levels"};
      break;
    case Close:
      // The `>` of `->` closes nothing.
      if (depth > 0 && !(text[at] == '>' && previous == Minus))
        --depth;
      break;
    case Quote:
      // A string ends at its closing quote or, unterminated, at the line's
      // end; an escape takes the next character with it.
      for (++at; at < size && text[at] != '"' && text[at] != '\n'; ++at)
        if (text[at] == '\\')
          ++at;
      break;
    case Slash:
      if (at + 1 < size && text[at + 1] == '/')
        while (at < size && text[at] != '\n' && text[at] != '\r')
          ++at;
      break;
    case Digit: {
      if (previous == NameChar || previous == Digit)
        break;
      size_t start = at;
      while (at + 1 < size && continuesNumber(text, at + 1))
        ++at;
      if (at + 1 - start > kMaxNumberLength)
        return InputLimitViolation{
            start, "number of " + std::to_string(at + 1 - start) +
                       " characters, longer than the " +
                       std::to_string(kMaxNumberLength) + " that are read"};
      break;
    }
    }
    previous = cls;
  }
  return std::nullopt;
}

LogicalResult vorlu::mavotest::checkInputLimits(
    const llvm::SourceMgr &sourceMgr, unsigned bufferId,
    MLIRContext *context) {
  const llvm::MemoryBuffer *buffer = sourceMgr.getMemoryBuffer(bufferId);
  std::optional<InputLimitViolation> violation =
      findInputLimitViolation(buffer->getBuffer());
  if (!violation)
    return success();
  auto [line, column] = sourceMgr.getLineAndColumn(
      llvm::SMLoc::getFromPointer(buffer->getBufferStart() + violation->offset),
      bufferId);
  return emitError(FileLineColLoc::get(context, buffer->getBufferIdentifier(),
                                       line, column))
         << violation->message;
}
