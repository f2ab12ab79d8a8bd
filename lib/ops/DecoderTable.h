//===- DecoderTable.h - what the decoder matches words against --*- C++ -*-===//
//
// The decoder's table of the dialect's instructions comes in two parts. The
// match table is the same in every context and is made once per process, on
// the first decode: for every instruction class with a machine word, the
// bits its fixed fields fix (mask and value) and where each operand field
// lies in the word, all read from the class's generated field list. Each
// context then has the attributes decoded words are made of (its registered
// operation names, registers and small immediates), made on the context's
// first decode, so that a context that never decodes pays nothing.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_DECODERTABLE_H
#define MAVOTEST_LIB_OPS_DECODERTABLE_H

#include "ops/FieldLayout.h"

#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Attributes.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/Support/TypeID.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vorlu::mavotest {
struct DecodedInstruction;

namespace detail {

/// The instruction classes' match data, independent of any context.
class DecoderMatchTable {
public:
  /// One operand field of a word: `width` bits at `wordLo`, which are bits
  /// `operandLo` and up of operand `operand`.
  struct OperandField {
    uint8_t operand;
    uint8_t wordLo;
    uint8_t width;
    uint8_t operandLo;
  };

  struct Entry {
    mlir::TypeID id;
    llvm::StringRef name;
    uint32_t mask;
    uint32_t value;
    llvm::ArrayRef<OperandKind> kinds;
    llvm::SmallVector<OperandField, 8> fields;
  };

  /// The table of every instruction class of the dialect, made on the first
  /// call (thread-safe). Reports a fatal error when two classes fix their
  /// bits so that one word could be both.
  static const DecoderMatchTable &get();

  llvm::ArrayRef<Entry> getEntries() const { return entries; }
  /// The entries a word may be, by its 7 low bits (the opcode field).
  llvm::ArrayRef<unsigned> getCandidates(uint32_t word) const {
    return byLowBits[word & 0x7F];
  }

  /// Adds the class `name` (type `id`) with the word fields `fields`, the
  /// fixed fields `fixed` and the operand kinds `kinds`.
  void add(mlir::TypeID id, llvm::StringRef name,
           llvm::ArrayRef<FieldSlice> fields,
           const encoding::FixedFields &fixed,
           llvm::ArrayRef<OperandKind> kinds);
  /// Checks that no two entries overlap and indexes them by opcode.
  void finish();

private:
  std::vector<Entry> entries;
  std::array<llvm::SmallVector<unsigned, 4>, 128> byLowBits;
};

/// The attributes one context's decoded words are made of.
class DecoderTable {
public:
  explicit DecoderTable(mlir::MLIRContext *context) : context(context) {}

  std::optional<DecodedInstruction> decode(uint32_t word) const;

  /// The widest immediate operand whose every value the table makes once,
  /// on the first decode: 2^13 attributes at most, against one uniquing
  /// lookup per operand. Nearly all instructions have one of these.
  static constexpr unsigned kWidestCachedImmediate = 13;

private:
  void make() const;

  mlir::MLIRContext *context;
  mutable std::once_flag made;
  /// The registered operation of every match-table entry, in its order.
  mutable std::vector<mlir::RegisteredOperationName> names;
  /// The integer registers by number.
  mutable std::array<mlir::Attribute, 32> registers;
  /// Every immediate attribute of the widths up to kWidestCachedImmediate
  /// that an operand has, by width and value.
  mutable std::array<std::vector<mlir::Attribute>, kWidestCachedImmediate + 1>
      immediates;
};

} // namespace detail
} // namespace vorlu::mavotest

#endif // MAVOTEST_LIB_OPS_DECODERTABLE_H
