//===- Encoding.cpp - RV32I word formats and assembly layouts -------------===//

#include "Encoding.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestTypes.h"

#include "llvm/ADT/bit.h"
#include "llvm/Support/MathExtras.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <iterator>
#include <initializer_list>
#include <optional>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::encoding;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::LabelAttr;
using vorlu::mavo::RegisterAttrInterface;

//===----------------------------------------------------------------------===//
// Operand attributes
//===----------------------------------------------------------------------===//

static constexpr unsigned kNumIntegerRegisters = 32;

/// The integer register held by a register attribute of another dialect,
/// asked through the register interface.
LLVM_ATTRIBUTE_NOINLINE static std::optional<IntegerRegisterInfo>
getForeignIntegerRegister(Attribute attr) {
  auto reg = dyn_cast_if_present<RegisterAttrInterface>(attr);
  if (!reg || !isa_and_present<IntegerRegisterType>(reg.getType()))
    return std::nullopt;
  uint32_t index = reg.getClassIndex();
  if (index >= kNumIntegerRegisters)
    return std::nullopt;
  return IntegerRegisterInfo{index, reg.getRegisterAssembly()};
}

/// The integer register held by `attr`, or nothing when `attr` is missing,
/// is no register, is a register of another class, or has an index that does
/// not fit a 5-bit register field. This dialect's own registers are looked up
/// by their class, inline, since every register operand of every instruction
/// comes here.
LLVM_ATTRIBUTE_ALWAYS_INLINE static std::optional<IntegerRegisterInfo>
getIntegerRegister(Attribute attr) {
  if (const IntegerRegisterInfo *info = lookupIntegerRegister(attr))
    return *info;
  return getForeignIntegerRegister(attr);
}

/// The bits of `attr` when it is an immediate of exactly `width` bits. Every
/// width used here fits 32 bits; the result is zero-extended.
static std::optional<uint32_t> getImmediateBits(Attribute attr,
                                                unsigned width) {
  auto imm = dyn_cast_if_present<ImmediateAttr>(attr);
  if (!imm)
    return std::nullopt;
  const APInt &value = imm.getValue();
  if (value.getBitWidth() != width)
    return std::nullopt;
  return static_cast<uint32_t>(value.getZExtValue());
}

//===----------------------------------------------------------------------===//
// Binary formats
//===----------------------------------------------------------------------===//

namespace {
/// A field of a machine word: its value and its width in bits.
struct Field {
  uint32_t value;
  unsigned width;
};
} // namespace

/// Concatenates fields into a word, the most significant field first.
static uint32_t concatenate(std::initializer_list<Field> fields) {
  uint64_t word = 0;
  [[maybe_unused]] unsigned totalWidth = 0;
  for (Field field : fields) {
    uint64_t mask = (uint64_t(1) << field.width) - 1;
    word = (word << field.width) | (field.value & mask);
    totalWidth += field.width;
  }
  assert(totalWidth == 32 && "a format must fill exactly 32 bits");
  return static_cast<uint32_t>(word);
}

/// Bits hi..lo of `value`, as a field of width hi - lo + 1.
static Field slice(uint32_t value, unsigned hi, unsigned lo) {
  return {value >> lo, hi - lo + 1};
}

/// Writes `word` in upper-case hex without leading zeros ("0" for zero),
/// with one write to the stream.
static void writeWord(llvm::raw_ostream &os, uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char text[8];
  unsigned count = word == 0 ? 1 : (llvm::bit_width(word) + 3) / 4;
  for (unsigned i = count; i-- > 0; word >>= 4)
    text[i] = kDigits[word & 0xF];
  os.write(text, count);
}

static Field registerField(const IntegerRegisterInfo &reg) {
  return {reg.classIndex, 5};
}

void encoding::writeRTypeWord(llvm::raw_ostream &os, uint32_t funct7,
                              uint32_t funct3, uint32_t opcode, Attribute rd,
                              Attribute rs1, Attribute rs2) {
  auto rdReg = getIntegerRegister(rd);
  auto rs1Reg = getIntegerRegister(rs1);
  auto rs2Reg = getIntegerRegister(rs2);
  if (!rdReg || !rs1Reg || !rs2Reg)
    return;
  writeWord(os, concatenate({{funct7, 7},
                             registerField(*rs2Reg),
                             registerField(*rs1Reg),
                             {funct3, 3},
                             registerField(*rdReg),
                             {opcode, 7}}));
}

void encoding::writeITypeWord(llvm::raw_ostream &os, uint32_t funct3,
                              uint32_t opcode, Attribute rd, Attribute rs1,
                              Attribute imm) {
  auto rdReg = getIntegerRegister(rd);
  auto rs1Reg = getIntegerRegister(rs1);
  auto value = getImmediateBits(imm, 12);
  if (!rdReg || !rs1Reg || !value)
    return;
  writeWord(os, concatenate({{*value, 12},
                             registerField(*rs1Reg),
                             {funct3, 3},
                             registerField(*rdReg),
                             {opcode, 7}}));
}

