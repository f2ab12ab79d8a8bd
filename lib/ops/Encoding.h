//===- Encoding.h - RV32I word formats and assembly layouts -----*- C++ -*-===//
//
// The emitters of every instruction operation are one call each into these
// templates: the encoder and the binary emitter name the operation's field
// list (`kFields`, from its format's `.td` record) and pass its fixed
// fields, the assembly emitter names its layout and passes its mnemonic, and
// all name the operation's constant operand kinds (from the `.td`) and pass
// the operand attributes they were handed. Each emitter thus instantiates
// code for its own instruction, with its field layout and operand kinds
// folded in.
//
// Every emitter checks its operand attributes before it writes anything and
// writes nothing at all when one of them does not fit: the list must hold
// one attribute per operand, a register position an integer register with a
// class index below 32, an immediate position an immediate of exactly the
// operand's width. Targets may hold a label; the binary formats have no word
// for a label and write nothing, the assembly layouts write its name. A
// target that is neither label nor immediate ends the assembly text after
// its ", ". An instruction without operands ignores what it is handed.
//
// Nothing here allocates: words are built in a uint32_t and written as
// upper-case hex without leading zeros, immediates as decimal numbers.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_ENCODING_H
#define MAVOTEST_LIB_OPS_ENCODING_H

#include "ops/FieldLayout.h"
#include "types/RegisterTable.h"

#include "mavo/MAVOTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mlir/IR/Attributes.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/ADT/bit.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>

