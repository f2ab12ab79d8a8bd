//===- ValidationTest.cpp - register content validation hooks -------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace mlir;
using namespace vorlu::mavotest;
namespace mavo = vorlu::mavo;

namespace {
std::string describe(Type type) {
  std::string text;
  llvm::raw_string_ostream os(text);
  if (type)
    os << type;
  else
    os << "null type";
  return text;
}

class ValidationTest : public ::testing::Test {
protected:
  ValidationTest()
      : diagnostics(&context, [this](Diagnostic &) {
          ++diagnosticCount;
          return success();
        }) {
    context.loadDialect<MAVOTestDialect>();
    ireg = IntegerRegisterType::get(&context);
    hooks = cast<mavo::ValidationTypeInterface>(ireg);
  }

  Type immediate(unsigned width) {
    return mavo::ImmediateType::get(&context, width);
  }

  MLIRContext context;
  ScopedDiagnosticHandler diagnostics;
  int diagnosticCount = 0;
  IntegerRegisterType ireg;
  // The framework reaches the hooks through the host interface.
  mavo::ValidationTypeInterface hooks;
};

TEST_F(ValidationTest, OnlyTheIntegerClassValidatesContents) {
  EXPECT_TRUE(isa<mavo::ValidationTypeInterface>(ireg));
  EXPECT_FALSE(
      isa<mavo::ValidationTypeInterface>(FloatRegisterType::get(&context)));
}

TEST_F(ValidationTest, ContentTypesAreImmediatesOfAnyWidth) {
  for (unsigned width : {1u, 5u, 12u, 32u, 64u, 70u})
    EXPECT_TRUE(hooks.isValidContentType(immediate(width))) << width;

  Builder builder(&context);
  const Type others[] = {builder.getI32Type(),
                         builder.getIndexType(),
                         mavo::LabelType::get(&context),
                         mavo::MemoryType::get(&context, 32),
                         ireg,
                         CPUType::get(&context),
                         Type()};
  for (Type type : others)
    EXPECT_FALSE(hooks.isValidContentType(type)) << describe(type);
}

// The text is an unsigned number whose radix its prefix selects; it must be
// below 2^W for a W-bit immediate.
TEST_F(ValidationTest, ParsesContentValuesToTheImmediateWidth) {
  struct Case {
    const char *text;
    unsigned width;
    std::optional<const char *> value; // decimal; none when refused
  };
  const Case cases[] = {
      {"4095", 12, "4095"},
      {"4096", 12, std::nullopt},
      {"0x1F", 5, "31"},
      // Narrow texts are zero-extended, even with their top bit set.
      {"0xF", 12, "15"},
      {"9", 12, "9"},
      {"0x20", 5, std::nullopt},
      {"0", 12, "0"},
      {"-1", 12, std::nullopt},
      {"+1", 12, std::nullopt},
      {"0xFFFFFFFF", 32, "4294967295"},
      {"0x100000000", 32, std::nullopt},
      {"4294967295", 32, "4294967295"},
      {"4294967296", 32, std::nullopt},
      {"18446744073709551615", 64, "18446744073709551615"},
      {"18446744073709551616", 64, std::nullopt},
      {"1", 70, "1"},
      {"1180591620717411303423", 70, "1180591620717411303423"},
      {"1180591620717411303424", 70, std::nullopt},
      {"0x000000000000001F", 5, "31"},
      {"031", 12, "25"},
      {"08", 12, std::nullopt},
      {"0b101", 3, "5"},
      {"0b1000", 3, std::nullopt},
      {"1", 1, "1"},
      {"2", 1, std::nullopt},
      {"", 12, std::nullopt},
      {"12a", 12, std::nullopt},
      {"0x", 12, std::nullopt},
      {" 1", 12, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" into " +
                 std::to_string(c.width) + " bits");
    TypedAttr parsed = hooks.parseContentValue(c.text, immediate(c.width));
    if (!c.value) {
      EXPECT_FALSE(parsed);
      continue;
    }
    auto value = dyn_cast_if_present<mavo::ImmediateAttr>(parsed);
    ASSERT_TRUE(value);
    EXPECT_EQ(value.getType(), immediate(c.width));
    EXPECT_EQ(value.getValue().getBitWidth(), c.width);
    EXPECT_EQ(value.getValue(), APInt(c.width, *c.value, /*radix=*/10));
    EXPECT_EQ(value, mavo::ImmediateAttr::get(
                         &context, APInt(c.width, *c.value, /*radix=*/10)));
  }
  EXPECT_EQ(diagnosticCount, 0);
}

TEST_F(ValidationTest, RefusesContentTypesThatAreNotImmediates) {
  Builder builder(&context);
  const Type others[] = {builder.getIndexType(), builder.getIntegerType(12),
                         mavo::LabelType::get(&context), ireg, Type()};
  for (Type type : others)
    EXPECT_FALSE(hooks.parseContentValue("5", type)) << describe(type);
  EXPECT_EQ(diagnosticCount, 0);
}

TEST_F(ValidationTest, IntrinsicLabelsNameTheClassIndex) {
  struct Case {
    Attribute reg;
    const char *identifier;
    const char *label;
  };
  const Case cases[] = {
      {RegA0Attr::get(&context), "7", "spike.pre.printreg.x10.7"},
      {RegZeroAttr::get(&context), "start", "spike.pre.printreg.x0.start"},
      {RegT6Attr::get(&context), "", "spike.pre.printreg.x31."},
      {RegS10Attr::get(&context), "a.b", "spike.pre.printreg.x26.a.b"},
      // Any register contributes its class index, whatever its class.
      {RegF0Attr::get(&context), "start", "spike.pre.printreg.x0.start"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(hooks.getIntrinsicLabel(c.reg, c.identifier), c.label);
}

TEST_F(ValidationTest, EveryIntegerRegisterLabelsItsNumber) {
  for (uint32_t index = 0; index < 32; ++index)
    EXPECT_EQ(hooks.getIntrinsicLabel(
                  IntegerRegisterType::getRegisterAttrForClassIndex(&context,
                                                                    index),
                  "id"),
              "spike.pre.printreg.x" + std::to_string(index) + ".id");
}

// The hook's names are label names, so a program can place and branch to
// them: the prefix starts with a letter and holds label characters only,
// whatever the register, and an identifier of label characters (digits
// first, or none at all) keeps it so.
TEST_F(ValidationTest, IntrinsicLabelsAreLabelNames) {
  const char *identifiers[] = {"7", "", "start", "a.b", "_", "$1", "x.",
                               "0start", "Loop_2$"};
  for (uint32_t index = 0; index <= 32; ++index) {
    Attribute reg =
        index == 32
            ? Attribute(RegF0Attr::get(&context))
            : IntegerRegisterType::getRegisterAttrForClassIndex(&context,
                                                                index);
    for (const char *identifier : identifiers) {
      std::string label = hooks.getIntrinsicLabel(reg, identifier);
      EXPECT_TRUE(mavo::LabelAttr::isValidName(label)) << label;
      EXPECT_TRUE(mavo::LabelAttr::getChecked(
          [&] { return emitError(UnknownLoc::get(&context)); }, &context,
          StringRef(label)))
          << label;
    }
  }
  EXPECT_EQ(diagnosticCount, 0);
}

// An identifier with other characters is still joined as it is: the hook
// names what the caller asked for and does not fail. Such a name is no
// label, and making a label of it is refused, so it cannot reach assembly
// text as one.
TEST_F(ValidationTest, IdentifiersOutsideLabelNamesGiveNamesNoLabelTakes) {
  const char *identifiers[] = {"a b", "x\nloop:", "a,b", "q\"", "\r",
                               "caf\xC3\xA9"};
  Attribute a0 = RegA0Attr::get(&context);
  for (const char *identifier : identifiers) {
    std::string label = hooks.getIntrinsicLabel(a0, identifier);
    EXPECT_EQ(label, std::string("spike.pre.printreg.x10.") + identifier);
    EXPECT_FALSE(mavo::LabelAttr::isValidName(label)) << label;
    int before = diagnosticCount;
    EXPECT_FALSE(mavo::LabelAttr::getChecked(
        [&] { return emitError(UnknownLoc::get(&context)); }, &context,
        StringRef(label)))
        << label;
    EXPECT_EQ(diagnosticCount, before + 1) << label;
  }
}

TEST_F(ValidationTest, AttributesThatAreNotRegistersHaveNoLabel) {
  Builder builder(&context);
  EXPECT_EQ(hooks.getIntrinsicLabel(CPUAttr::get(&context, 3), "x"), "");
  EXPECT_EQ(hooks.getIntrinsicLabel(builder.getIndexAttr(3), "x"), "");
  EXPECT_EQ(hooks.getIntrinsicLabel(Attribute(), "x"), "");
}
} // namespace
