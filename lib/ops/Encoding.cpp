//===- Encoding.cpp - RV32I word formats and assembly layouts -------------===//
//
// The out-of-line parts of the encoders: the slow path for registers of
// other dialects and the field layouts by format, for the decoder.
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

template <InstructionFormat F>
static constexpr unsigned getLayoutWidth() {
  unsigned width = 0;
  for (const FieldSlice &slice : FormatLayout<F>::fields)
    width += slice.width();
  return width;
}

static_assert(getLayoutWidth<InstructionFormat::R>() == 32 &&
                  getLayoutWidth<InstructionFormat::I>() == 32 &&
                  getLayoutWidth<InstructionFormat::IShift>() == 32 &&
                  getLayoutWidth<InstructionFormat::S>() == 32 &&
                  getLayoutWidth<InstructionFormat::B>() == 32 &&
                  getLayoutWidth<InstructionFormat::U>() == 32 &&
                  getLayoutWidth<InstructionFormat::J>() == 32 &&
                  getLayoutWidth<InstructionFormat::System>() == 32,
              "a format must fill exactly 32 bits");

ArrayRef<FieldSlice> encoding::getFieldLayout(InstructionFormat format) {
  switch (format) {
  case InstructionFormat::R:
    return FormatLayout<InstructionFormat::R>::fields;
  case InstructionFormat::I:
    return FormatLayout<InstructionFormat::I>::fields;
  case InstructionFormat::IShift:
    return FormatLayout<InstructionFormat::IShift>::fields;
  case InstructionFormat::S:
    return FormatLayout<InstructionFormat::S>::fields;
  case InstructionFormat::B:
    return FormatLayout<InstructionFormat::B>::fields;
  case InstructionFormat::U:
    return FormatLayout<InstructionFormat::U>::fields;
  case InstructionFormat::J:
    return FormatLayout<InstructionFormat::J>::fields;
  case InstructionFormat::System:
    return FormatLayout<InstructionFormat::System>::fields;
  case InstructionFormat::Pseudo:
    break;
  }
  return {};
}