namespace vorlu::mavotest::encoding {

//===----------------------------------------------------------------------===//
// Operand attributes
//===----------------------------------------------------------------------===//

/// The integer register held by a register attribute of another dialect,
/// asked through the register interface; nothing unless its class is the
/// integer registers and its index fits a 5-bit field.
std::optional<IntegerRegisterInfo>
getForeignIntegerRegister(mlir::Attribute attr);

/// The integer register held by `attr`, or nothing when `attr` is missing,
/// is no register, is a register of another class, or has an index that does
/// not fit a 5-bit register field. This dialect's own registers are looked up
/// by their class, inline, since every register operand of every instruction
/// comes here.
LLVM_ATTRIBUTE_ALWAYS_INLINE std::optional<IntegerRegisterInfo>
getIntegerRegister(mlir::Attribute attr) {
  if (const IntegerRegisterInfo *info = lookupIntegerRegister(attr))
    return *info;
  return getForeignIntegerRegister(attr);
}

/// The bits of `attr` when it is an immediate of exactly `width` bits, at
/// most 32; the result is zero-extended.
LLVM_ATTRIBUTE_ALWAYS_INLINE std::optional<uint32_t>
getImmediateBits(mlir::Attribute attr, unsigned width) {
  auto imm = llvm::dyn_cast_if_present<mavo::ImmediateAttr>(attr);
  if (!imm)
    return std::nullopt;
  const llvm::APInt &value = imm.getValue();
  if (value.getBitWidth() != width)
    return std::nullopt;
  return static_cast<uint32_t>(value.getZExtValue());
}

/// Whether `attrs` holds one attribute per operand of `Kinds`. An
/// instruction without operands reads none of them.
template <const auto &Kinds>
LLVM_ATTRIBUTE_ALWAYS_INLINE bool
fitsOperandCount(llvm::ArrayRef<mlir::Attribute> attrs) {
  return Kinds.empty() || attrs.size() == Kinds.size();
}

//===----------------------------------------------------------------------===//
// Binary formats
//===----------------------------------------------------------------------===//

/// Reads operand `I` into `operands[I]`: a register's number or an
/// immediate's bits; false when it does not fit its kind.
template <const auto &Kinds, size_t I>
LLVM_ATTRIBUTE_ALWAYS_INLINE bool
readOperandBits(llvm::ArrayRef<mlir::Attribute> attrs, uint32_t *operands) {
  constexpr OperandKind kind = Kinds[I];
  if constexpr (kind.isRegister()) {
    std::optional<IntegerRegisterInfo> reg = getIntegerRegister(attrs[I]);
    if (!reg)
      return false;
    operands[I] = reg->classIndex;
  } else {
    std::optional<uint32_t> bits =
        getImmediateBits(attrs[I], kind.immediateWidth);
    if (!bits)
      return false;
    operands[I] = *bits;
  }
  return true;
}

template <const auto &Kinds, size_t... I>
LLVM_ATTRIBUTE_ALWAYS_INLINE bool
readOperandsBits([[maybe_unused]] llvm::ArrayRef<mlir::Attribute> attrs,
                 [[maybe_unused]] uint32_t *operands,
                 std::index_sequence<I...>) {
  return (readOperandBits<Kinds, I>(attrs, operands) && ...);
}

/// The bits of field `I` of `Fields`, in the low bits of the result.
template <const auto &Fields, size_t I>
LLVM_ATTRIBUTE_ALWAYS_INLINE uint32_t
getFieldBits(const FixedFields &fixed, const uint32_t *operands) {
  constexpr FieldSlice slice = Fields[I];
  uint32_t source =
      slice.isFixed() ? fixed.get(slice.source) : operands[slice.operand];
  return (source >> slice.lo) & ((uint64_t(1) << slice.width()) - 1);
}

/// Concatenates the fields of `Fields`, the most significant first.
template <const auto &Fields, size_t... I>
LLVM_ATTRIBUTE_ALWAYS_INLINE uint32_t
concatenate(const FixedFields &fixed, const uint32_t *operands,
            std::index_sequence<I...>) {
  uint64_t word = 0;
  ((word = (word << Fields[I].width()) |
           getFieldBits<Fields, I>(fixed, operands)),
   ...);
  return static_cast<uint32_t>(word);
}

/// The machine word of an instruction with the fields `Fields` (from bit 31
/// down), the given fixed fields and operand kinds, from one constant
/// attribute per operand; nothing if they do not fit, or for a
/// pseudo-instruction, which has no fields.
template <const auto &Fields, const auto &Kinds>
LLVM_ATTRIBUTE_ALWAYS_INLINE std::optional<uint32_t>
encodeWord(const FixedFields &fixed, llvm::ArrayRef<mlir::Attribute> attrs) {
  if constexpr (Fields.empty()) {
    return std::nullopt;
  } else {
    static_assert(getFieldsWidth<Fields>() == 32,
                  "a format must fill exactly 32 bits");
    if (!fitsOperandCount<Kinds>(attrs))
      return std::nullopt;
    uint32_t operands[std::max<size_t>(Kinds.size(), 1)];
    if (!readOperandsBits<Kinds>(attrs, operands,
                                 std::make_index_sequence<Kinds.size()>()))
      return std::nullopt;
    return concatenate<Fields>(fixed, operands,
                               std::make_index_sequence<Fields.size()>());
  }
}

/// Writes `word` in upper-case hex without leading zeros ("0" for zero),
/// with one write to the stream.
LLVM_ATTRIBUTE_ALWAYS_INLINE void writeWord(llvm::raw_ostream &os,
                                            uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  unsigned count = word == 0 ? 1 : (llvm::bit_width(word) + 3) / 4;
  for (unsigned i = count; i-- > 0; word >>= 4)
    text[i] = kDigits[word & 0xF];
  os.write(text, count);
}

/// Writes the word `encodeWord` gives, if any.
template <const auto &Fields, const auto &Kinds>
LLVM_ATTRIBUTE_ALWAYS_INLINE void
writeBinary(llvm::raw_ostream &os, const FixedFields &fixed,
            llvm::ArrayRef<mlir::Attribute> attrs) {
  if (std::optional<uint32_t> word = encodeWord<Fields, Kinds>(fixed, attrs))
    writeWord(os, *word);
}

//===----------------------------------------------------------------------===//
// Assembly layouts
//===----------------------------------------------------------------------===//

/// The text after the mnemonic and its blank.
enum class AssemblyLayout {
  /// The operands in order, separated by ", " (nothing, and no blank after
  /// the mnemonic, without operands).
  OperandList,
  /// "#0, #2(#1)": a register, then an offset from the base register.
  OffsetAndBase,
};

/// The number of decimal digits of `value` ("0" has one): the bit width
/// gives the power of ten below it to within one (1233 / 4096 is just above
/// log10(2)), a comparison settles it.
inline unsigned countDigits(uint32_t value) {
  static constexpr uint32_t kPowersOfTen[] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  unsigned lower = (llvm::bit_width(value) * 1233) >> 12;
  return std::max(1u, lower + unsigned(value >= kPowersOfTen[lower]));
}

class AssemblyLine {
public:
  explicit AssemblyLine(llvm::raw_ostream &os) : os(os) {}
  AssemblyLine(const AssemblyLine &) = delete;
  AssemblyLine &operator=(const AssemblyLine &) = delete;
  ~AssemblyLine() { flush(); }

