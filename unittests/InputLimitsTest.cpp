//===- InputLimitsTest.cpp - the scan of text input before parsing --------===//

#include "mavotest/InputLimits.h"

#include "llvm/Support/ThreadPool.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vorlu::mavotest;

namespace {

// Checks a scanner that finds the first place where text nests brackets too deeply or holds too
// long a number. Repeated strings are built to sit exactly at a limit or one character past it,
// and each table row pairs such a text with the byte offset expected, or none. The same kind of
// table then runs through the threaded overload at several stretch sizes, with the plain overload
// as reference. The last test fixes the wording of both messages.
std::string repeat(const std::string &text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i)
    result += text;
  return result;
}

// Exactly at the limit, so a single further open bracket of any kind is the violation.
const std::string kDeepest = repeat("[", kMaxInputNesting);
// Parentheses select the count-and-character constructor; braces would be read as a list of
// characters.
const std::string kLongest(kMaxNumberLength, '7');

struct ScanCase {
  const char *what;
  std::string text;
  /// Where the violation is reported; none when the text is within limits.
  std::optional<size_t> offset;
};

// Offsets point at the bracket that exceeds the limit, but at the first character of a number.
// With a limit of 256, the 300 brackets of the mixed row fail at offset 256, the 257th bracket. In
// the row one digit too long, offset 15 is the first digit, after the minus sign at 14, so the
// sign is not part of the number.
TEST(InputLimitsTest, FindsTheFirstBracketTooDeepAndTheFirstNumberTooLong) {
  const ScanCase cases[] = {
      {"brackets at the limit", kDeepest + repeat("]", kMaxInputNesting),
       std::nullopt},
      {"one bracket more", "x " + kDeepest + "{", kDeepest.size() + 2},
      {"every kind of bracket counts", repeat("{(<", 100), 256},
      {"closed brackets open again",
       repeat(kDeepest + repeat("]", kMaxInputNesting), 3), std::nullopt},
      {"the > of -> closes nothing",
       repeat("(", kMaxInputNesting) + "->(", kMaxInputNesting + 2},
      {"brackets in a string", "\"" + kDeepest + "[\"", std::nullopt},
      {"brackets after an escaped quote", "\"\\\"" + kDeepest + "[\"",
       std::nullopt},
      {"a string ends at its line", "\"" + kDeepest + "\n[" + kDeepest,
       kDeepest.size() * 2 + 2},
      {"brackets in a comment", "// " + kDeepest + "[\n", std::nullopt},
      {"a comment ends at a carriage return",
       "//\r" + kDeepest + "[", kDeepest.size() + 3},
      {"a number at the limit", "#mavo.imm<12, " + kLongest + ">",
       std::nullopt},
      {"a number one longer", "#mavo.imm<12, -" + kLongest + "1>", 15},
      {"hex digits and 0x count", "= 0x" + kLongest, 2},
      {"fraction and signed exponent count",
       "1." + std::string(kMaxNumberLength - 4, '0') + "e+5", 0},
      {"digits of names are no number",
       "%" + kLongest + "1 @f" + kLongest + " ^bb" + kLongest + " x" + kLongest,
       std::nullopt},
      {"a number in a string", "\"" + kLongest + "1\"", std::nullopt},
      {"bytecode is not scanned", "ML\xEFR" + kDeepest + "[", std::nullopt},
  };
  for (const ScanCase &scan : cases) {
    SCOPED_TRACE(scan.what);
    std::optional<InputLimitViolation> violation =
        findInputLimitViolation(scan.text);
    // Stops the test on a mismatch, so below, a found violation guarantees that the expected
    // offset holds a value.
    ASSERT_EQ(violation.has_value(), scan.offset.has_value());
    if (violation) {
      EXPECT_EQ(violation->offset, *scan.offset);
    }
  }
}

TEST(InputLimitsTest, ScansOnThreadsAsFromTheStart) {
  // Text cut at line breaks into stretches scanned side by side: each
  // stretch's brackets (closes at depth 0 closing nothing) and strings that
  // run on over a line break must come out as for one scan from the start,
  // wherever the cuts fall.
  const std::string lines = repeat("[\n", kMaxInputNesting);
  const std::string closes = repeat("]\n", kMaxInputNesting);
  const ScanCase cases[] = {
      {"brackets opened line by line", lines + "[", lines.size()},
      {"and closed again", repeat(lines + closes, 3) + lines, std::nullopt},
      {"closes at depth 0 close nothing", repeat("]\n", 9) + lines + "[",
       18 + lines.size()},
      {"a close at depth 0 between opens",
       "[[\n]]]]\n" + repeat("[\n", kMaxInputNesting - 1) + "[\n[",
       8 + lines.size()},
      {"the > of -> closes nothing across lines",
       repeat("<\n", kMaxInputNesting) + "->\n<", lines.size() + 3},
      {"a string runs on over an escaped line break",
       "x\n\"\\\n" + kDeepest + "[\"\n" + lines, std::nullopt},
      {"and ends at the next", "x\n\"\\\na\n" + lines + "[",
       7 + lines.size()},
      {"brackets in comments", repeat("// " + kDeepest + "[\n", 4) + lines,
       std::nullopt},
      {"a long number after deep brackets", lines + "[\n" + kLongest + "1",
       lines.size()},
      {"deep brackets after a long number",
       "x\n= " + kLongest + "1\n" + lines + "[", 4},
  };
  llvm::DefaultThreadPool threads(llvm::hardware_concurrency(4));
  for (const ScanCase &scan : cases) {
    SCOPED_TRACE(scan.what);
    // Size 1 asks for the shortest stretches, while 1 << 20 bytes exceeds every text in the table.
    for (size_t stretchSize : {size_t(1), size_t(5), size_t(64), size_t(1) << 20}) {
      SCOPED_TRACE(stretchSize);
      std::optional<InputLimitViolation> violation =
          findInputLimitViolation(scan.text, threads, stretchSize);
      std::optional<InputLimitViolation> alone =
          findInputLimitViolation(scan.text);
      ASSERT_EQ(violation.has_value(), scan.offset.has_value());
      ASSERT_EQ(alone.has_value(), scan.offset.has_value());
      if (violation) {
        EXPECT_EQ(violation->offset, *scan.offset);
        EXPECT_EQ(alone->offset, *scan.offset);
        // Both scans must agree on the kind of violation too, which matters where a text breaks
        // both limits.
        EXPECT_EQ(violation->message, alone->message);
      }
    }
  }
}

// The limits are spelled out as literals here, so changing either constant means updating these
// strings.
TEST(InputLimitsTest, TheErrorsSayWhichLimit) {
  std::optional<InputLimitViolation> deep =
      findInputLimitViolation(kDeepest + "[");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->message, "brackets nested deeper than 256 levels");
  std::optional<InputLimitViolation> longNumber =
      findInputLimitViolation(kLongest + "0");
  ASSERT_TRUE(longNumber);
  EXPECT_EQ(longNumber->message,
            "number of 1301 characters, longer than the 1300 that are read");
}

} // namespace