void encoding::writeIShiftTypeWord(llvm::raw_ostream &os, uint32_t funct7,
                                   uint32_t funct3, uint32_t opcode,
                                   Attribute rd, Attribute rs1,
                                   Attribute shamt) {
  auto rdReg = getIntegerRegister(rd);
  auto rs1Reg = getIntegerRegister(rs1);
  auto amount = getImmediateBits(shamt, 5);
  if (!rdReg || !rs1Reg || !amount)
    return;
  writeWord(os, concatenate({{funct7, 7},
                             {*amount, 5},
                             registerField(*rs1Reg),
                             {funct3, 3},
                             registerField(*rdReg),
                             {opcode, 7}}));
}

void encoding::writeSTypeWord(llvm::raw_ostream &os, uint32_t funct3,
                              uint32_t opcode, Attribute rs2, Attribute rs1,
                              Attribute imm) {
  auto rs2Reg = getIntegerRegister(rs2);
  auto rs1Reg = getIntegerRegister(rs1);
  auto value = getImmediateBits(imm, 12);
  if (!rs2Reg || !rs1Reg || !value)
    return;
  writeWord(os, concatenate({slice(*value, 11, 5),
                             registerField(*rs2Reg),
                             registerField(*rs1Reg),
                             {funct3, 3},
                             slice(*value, 4, 0),
                             {opcode, 7}}));
}

void encoding::writeBTypeWord(llvm::raw_ostream &os, uint32_t funct3,
                              uint32_t opcode, Attribute rs1, Attribute rs2,
                              Attribute target) {
  auto rs1Reg = getIntegerRegister(rs1);
  auto rs2Reg = getIntegerRegister(rs2);
  auto offset = getImmediateBits(target, 13);
  if (!rs1Reg || !rs2Reg || !offset)
    return;
  writeWord(os, concatenate({slice(*offset, 12, 12),
                             slice(*offset, 10, 5),
                             registerField(*rs2Reg),
                             registerField(*rs1Reg),
                             {funct3, 3},
                             slice(*offset, 4, 1),
                             slice(*offset, 11, 11),
                             {opcode, 7}}));
}

void encoding::writeUTypeWord(llvm::raw_ostream &os, uint32_t opcode,
                              Attribute rd, Attribute imm) {
  auto rdReg = getIntegerRegister(rd);
  auto value = getImmediateBits(imm, 32);
  if (!rdReg || !value)
    return;
  writeWord(os, concatenate({slice(*value, 31, 12),
                             registerField(*rdReg),
                             {opcode, 7}}));
}

void encoding::writeJTypeWord(llvm::raw_ostream &os, uint32_t opcode,
                              Attribute rd, Attribute target) {
  auto rdReg = getIntegerRegister(rd);
  auto offset = getImmediateBits(target, 21);
  if (!rdReg || !offset)
    return;
  writeWord(os, concatenate({slice(*offset, 20, 20),
                             slice(*offset, 10, 1),
                             slice(*offset, 11, 11),
                             slice(*offset, 19, 12),
                             registerField(*rdReg),
                             {opcode, 7}}));
}

void encoding::writeFixedWord(llvm::raw_ostream &os, uint32_t word) {
  writeWord(os, word);
}

//===----------------------------------------------------------------------===//
// Assembly layouts
//===----------------------------------------------------------------------===//

/// The number of decimal digits of `value` ("0" has one): the bit width
/// gives the power of ten below it to within one (1233 / 4096 is just above
/// log10(2)), a comparison settles it.
static unsigned countDigits(uint32_t value) {
  static constexpr uint32_t kPowersOfTen[] = {
      1,      10,      100,      1000,      10000,
      100000, 1000000, 10000000, 100000000, 1000000000};
  unsigned lower = (llvm::bit_width(value) * 1233) >> 12;
  return std::max(1u, lower + unsigned(value >= kPowersOfTen[lower]));
}

namespace {
/// One line of assembly text, put together in a local buffer and handed to
/// the stream in one write when the line is complete. A piece that does not
/// fit the room left (only a label or a foreign register name can be that
/// long) goes to the stream directly, after what the buffer holds.
class AssemblyLine {
public:
  explicit AssemblyLine(llvm::raw_ostream &os) : os(os) {}
  AssemblyLine(const AssemblyLine &) = delete;
  AssemblyLine &operator=(const AssemblyLine &) = delete;
  ~AssemblyLine() { flush(); }

  AssemblyLine &operator<<(StringRef piece) {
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

  AssemblyLine &operator<<(const IntegerRegisterInfo &reg) {
    return *this << reg.assembly;
  }

  /// Decimal digits, with a leading "-" when negative.
  void writeSigned(int32_t value) {
    if (value >= 0)
      return writeUnsigned(uint32_t(value));
    *this << "-";
    writeUnsigned(uint32_t(0) - uint32_t(value));
  }

  /// Decimal digits, two at a time from the last, straight into the buffer.
  void writeUnsigned(uint32_t value) {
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
    os << StringRef(buffer, size);
    size = 0;
  }

  llvm::raw_ostream &os;
  // Room for the longest line of bounded pieces: mnemonic, three register
  // names and a 64-bit number with their separators.
  char buffer[80];
  size_t size = 0;
};

/// An immediate operand checked against its kind, ready to be written.
class DecimalImmediate {
public:
  /// Null when `attr` is not an immediate of the kind's width.
  static std::optional<DecimalImmediate> get(Attribute attr,
                                             ImmediateKind kind) {
    auto imm = dyn_cast_if_present<ImmediateAttr>(attr);
    if (!imm)
      return std::nullopt;
    const APInt &value = imm.getValue();
    if (value.getBitWidth() != kind.width || kind.width > 32)
      return std::nullopt;
    return DecimalImmediate(uint32_t(value.getZExtValue()), kind);
  }