  LLVM_ATTRIBUTE_ALWAYS_INLINE AssemblyLine &operator<<(llvm::StringRef piece) {
    size_t length = piece.size();
    if (length > sizeof(buffer) - size) {
      flush();
      os << piece;
      return *this;
    }
    char *to = buffer + size;
    const char *from = piece.data();
    // Nearly every piece (mnemonic, register name, separator) is short; two
    // overlapping fixed-size copies cover it without a call into memcpy and
    // without reading outside the piece.
    if (length >= 4 && length <= 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + length - 4, from + length - 4, 4);
    } else if (length >= 1 && length < 4) {
      to[0] = from[0];
      to[length / 2] = from[length / 2];
      to[length - 1] = from[length - 1];
    } else if (length > 8) {
      std::memcpy(to, from, length);
    }
    size += length;
    return *this;
  }

  /// Decimal digits, with a leading "-" when negative.
  LLVM_ATTRIBUTE_ALWAYS_INLINE void writeSigned(int32_t value) {
    if (value >= 0)
      return writeUnsigned(uint32_t(value));
    *this << "-";
    writeUnsigned(uint32_t(0) - uint32_t(value));
  }

  /// Decimal digits, two at a time from the last, straight into the buffer.
  LLVM_ATTRIBUTE_ALWAYS_INLINE void writeUnsigned(uint32_t value) {
    constexpr size_t kMaxDigits = 10; // the most a 32-bit number has
    if (kMaxDigits > sizeof(buffer) - size)
      flush();
    static constexpr char kPairs[] = "00010203040506070809"
                                     "10111213141516171819"
                                     "20212223242526272829"
                                     "30313233343536373839"
                                     "40414243444546474849"
                                     "50515253545556575859"
                                     "60616263646566676869"
                                     "70717273747576777879"
                                     "80818283848586878889"
                                     "90919293949596979899";
    size += countDigits(value);
    char *digit = buffer + size;
    while (value >= 100) {
      unsigned pair = value % 100;
      value /= 100;
      digit -= 2;
      digit[0] = kPairs[2 * pair];
      digit[1] = kPairs[2 * pair + 1];
    }
    if (value >= 10) {
      digit[-2] = kPairs[2 * value];
      digit[-1] = kPairs[2 * value + 1];
    } else {
      digit[-1] = char('0' + value);
    }
  }

private:
  void flush() {
    os << llvm::StringRef(buffer, size);
    size = 0;
  }

  llvm::raw_ostream &os;
  // Room for the longest line of bounded pieces: mnemonic, three register
  // names and a 64-bit number with their separators.
  char buffer[80];
  size_t size = 0;
};

/// One operand, checked against its kind, as the assembly text writes it:
/// a name (register or label) or a number. A target of no kind it knows is
/// the empty name.
struct OperandText {
  llvm::StringRef name;
  // The immediate's bits, zero-extended, when the operand is a number.
  uint32_t bits;
  bool isNumber;
};

