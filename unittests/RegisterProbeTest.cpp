//===- RegisterProbeTest.cpp - labels that report register values ---------===//
//
// The labels of the integer-register type's intrinsic-label hook are
// recognised, and no others; the value reported for one reads back through
// the type's content-value hook as the value itself.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/RegisterProbe.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/MLIRContext.h"

#include <gtest/gtest.h>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

namespace {

class RegisterProbeTest : public ::testing::Test {
protected:
  // Both the register type and the attributes looked up through it need the dialect loaded first.
  RegisterProbeTest() { context.loadDialect<MAVOTestDialect>(); }
  MLIRContext context;
};

// Builds each label with the type's own hook and matches it again, so the hook and the matcher
// cannot drift apart. Indices 1, 10 and 11 share leading digits, which shows a matcher that stops
// reading the number too early.
TEST_F(RegisterProbeTest, RecognisesTheHooksOwnLabels) {
  auto type = IntegerRegisterType::get(&context);
  for (unsigned index : {0u, 1u, 10u, 11u, 31u}) {
    // An identifier may be empty or contain dots itself: `x10.7` must come back whole and not be
    // split again or taken for the register.
    for (StringRef identifier : {"7", "", "start", "x10.7", "a.b$c"}) {
      SCOPED_TRACE(std::to_string(index) + " " + identifier.str());
      std::string label = type.getIntrinsicLabel(
          IntegerRegisterType::getRegisterAttrForClassIndex(&context, index),
          identifier);
      std::optional<RegisterProbe> probe = matchRegisterProbe(&context, label);
      ASSERT_TRUE(probe.has_value()) << label;
      EXPECT_EQ(probe->registerIndex, index);
      EXPECT_EQ(probe->identifier, identifier.str());
    }
  }
}

// Near misses: no identifier part after the register, an index of 32, an ABI name in place of the
// number, no digits, an extra leading character, and a zero-padded index.
TEST_F(RegisterProbeTest, OtherLabelsAreNoProbes) {
  for (StringRef label :
       {"loop", "_start", "spike.pre.printreg.x10", "spike.pre.printreg.x32.a",
        "spike.pre.printreg.a0.1", "spike.pre.printreg.x.1",
        "xspike.pre.printreg.x1.1", "spike.pre.printreg.x010.1"})
    EXPECT_FALSE(matchRegisterProbe(&context, label).has_value())
        << label.str();
}

TEST_F(RegisterProbeTest, ReportedValuesReadBackThroughTheContentHook) {
  auto type = IntegerRegisterType::get(&context);
  auto immediate32 = vorlu::mavo::ImmediateType::get(&context, 32);
  // 0x7FFFFFFF and 0x80000000 lie on either side of the 32-bit sign bit, so a signed reading would
  // show up.
  for (uint32_t value :
       {0u, 1u, 42u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    std::string text = formatRegisterValue(value);
    EXPECT_TRUE(StringRef(text).starts_with("0x")) << text;
    // Accepts a null parse result, so a failure is reported by the check below together with the
    // text.
    auto parsed = dyn_cast_if_present<vorlu::mavo::ImmediateAttr>(
        type.parseContentValue(text, immediate32));
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed.getValue().getZExtValue(), value) << text;
  }
  // Hex digits are lower case and not padded to eight places.
  EXPECT_EQ(formatRegisterValue(0x2A), "0x2a");
}

} // namespace
