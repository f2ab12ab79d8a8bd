//===- InputLimitsTest.cpp - the scan of text input before parsing --------===//

#include "mavotest/InputLimits.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vorlu::mavotest;

namespace {

std::string repeat(const std::string &text, size_t times) {
  std::string result;
  for (size_t i = 0; i < times; ++i)
    result += text;
  return result;
}

const std::string kDeepest = repeat("[", kMaxInputNesting);
const std::string kLongest(kMaxNumberLength, '7');

struct ScanCase {
  const char *what;
  std::string text;
  /// Where the violation is reported; none when the text is within limits.
  std::optional<size_t> offset;
};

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
    ASSERT_EQ(violation.has_value(), scan.offset.has_value());
    if (violation) {
      EXPECT_EQ(violation->offset, *scan.offset);
    }
  }
}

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
