//===- DecoderTable.h - what the decoder matches words against --*- C++ -*-===//
//
// The decoder's table of the dialect's instructions, made once when the
// dialect loads and read-only after: for every instruction with a machine
// word, the bits its fixed fields fix (mask and value) and where each operand
// field lies in the word, all read from the instruction's facts and its
// format's field layout.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_DECODERTABLE_H
#define MAVOTEST_LIB_OPS_DECODERTABLE_H

#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Attributes.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <array>
#include <mutex>
#include <cstdint>
#include <optional>
#include <vector>

namespace vorlu::mavotest {
class MAVOTestDialect;
struct DecodedInstruction;

namespace detail {

class DecoderTable {
public:
  /// Collects every registered operation of `dialect` that has a machine
  /// word. Reports a fatal error when two of them fix their bits so that one
  /// word could be both.
  explicit DecoderTable(MAVOTestDialect &dialect);

  std::optional<DecodedInstruction> decode(uint32_t word) const;

  /// The widest immediate operand whose every value the table makes once,
  /// on the first decode: 2^13 attributes at most, against one uniquing
  /// lookup per operand. Nearly all instructions have one of these.
  static constexpr unsigned kWidestCachedImmediate = 13;

  /// One operand field of a word: `width` bits at `wordLo`, which are bits
  /// `operandLo` and up of operand `operand`.
  struct OperandField {
    uint8_t operand;
    uint8_t wordLo;
    uint8_t width;
    uint8_t operandLo;
  };

  struct Entry {
    mlir::RegisteredOperationName name;
    uint32_t mask;
    uint32_t value;
    llvm::ArrayRef<OperandKind> kinds;
    llvm::SmallVector<OperandField, 8> fields;
  };

  llvm::ArrayRef<Entry> getEntries() const { return entries; }

private:
  mlir::MLIRContext *context;
  std::vector<Entry> entries;
  /// The entries a word may be, by its 7 low bits (the opcode field).
  std::array<llvm::SmallVector<unsigned, 4>, 128> byLowBits;
  /// The integer registers by number.
  std::array<mlir::Attribute, 32> registers;
  /// Every immediate attribute of the widths up to kWidestCachedImmediate
  /// that an operand has, by width and value.
  mutable std::once_flag immediatesMade;
  mutable std::array<std::vector<mlir::Attribute>, kWidestCachedImmediate + 1>
      immediates;
};

} // namespace detail
} // namespace vorlu::mavotest

#endif // MAVOTEST_LIB_OPS_DECODERTABLE_H