  void write(AssemblyLine &line) const {
    if (kind.form == Decimal::Unsigned)
      return line.writeUnsigned(bits);
    line.writeSigned(llvm::SignExtend32(bits, kind.width));
  }

private:
  DecimalImmediate(uint32_t bits, ImmediateKind kind)
      : bits(bits), kind(kind) {}
  // The immediate's bits, zero-extended; the width is between 1 and 32.
  uint32_t bits;
  ImmediateKind kind;
};

/// A target operand: a label, an immediate of the kind, or anything else,
/// which is written as nothing. Only an immediate of another width is
/// refused, since its digits would misstate the target.
class Target {
public:
  static std::optional<Target> get(Attribute attr, ImmediateKind kind) {
    if (auto label = dyn_cast_if_present<LabelAttr>(attr))
      return Target(label, std::nullopt);
    if (isa_and_present<ImmediateAttr>(attr)) {
      std::optional<DecimalImmediate> imm = DecimalImmediate::get(attr, kind);
      if (!imm)
        return std::nullopt;
      return Target(nullptr, imm);
    }
    return Target(nullptr, std::nullopt);
  }

  void write(AssemblyLine &line) const {
    if (label)
      line << label.getName();
    else if (imm)
      imm->write(line);
  }

private:
  Target(LabelAttr label, std::optional<DecimalImmediate> imm)
      : label(label), imm(imm) {}
  LabelAttr label;
  std::optional<DecimalImmediate> imm;
};
} // namespace

static const ImmediateKind kOffsetKind{12, Decimal::Signed};

void encoding::writeThreeRegisters(llvm::raw_ostream &os, StringRef mnemonic,
                                   Attribute first, Attribute second,
                                   Attribute third) {
  auto firstReg = getIntegerRegister(first);
  auto secondReg = getIntegerRegister(second);
  auto thirdReg = getIntegerRegister(third);
  if (!firstReg || !secondReg || !thirdReg)
    return;
  AssemblyLine(os) << mnemonic << " " << *firstReg << ", " << *secondReg
                   << ", " << *thirdReg;
}

void encoding::writeTwoRegistersAndImmediate(llvm::raw_ostream &os,
                                             StringRef mnemonic,
                                             ImmediateKind kind, Attribute rd,
                                             Attribute rs1, Attribute imm) {
  auto rdReg = getIntegerRegister(rd);
  auto rs1Reg = getIntegerRegister(rs1);
  auto value = DecimalImmediate::get(imm, kind);
  if (!rdReg || !rs1Reg || !value)
    return;
  AssemblyLine line(os);
  line << mnemonic << " " << *rdReg << ", " << *rs1Reg << ", ";
  value->write(line);
}

void encoding::writeOffsetAndBase(llvm::raw_ostream &os, StringRef mnemonic,
                                  Attribute reg, Attribute base,
                                  Attribute offset) {
  auto regOperand = getIntegerRegister(reg);
  auto baseReg = getIntegerRegister(base);
  auto value = DecimalImmediate::get(offset, kOffsetKind);
  if (!regOperand || !baseReg || !value)
    return;
  AssemblyLine line(os);
  line << mnemonic << " " << *regOperand << ", ";
  value->write(line);
  line << "(" << *baseReg << ")";
}

void encoding::writeTwoRegistersAndTarget(llvm::raw_ostream &os,
                                          StringRef mnemonic,
                                          ImmediateKind kind, Attribute rs1,
                                          Attribute rs2, Attribute target) {
  auto rs1Reg = getIntegerRegister(rs1);
  auto rs2Reg = getIntegerRegister(rs2);
  auto targetText = Target::get(target, kind);
  if (!rs1Reg || !rs2Reg || !targetText)
    return;
  AssemblyLine line(os);
  line << mnemonic << " " << *rs1Reg << ", " << *rs2Reg << ", ";
  targetText->write(line);
}

void encoding::writeRegisterAndTarget(llvm::raw_ostream &os, StringRef mnemonic,
                                      ImmediateKind kind, Attribute rd,
                                      Attribute target) {
  auto rdReg = getIntegerRegister(rd);
  auto targetText = Target::get(target, kind);
  if (!rdReg || !targetText)
    return;
  AssemblyLine line(os);
  line << mnemonic << " " << *rdReg << ", ";
  targetText->write(line);
}

void encoding::writeBare(llvm::raw_ostream &os, StringRef mnemonic) {
  os << mnemonic;
}
