//===- EmissionTablesTest.cpp - what the emitters read instead of asking --===//
//
// The emitters read this dialect's integer registers from a table keyed by
// their attribute class and immediate types from the host dialect's list of
// them;
// both must answer exactly what the attributes themselves answer, and
// nothing for anything else.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "types/RegisterTable.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::ImmediateType;
using vorlu::mavo::LabelAttr;
using vorlu::mavo::MAVODialect;
using vorlu::mavo::RegisterAttrInterface;

namespace {
class EmissionTablesTest : public ::testing::Test {
protected:
  EmissionTablesTest() {
    dialect = context.getOrLoadDialect<MAVOTestDialect>();
    host = context.getOrLoadDialect<MAVODialect>();
  }
  MLIRContext context;
  MAVOTestDialect *dialect = nullptr;
  MAVODialect *host = nullptr;
};

TEST_F(EmissionTablesTest, RegisterTableAnswersWhatEveryRegisterSays) {
  for (uint32_t index = 0; index < 32; ++index) {
    RegisterAttrInterface reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
    const IntegerRegisterInfo *info = lookupIntegerRegister(reg);
    ASSERT_NE(info, nullptr) << index;
    EXPECT_EQ(info->classIndex, reg.getClassIndex());
    EXPECT_EQ(info->assembly, reg.getRegisterAssembly());
  }
}

TEST_F(EmissionTablesTest, RegisterTableHasNothingElse) {
  Builder builder(&context);
  Attribute others[] = {
      Attribute(),
      RegF0Attr::get(&context), // a register, of the other class
      ImmediateAttr::get(&context, llvm::APInt(5, 10)),
      LabelAttr::get(&context, "a0"),
      builder.getStringAttr("a0"),
      builder.getI32IntegerAttr(10),
  };
  for (size_t i = 0; i < std::size(others); ++i)
    EXPECT_EQ(lookupIntegerRegister(others[i]), nullptr) << i;
}

TEST_F(EmissionTablesTest, RegisterTableServesEveryContext) {
  // The table is keyed by attribute class, not by one context's storage.
  MLIRContext other;
  other.loadDialect<MAVOTestDialect>();
  const IntegerRegisterInfo *here = lookupIntegerRegister(RegS10Attr::get(&context));
  const IntegerRegisterInfo *there = lookupIntegerRegister(RegS10Attr::get(&other));
  ASSERT_NE(here, nullptr);
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(there->classIndex, 26u);
  EXPECT_EQ(there->assembly, "s10");
  EXPECT_EQ(here, there);
}

TEST_F(EmissionTablesTest, ImmediateTypesAreTheUniquedOnes) {
  for (unsigned width : {1u, 5u, 12u, 13u, 21u, 32u, 64u}) {
    EXPECT_EQ(host->lookupImmediateType(width),
              ImmediateType::get(&context, width))
        << width;
    auto imm = ImmediateAttr::get(&context, llvm::APInt(width, 1));
    EXPECT_EQ(imm.getType(), ImmediateType::get(&context, width)) << width;
  }
  // Past the list, the attribute still answers its type.
  EXPECT_FALSE(host->lookupImmediateType(0));
  EXPECT_FALSE(host->lookupImmediateType(65));
  auto wide = ImmediateAttr::get(&context, llvm::APInt(65, 1));
  EXPECT_EQ(wide.getType(), ImmediateType::get(&context, 65));
}
} // namespace
