//===- MAVOTestDialect.h - the RISC-V test target dialect -------*- C++ -*-===//

#ifndef MAVOTEST_MAVOTESTDIALECT_H
#define MAVOTEST_MAVOTESTDIALECT_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Dialect.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <utility>

namespace vorlu::mavotest {
/// An integer register as the emitters use it: its class index, which is the
/// register number in an encoding, and its name in assembly text.
struct IntegerRegisterInfo {
  unsigned classIndex;
  llvm::StringRef assembly;
};

/// The dialect's integer register attributes, found in one indexed read by
/// the address of their storage, which is unique per context because the
/// attributes have no parameters. The slot of an address is a range of its
/// bits, chosen when the table is filled so that no two registers share a
/// slot; if no range up to 4096 slots separates them, the table stays empty
/// and every lookup misses, which costs speed and nothing else.
class IntegerRegisterTable {
public:
  void fill(llvm::ArrayRef<std::pair<mlir::Attribute, IntegerRegisterInfo>>
                registers);

  const IntegerRegisterInfo *lookup(mlir::Attribute attr) const {
    auto key = reinterpret_cast<uintptr_t>(attr.getAsOpaquePointer());
    const Slot &slot = slots[(key >> shift) & mask];
    return slot.key == key ? &slot.info : nullptr;
  }

private:
  /// No attribute storage lives at the last address, so an empty slot
  /// matches nothing, not even a null attribute.
  static constexpr uintptr_t kEmpty = ~uintptr_t(0);
  struct Slot {
    uintptr_t key = kEmpty;
    IntegerRegisterInfo info{};
  };
  llvm::SmallVector<Slot, 1> slots = llvm::SmallVector<Slot, 1>(1);
  unsigned shift = 0;
  uintptr_t mask = 0;
};
} // namespace vorlu::mavotest

#include "mavotest/MAVOTestDialect.h.inc"

#endif // MAVOTEST_MAVOTESTDIALECT_H