/// Reads operand `I` into `texts[I]`; false when it does not fit its kind.
template <const auto &Kinds, size_t I>
LLVM_ATTRIBUTE_ALWAYS_INLINE bool
readOperandText(llvm::ArrayRef<mlir::Attribute> attrs, OperandText *texts) {
  constexpr OperandKind kind = Kinds[I];
  mlir::Attribute attr = attrs[I];
  OperandText &text = texts[I];
  if constexpr (kind.operandClass == OperandClass::Register) {
    std::optional<IntegerRegisterInfo> reg = getIntegerRegister(attr);
    if (!reg)
      return false;
    text.name = reg->assembly;
    return true;
  } else {
    if constexpr (kind.operandClass == OperandClass::Target) {
      // Only an immediate of another width is refused, since its digits
      // would misstate the target.
      text.isNumber = false;
      if (auto label = llvm::dyn_cast_if_present<mavo::LabelAttr>(attr)) {
        text.name = label.getName();
        return true;
      }
      if (!llvm::isa_and_present<mavo::ImmediateAttr>(attr)) {
        text.name = {};
        return true;
      }
    }
    std::optional<uint32_t> bits = getImmediateBits(attr, kind.immediateWidth);
    if (!bits)
      return false;
    text.bits = *bits;
    text.isNumber = true;
    return true;
  }
}

template <const auto &Kinds, size_t... I>
LLVM_ATTRIBUTE_ALWAYS_INLINE bool
readOperandTexts(llvm::ArrayRef<mlir::Attribute> attrs, OperandText *texts,
                 std::index_sequence<I...>) {
  return (readOperandText<Kinds, I>(attrs, texts) && ...);
}

/// Writes operand `I`, as `readOperandText` read it.
template <const auto &Kinds, size_t I>
LLVM_ATTRIBUTE_ALWAYS_INLINE void writeOperandText(AssemblyLine &line,
                                                   const OperandText *texts) {
  constexpr OperandKind kind = Kinds[I];
  const OperandText &text = texts[I];
  if constexpr (kind.operandClass != OperandClass::Register) {
    if (kind.operandClass == OperandClass::Immediate || text.isNumber) {
      if constexpr (kind.form == ImmediateForm::Unsigned)
        line.writeUnsigned(text.bits);
      else
        line.writeSigned(llvm::SignExtend32(text.bits, kind.immediateWidth));
      return;
    }
  }
  line << text.name;
}

template <const auto &Kinds, size_t... I>
LLVM_ATTRIBUTE_ALWAYS_INLINE void writeOperandList(AssemblyLine &line,
                                                   const OperandText *texts,
                                                   std::index_sequence<I...>) {
  ((I != 0 ? (void)(line << ", ") : (void)0,
    writeOperandText<Kinds, I>(line, texts)),
   ...);
}

/// Writes the assembly text of an instruction, without newline.
template <AssemblyLayout L, const auto &Kinds>
LLVM_ATTRIBUTE_ALWAYS_INLINE void
writeAssembly(llvm::raw_ostream &os, llvm::StringRef mnemonic,
              llvm::ArrayRef<mlir::Attribute> attrs) {
  constexpr size_t numOperands = Kinds.size();
  if constexpr (numOperands == 0) {
    os << mnemonic;
  } else {
    if (!fitsOperandCount<Kinds>(attrs))
      return;
    OperandText texts[numOperands];
    if (!readOperandTexts<Kinds>(attrs, texts,
                                 std::make_index_sequence<numOperands>()))
      return;
    AssemblyLine line(os);
    line << mnemonic << " ";
    if constexpr (L == AssemblyLayout::OffsetAndBase) {
      static_assert(numOperands == 3, "a register, a base and an offset");
      writeOperandText<Kinds, 0>(line, texts);
      line << ", ";
      writeOperandText<Kinds, 2>(line, texts);
      line << "(";
      writeOperandText<Kinds, 1>(line, texts);
      line << ")";
    } else {
      writeOperandList<Kinds>(line, texts,
                              std::make_index_sequence<numOperands>());
    }
  }
}

} // namespace vorlu::mavotest::encoding

#endif // MAVOTEST_LIB_OPS_ENCODING_H
