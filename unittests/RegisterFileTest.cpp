//===- RegisterFileTest.cpp - register classes and lookup -----------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/IR/AttributeSupport.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::RegisterAttrInterface;
using vorlu::mavo::RegisterTypeInterface;

namespace {
// The RISC-V ABI names, indexed by register number.
constexpr llvm::StringLiteral kAbiNames[] = {
    "zero", "ra", "sp", "gp", "tp",  "t0",  "t1", "t2", "s0", "s1", "a0",
    "a1",   "a2", "a3", "a4", "a5",  "a6",  "a7", "s2", "s3", "s4", "s5",
    "s6",   "s7", "s8", "s9", "s10", "s11", "t3", "t4", "t5", "t6"};

// Eliding the type keeps any trailing ` : type` out of the text, so callers can compare the whole
// string with a register's name.
std::string printWithoutType(Attribute attr) {
  std::string text;
  llvm::raw_string_ostream os(text);
  attr.print(os, /*elideType=*/true);
  return text;
}

// GoogleTest builds a new fixture for each test, so every test gets its own context, and no
// attribute or type made in one test can turn up in another.
class RegisterFileTest : public ::testing::Test {
protected:
  // The dialect must be loaded before any `get` call, because MLIR refuses to build a type or
  // attribute whose dialect has not registered it in the context.
  RegisterFileTest() { context.loadDialect<MAVOTestDialect>(); }
  MLIRContext context;
};

// Walks the class from index to register and back: the lookup yields an attribute, and that
// attribute must report the same index, the class as its type and the ABI name. Index 10, for
// example, must give `a0`, and index 31 `t6`.
TEST_F(RegisterFileTest, IntegerLookupRoundTripsEveryIndex) {
  Type ireg = IntegerRegisterType::get(&context);
  // A fatal check, since the loop below and the 32 entries of `kAbiNames` both rely on this size.
  ASSERT_EQ(IntegerRegisterType::getRegisterClassSize(), 32u);
  for (uint32_t index = 0; index < 32; ++index) {
    SCOPED_TRACE(index);
    RegisterAttrInterface reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
    // Stops here on a null result, because the interface calls that follow need a real attribute.
    ASSERT_TRUE(reg);
    EXPECT_EQ(reg.getClassIndex(), index);
    EXPECT_EQ(reg.getType(), ireg);
    EXPECT_EQ(reg.getRegisterAssembly(), kAbiNames[index]);
    // A second lookup must give the same uniqued attribute, as equality compares storage and not
    // contents.
    EXPECT_EQ(reg, IntegerRegisterType::getRegisterAttrForClassIndex(&context,
                                                                     index));
  }
  // Valid indices run from 0 to 31, so 32 is the first one past the end. UINT32_MAX covers the far
  // end, which would become -1 if the index were ever treated as signed.
  EXPECT_FALSE(IntegerRegisterType::getRegisterAttrForClassIndex(&context, 32));
  EXPECT_FALSE(
      IntegerRegisterType::getRegisterAttrForClassIndex(&context, UINT32_MAX));
}

// Guards against two indices sharing a register: `insert` returns false in `.second` for an
// attribute already in the set, and the message then names the repeated index.
TEST_F(RegisterFileTest, EveryIntegerRegisterBelongsToExactlyOneIndex) {
  llvm::DenseSet<Attribute> seen;
  for (uint32_t index = 0; index < 32; ++index)
    EXPECT_TRUE(
        seen.insert(IntegerRegisterType::getRegisterAttrForClassIndex(&context,
                                                                      index))
            .second)
        << "index " << index << " repeats a register";
  EXPECT_EQ(seen.size(), 32u);
  // `f0` also has class index 0, yet it must not be found among the integer registers.
  EXPECT_FALSE(seen.contains(RegF0Attr::get(&context)));
}

TEST_F(RegisterFileTest, FloatClassHoldsOnlyF0) {
  ASSERT_EQ(FloatRegisterType::getRegisterClassSize(), 1u);
  RegisterAttrInterface f0 =
      FloatRegisterType::getRegisterAttrForClassIndex(&context, 0);
  ASSERT_TRUE(f0);
  EXPECT_EQ(f0, RegF0Attr::get(&context));
  EXPECT_EQ(f0.getClassIndex(), 0u);
  EXPECT_EQ(f0.getType(), FloatRegisterType::get(&context));
  EXPECT_EQ(f0.getRegisterAssembly(), "f0");
  // Index 1 is the first past the end of this one-register class. 31 and 32 straddle the integer
  // class's limit, so a lookup that borrowed that bound would be caught at 1 and 31.
  for (uint32_t index : {1u, 31u, 32u, UINT32_MAX})
    EXPECT_FALSE(FloatRegisterType::getRegisterAttrForClassIndex(&context, index))
        << index;
}

// A class index identifies a register only together with its type: both registers here answer 0,
// and only the type and the attribute itself tell them apart.
TEST_F(RegisterFileTest, F0AndZeroShareTheIndexButNotTheType) {
  auto zero = cast<RegisterAttrInterface>(RegZeroAttr::get(&context));
  auto f0 = cast<RegisterAttrInterface>(RegF0Attr::get(&context));
  EXPECT_EQ(zero.getClassIndex(), 0u);
  EXPECT_EQ(f0.getClassIndex(), 0u);
  EXPECT_EQ(zero.getType(), IntegerRegisterType::get(&context));
  EXPECT_EQ(f0.getType(), FloatRegisterType::get(&context));
  EXPECT_NE(Attribute(zero), Attribute(f0));
}

// `s1` is a prefix of `s10`, so this pair shows a name that is cut short or matched by its
// beginning.
TEST_F(RegisterFileTest, AssemblyNamesAreTheWholeMnemonic) {
  llvm::StringRef s10 = RegS10Attr::get(&context).getRegisterAssembly();
  EXPECT_EQ(s10, "s10");
  EXPECT_EQ(s10.size(), 3u);
  EXPECT_EQ(RegS1Attr::get(&context).getRegisterAssembly(), "s1");
  EXPECT_EQ(RegZeroAttr::get(&context).getRegisterAssembly(), "zero");
}

// The framework reaches the classes through the host's interface only.
TEST_F(RegisterFileTest, ClassesAnswerThroughTheHostInterface) {
  // The cast gives null if a type does not implement the interface, hence the fatal checks before
  // the first call through it.
  auto ireg = dyn_cast<RegisterTypeInterface>(IntegerRegisterType::get(&context));
  auto freg = dyn_cast<RegisterTypeInterface>(FloatRegisterType::get(&context));
  ASSERT_TRUE(ireg);
  ASSERT_TRUE(freg);
  EXPECT_EQ(ireg.getRegisterClassSize(), 32u);
  EXPECT_EQ(freg.getRegisterClassSize(), 1u);
  EXPECT_EQ(ireg.getRegisterAttrForClassIndex(&context, 10),
            RegA0Attr::get(&context));
  EXPECT_EQ(ireg.getRegisterAttrForClassIndex(&context, 31),
            RegT6Attr::get(&context));
  EXPECT_FALSE(ireg.getRegisterAttrForClassIndex(&context, 32));
  EXPECT_EQ(freg.getRegisterAttrForClassIndex(&context, 0),
            RegF0Attr::get(&context));
  EXPECT_FALSE(freg.getRegisterAttrForClassIndex(&context, 1));
}

// Every register prints as `#mavotest.` and its assembly name, is registered
// under "mavotest." and that name, and parses back to the same attribute.
TEST_F(RegisterFileTest, EveryRegisterRoundTripsThroughText) {
  // Collects the 32 integer registers and then `f0`, so both classes go through the same text
  // checks.
  SmallVector<RegisterAttrInterface> registers;
  for (uint32_t index = 0; index < 32; ++index)
    registers.push_back(
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index));
  registers.push_back(FloatRegisterType::getRegisterAttrForClassIndex(&context, 0));

