//===- Registers.cpp - register lookup by class index and by class --------===//

#include "types/RegisterTable.h"
#include "mavotest/MAVOTestTypes.h"

#include <array>
#include <utility>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::RegisterAttrInterface;

namespace {
/// A register class as a list of its register attribute classes, by class
/// index.
template <typename... RegisterAttrs>
struct RegisterClass {
  static constexpr unsigned size = sizeof...(RegisterAttrs);

  static RegisterAttrInterface get(MLIRContext *context, uint32_t index) {
    using Getter = RegisterAttrInterface (*)(MLIRContext *);
    static constexpr Getter getters[] = {
        [](MLIRContext *context) -> RegisterAttrInterface {
          return RegisterAttrs::get(context);
        }...};
    if (index >= size)
      return {};
    return getters[index](context);
  }

  /// The class of every register and what it stands for, by class index.
  static std::array<std::pair<TypeID, IntegerRegisterInfo>, size> entries() {
    unsigned index = 0;
    return {std::pair<TypeID, IntegerRegisterInfo>{
        TypeID::get<RegisterAttrs>(),
        IntegerRegisterInfo{index++, RegisterAttrs::getMnemonic()}}...};
  }
};

// The RISC-V register numbers x0..x31; a register's mnemonic is its ABI name.
using IntegerRegisters = RegisterClass<
    RegZeroAttr, RegRaAttr, RegSpAttr, RegGpAttr, RegTpAttr, RegT0Attr,
    RegT1Attr, RegT2Attr, RegS0Attr, RegS1Attr, RegA0Attr, RegA1Attr,
    RegA2Attr, RegA3Attr, RegA4Attr, RegA5Attr, RegA6Attr, RegA7Attr,
    RegS2Attr, RegS3Attr, RegS4Attr, RegS5Attr, RegS6Attr, RegS7Attr,
    RegS8Attr, RegS9Attr, RegS10Attr, RegS11Attr, RegT3Attr, RegT4Attr,
    RegT5Attr, RegT6Attr>;
static_assert(IntegerRegisters::size == 32, "RV32I has 32 integer registers");

/// The integer registers found by the class of their attribute: an
/// open-addressed table over a hash of the class's type identifier. Type
/// identifiers are the same in every context, so one table serves all; it is
/// filled once, on first use, and never changes after.
class IntegerRegisterTable {
public:
  IntegerRegisterTable() {
    for (const auto &[typeID, info] : IntegerRegisters::entries()) {
      unsigned slot = slotOf(typeID);
      while (slots[slot].typeID)
        slot = (slot + 1) % kNumSlots;
      slots[slot] = {typeID.getAsOpaquePointer(), info};
    }
  }

  const IntegerRegisterInfo *find(TypeID typeID) const {
    const void *key = typeID.getAsOpaquePointer();
    for (unsigned slot = slotOf(typeID);; slot = (slot + 1) % kNumSlots) {
      if (slots[slot].typeID == key)
        return &slots[slot].info;
      if (!slots[slot].typeID)
        return nullptr;
    }
  }

private:
  // Four times the registers, so that a lookup rarely probes twice.
  static constexpr unsigned kSlotBits = 7;
  static constexpr unsigned kNumSlots = 1u << kSlotBits;
  static_assert(kNumSlots > IntegerRegisters::size, "a slot stays free");

  static unsigned slotOf(TypeID typeID) {
    auto bits = reinterpret_cast<uintptr_t>(typeID.getAsOpaquePointer());
    return static_cast<unsigned>((uint64_t(bits) * 0x9E3779B97F4A7C15ull) >>
                                 (64 - kSlotBits));
  }

  struct Slot {
    const void *typeID = nullptr;
    IntegerRegisterInfo info{};
  };
  std::array<Slot, kNumSlots> slots{};
};
} // namespace

const IntegerRegisterInfo *
vorlu::mavotest::lookupIntegerRegister(Attribute attr) {
  if (!attr)
    return nullptr;
  static const IntegerRegisterTable table;
  return table.find(attr.getTypeID());
}

unsigned IntegerRegisterType::getRegisterClassSize() {
  return IntegerRegisters::size;
}

RegisterAttrInterface
IntegerRegisterType::getRegisterAttrForClassIndex(MLIRContext *context,
                                                  uint32_t index) {
  return IntegerRegisters::get(context, index);
}

unsigned FloatRegisterType::getRegisterClassSize() { return 1; }

RegisterAttrInterface
FloatRegisterType::getRegisterAttrForClassIndex(MLIRContext *context,
                                                uint32_t index) {
  if (index != 0)
    return {};
  return RegF0Attr::get(context);
}
