//===- InputLimits.cpp - limits of text that our tools parse --------------===//

#include "mavotest/InputLimits.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"

#include <algorithm>
#include <array>
#include <vector>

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

namespace {
/// What a scan of whole lines of the text saw of its brackets, read from a
/// depth of 0: enough to tell, for any depth the lines start at, the
/// deepest they reach and the depth they end at. A bracket that closes at
/// depth 0 closes nothing, so the depth after k brackets from depth d is
/// max(d + rise_k, fromZero_k), where rise_k counts every open as +1 and
/// every close as -1 and fromZero_k is the depth reached from 0.
struct BracketWalk {
  long rise = 0;
  long highestRise = 0;
  unsigned fromZero = 0;
  unsigned highestFromZero = 0;

  void open() {
    highestRise = std::max(highestRise, ++rise);
    highestFromZero = std::max(highestFromZero, ++fromZero);
  }
  void close() {
    --rise;
    if (fromZero > 0)
      --fromZero;
  }
  unsigned deepestFrom(unsigned depth) const {
    return unsigned(std::max<long>(long(depth) + highestRise, highestFromZero));
  }
  unsigned endFrom(unsigned depth) const {
    return unsigned(std::max<long>(long(depth) + rise, fromZero));
  }
};

/// The lines `[begin, end)` of a scan that started at depth `depth` with
/// nothing open but brackets: a line's start is in no string, comment,
/// name or number, unless a string's escape took the line break before it.
struct Stretch {
  size_t begin;
  size_t end;
  BracketWalk brackets;
  /// Whether a number in it is too long.
  bool longNumber = false;
  /// Whether a string's escape took its last line break: the next stretch
  /// starts inside that string.
  bool endsInString = false;
};

/// Scans `text[stretch.begin, stretch.end)`, from `depth`, as MLIR's lexer
/// reads it: returns the first violation; records, when `stretch` is
/// given, what the stretch holds instead of stopping at a bracket too deep.
std::optional<InputLimitViolation> scan(llvm::StringRef text, size_t begin,
                                        size_t end, unsigned depth,
                                        Stretch *stretch = nullptr) {
  CharClass previous = Plain;
  for (size_t at = begin; at < end; ++at) {
    CharClass cls = kClasses[uint8_t(text[at])];
    switch (cls) {
    case Plain:
    case Minus:
      break;
    case NameChar:
      // A name runs on over name characters and digits; most of a program
      // is names, and this is all the scan does for them.
      while (at + 1 < end && (kClasses[uint8_t(text[at + 1])] == NameChar ||
                              kClasses[uint8_t(text[at + 1])] == Digit))
        ++at;
      break;
    case Open:
      if (stretch)
        stretch->brackets.open();
      else if (++depth > kMaxInputNesting)
        return InputLimitViolation{
            at, "brackets nested deeper than " +
                    std::to_string(kMaxInputNesting) + " levels"};
      break;
    case Close:
      // The `>` of `->` closes nothing.
      if (text[at] == '>' && previous == Minus)
        break;
      if (stretch)
        stretch->brackets.close();
      else if (depth > 0)
        --depth;
      break;
    case Quote:
      // A string ends at its closing quote or, unterminated, at the line's
      // end; an escape takes the next character with it.
      for (++at; at < end && text[at] != '"' && text[at] != '\n'; ++at)
        if (text[at] == '\\')
          ++at;
      if (stretch && at >= end && end < text.size())
        stretch->endsInString = true;
      break;
    case Slash:
      if (at + 1 < end && text[at + 1] == '/')
        while (at < end && text[at] != '\n' && text[at] != '\r')
          ++at;
      break;
    case Digit: {
      if (previous == NameChar || previous == Digit)
        break;
      size_t start = at;
      while (at + 1 < end && continuesNumber(text, at + 1))
        ++at;
      if (at + 1 - start <= kMaxNumberLength)
        break;
      if (stretch) {
        stretch->longNumber = true;
        break;
      }
      return InputLimitViolation{
          start, "number of " + std::to_string(at + 1 - start) +
                     " characters, longer than the " +
                     std::to_string(kMaxNumberLength) + " that are read"};
    }
    }
    previous = cls;
  }
  return std::nullopt;
}
} // namespace

std::optional<InputLimitViolation>
vorlu::mavotest::findInputLimitViolation(llvm::StringRef text) {
  if (text.starts_with("ML\xEFR"))
    return std::nullopt;
  return scan(text, 0, text.size(), 0);
}

std::optional<InputLimitViolation> vorlu::mavotest::findInputLimitViolation(
    llvm::StringRef text, llvm::ThreadPoolInterface &threads,
    size_t stretchSize) {
  if (text.starts_with("ML\xEFR"))
    return std::nullopt;
  // Whole lines of about `stretchSize` bytes each, scanned side by side
  // from depth 0; then, in order, each stretch's depth at its start tells
  // whether it breaks a limit, and the first that does is scanned again
  // from that depth for the place.
  std::vector<Stretch> stretches;
  for (size_t begin = 0; begin < text.size();) {
    size_t end = text.find('\n', std::min(begin + stretchSize, text.size()));
    end = end == llvm::StringRef::npos ? text.size() : end + 1;
    stretches.push_back({begin, end, {}});
    begin = end;
  }
  if (stretches.size() < 2)
    return scan(text, 0, text.size(), 0);
  llvm::ThreadPoolTaskGroup group(threads);
  for (Stretch &stretch : stretches)
    group.async([&text, &stretch] {
      (void)scan(text, stretch.begin, stretch.end, 0, &stretch);
    });
  group.wait();
  // A string that runs on over a line break leaves the next stretch's start
  // inside it: rare enough to read such text from its start.
  if (llvm::any_of(stretches,
                   [](const Stretch &stretch) { return stretch.endsInString; }))
    return scan(text, 0, text.size(), 0);
  unsigned depth = 0;
  for (const Stretch &stretch : stretches) {
    if (stretch.longNumber ||
        stretch.brackets.deepestFrom(depth) > kMaxInputNesting)
      return scan(text, stretch.begin, stretch.end, depth);
    depth = stretch.brackets.endFrom(depth);
  }
  return std::nullopt;
}

LogicalResult vorlu::mavotest::checkInputLimits(
    const llvm::SourceMgr &sourceMgr, unsigned bufferId,
    MLIRContext *context) {
  const llvm::MemoryBuffer *buffer = sourceMgr.getMemoryBuffer(bufferId);
  // A large input is scanned on the context's threads, when it has some.
  std::optional<InputLimitViolation> violation =
      context->isMultithreadingEnabled()
          ? findInputLimitViolation(buffer->getBuffer(),
                                    context->getThreadPool())
          : findInputLimitViolation(buffer->getBuffer());
  if (!violation)
    return success();
  auto [line, column] = sourceMgr.getLineAndColumn(
      llvm::SMLoc::getFromPointer(buffer->getBufferStart() + violation->offset),
      bufferId);
  return emitError(FileLineColLoc::get(context, buffer->getBufferIdentifier(),
                                       line, column))
         << violation->message;
}
