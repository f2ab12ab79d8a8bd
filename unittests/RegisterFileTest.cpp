//===- RegisterFileTest.cpp - register classes and lookup -----------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/MLIRContext.h"

#include <gtest/gtest.h>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::RegisterAttrInterface;

namespace {
class RegisterFileTest : public ::testing::Test {
protected:
  RegisterFileTest() { context.loadDialect<MAVOTestDialect>(); }
  MLIRContext context;
};

TEST_F(RegisterFileTest, IntegerLookupRoundTripsEveryIndex) {
  Type ireg = IntegerRegisterType::get(&context);
  ASSERT_EQ(IntegerRegisterType::getRegisterClassSize(), 32u);
  for (uint32_t index = 0; index < 32; ++index) {
    RegisterAttrInterface reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
    ASSERT_TRUE(reg) << index;
    EXPECT_EQ(reg.getClassIndex(), index);
    EXPECT_EQ(reg.getType(), ireg);
    EXPECT_EQ(reg, IntegerRegisterType::getRegisterAttrForClassIndex(&context, index));
  }
  EXPECT_FALSE(IntegerRegisterType::getRegisterAttrForClassIndex(&context, 32));
  EXPECT_FALSE(IntegerRegisterType::getRegisterAttrForClassIndex(&context, UINT32_MAX));
}
} // namespace
