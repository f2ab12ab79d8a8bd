//===- Encoding.cpp - registers of other dialects for the encoders --------===//
//
// The out-of-line part of the encoders: the slow path for registers of
// other dialects.
//
//===----------------------------------------------------------------------===//

#include "ops/Encoding.h"

#include "mavo/MAVOInterfaces.h"
#include "mavotest/MAVOTestTypes.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::encoding;
using vorlu::mavo::RegisterAttrInterface;

static constexpr unsigned kNumIntegerRegisters = 32;

LLVM_ATTRIBUTE_NOINLINE std::optional<IntegerRegisterInfo>
encoding::getForeignIntegerRegister(Attribute attr) {
  auto reg = dyn_cast_if_present<RegisterAttrInterface>(attr);
  if (!reg || !isa_and_present<IntegerRegisterType>(reg.getType()))
    return std::nullopt;
  uint32_t index = reg.getClassIndex();
  if (index >= kNumIntegerRegisters)
    return std::nullopt;
  return IntegerRegisterInfo{index, reg.getRegisterAssembly()};
}
