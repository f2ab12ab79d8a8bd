//===- Registers.cpp - register lookup by class index ---------------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "llvm/ADT/BitVector.h"

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::RegisterAttrInterface;

namespace {
using IntegerRegisterGetter = RegisterAttrInterface (*)(MLIRContext *);

template <typename RegisterAttr>
RegisterAttrInterface getRegister(MLIRContext *context) {
  return RegisterAttr::get(context);
}

// Indexed by class index, which is the RISC-V register number.
constexpr IntegerRegisterGetter kIntegerRegisters[] = {
    getRegister<RegZeroAttr>, getRegister<RegRaAttr>,  getRegister<RegSpAttr>,
    getRegister<RegGpAttr>,   getRegister<RegTpAttr>,  getRegister<RegT0Attr>,
    getRegister<RegT1Attr>,   getRegister<RegT2Attr>,  getRegister<RegS0Attr>,
    getRegister<RegS1Attr>,   getRegister<RegA0Attr>,  getRegister<RegA1Attr>,
    getRegister<RegA2Attr>,   getRegister<RegA3Attr>,  getRegister<RegA4Attr>,
    getRegister<RegA5Attr>,   getRegister<RegA6Attr>,  getRegister<RegA7Attr>,
    getRegister<RegS2Attr>,   getRegister<RegS3Attr>,  getRegister<RegS4Attr>,
    getRegister<RegS5Attr>,   getRegister<RegS6Attr>,  getRegister<RegS7Attr>,
    getRegister<RegS8Attr>,   getRegister<RegS9Attr>,  getRegister<RegS10Attr>,
    getRegister<RegS11Attr>,  getRegister<RegT3Attr>,  getRegister<RegT4Attr>,
    getRegister<RegT5Attr>,   getRegister<RegT6Attr>,
};
constexpr unsigned kIntegerClassSize = std::size(kIntegerRegisters);
static_assert(kIntegerClassSize == 32, "RV32I has 32 integer registers");
} // namespace

unsigned IntegerRegisterType::getRegisterClassSize() {
  return kIntegerClassSize;
}

RegisterAttrInterface
IntegerRegisterType::getRegisterAttrForClassIndex(MLIRContext *context,
                                                  uint32_t index) {
  if (index >= kIntegerClassSize)
    return {};
  return kIntegerRegisters[index](context);
}

unsigned FloatRegisterType::getRegisterClassSize() { return 1; }

RegisterAttrInterface
FloatRegisterType::getRegisterAttrForClassIndex(MLIRContext *context,
                                                uint32_t index) {
  if (index != 0)
    return {};
  return RegF0Attr::get(context);
}

void IntegerRegisterTable::fill(
    ArrayRef<std::pair<Attribute, IntegerRegisterInfo>> registers) {
  constexpr unsigned kMaxSlotBits = 12;
  constexpr unsigned kMaxShift = 16;
  llvm::BitVector used;
  for (unsigned slotBits = 1; slotBits <= kMaxSlotBits; ++slotBits) {
    if ((size_t(1) << slotBits) < registers.size())
      continue;
    uintptr_t slotMask = (uintptr_t(1) << slotBits) - 1;
    for (unsigned bitShift = 0; bitShift <= kMaxShift; ++bitShift) {
      used.clear();
      used.resize(slotMask + 1);
      bool separated = true;
      for (const auto &[attr, info] : registers) {
        auto key = reinterpret_cast<uintptr_t>(attr.getAsOpaquePointer());
        size_t slot = (key >> bitShift) & slotMask;
        if (used.test(slot)) {
          separated = false;
          break;
        }
        used.set(slot);
      }
      if (!separated)
        continue;
      slots.assign(slotMask + 1, Slot());
      shift = bitShift;
      mask = slotMask;
      for (const auto &[attr, info] : registers) {
        auto key = reinterpret_cast<uintptr_t>(attr.getAsOpaquePointer());
        slots[(key >> shift) & mask] = Slot{key, info};
      }
      return;
    }
  }
}
