//===- EmissionTablesTest.cpp - what the emitters read instead of asking --===//
//
// The emitters read this dialect's integer registers from the dialect's
// register table and immediate types from the host dialect's list of them;
// both must answer exactly what the attributes themselves answer, and
// nothing for anything else.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/MLIRContext.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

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
    const IntegerRegisterInfo *info = dialect->lookupIntegerRegister(reg);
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
    EXPECT_EQ(dialect->lookupIntegerRegister(others[i]), nullptr) << i;
}

TEST_F(EmissionTablesTest, RegisterTableSeparatesAnyAddresses) {
  // Addresses that differ only in their highest bits share every slot of
  // a small table; they are left out and every lookup misses.
  IntegerRegisterTable crowded;
  auto at = [](uintptr_t address) {
    return Attribute::getFromOpaquePointer(
        reinterpret_cast<const void *>(address));
  };
  std::pair<Attribute, IntegerRegisterInfo> clash[] = {
      {at(uintptr_t(1) << 60), {1, "ra"}},
      {at(uintptr_t(1) << 61), {2, "sp"}},
  };
  crowded.fill(clash);
  for (const auto &[attr, info] : clash)
    EXPECT_EQ(crowded.lookup(attr), nullptr);

  // Addresses a table can tell apart are all found, with their own entry.
  IntegerRegisterTable spread;
  std::pair<Attribute, IntegerRegisterInfo> apart[] = {
      {at(0x1000), {1, "ra"}},
      {at(0x1040), {2, "sp"}},
      {at(0x1080), {3, "gp"}},
  };
  spread.fill(apart);
  for (const auto &[attr, info] : apart) {
    const IntegerRegisterInfo *found = spread.lookup(attr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->classIndex, info.classIndex);
    EXPECT_EQ(found->assembly, info.assembly);
  }
  EXPECT_EQ(spread.lookup(at(0x1020)), nullptr);
  EXPECT_EQ(spread.lookup(Attribute()), nullptr);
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