  for (RegisterAttrInterface reg : registers) {
    std::string mnemonic = reg.getRegisterAssembly().str();
    SCOPED_TRACE(mnemonic);
    // For `a0` the three checks expect the text `#mavotest.a0`, the registered name `mavotest.a0`,
    // and the identical attribute when that text is parsed.
    EXPECT_EQ(printWithoutType(reg), "#mavotest." + mnemonic);
    EXPECT_EQ(Attribute(reg).getAbstractAttribute().getName(), "mavotest." + mnemonic);
    EXPECT_EQ(parseAttribute("#mavotest." + mnemonic, &context), reg);
  }
}

TEST_F(RegisterFileTest, RegistersAndClassesAreContextSingletons) {
  EXPECT_EQ(RegA0Attr::get(&context), RegA0Attr::get(&context));
  EXPECT_EQ(IntegerRegisterType::get(&context),
            IntegerRegisterType::get(&context));
  EXPECT_EQ(parseType("!mavotest.ireg", &context),
            IntegerRegisterType::get(&context));
  EXPECT_EQ(parseType("!mavotest.freg", &context),
            FloatRegisterType::get(&context));

  // Another context has registers of its own.
  MLIRContext other;
  other.loadDialect<MAVOTestDialect>();
  // Attributes are uniqued per context, so the same register from two contexts compares unequal;
  // its type must likewise come from its own context.
  EXPECT_NE(RegA0Attr::get(&other), RegA0Attr::get(&context));
  EXPECT_EQ(RegA0Attr::get(&other).getType(), IntegerRegisterType::get(&other));
}

// Needs no fixture, because the names are static members that can be read without a context.
TEST(RegisterFileNames, StaticNamesAreNamespaceDotMnemonic) {
  struct Case {
    llvm::StringRef name;
    llvm::StringRef expected;
  };
  const Case cases[] = {
      {CPUType::name, "mavotest.cpu"},
      {IntegerRegisterType::name, "mavotest.ireg"},
      {FloatRegisterType::name, "mavotest.freg"},
      {CPUAttr::name, "mavotest.cpu"},
      {RegZeroAttr::name, "mavotest.zero"},
      {RegS1Attr::name, "mavotest.s1"},
      {RegS10Attr::name, "mavotest.s10"},
      {RegT6Attr::name, "mavotest.t6"},
      {RegF0Attr::name, "mavotest.f0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.name, c.expected);
}
} // namespace
