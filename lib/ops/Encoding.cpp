//===- Encoding.cpp - RV32I word formats and assembly layouts -------------===//

#include "Encoding.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestTypes.h"

#include "llvm/Support/NativeFormatting.h"

#include <cassert>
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

/// The integer register held by `attr`, or null when `attr` is missing, is
/// no register, is a register of another class, or has an index that does
/// not fit a 5-bit register field.
static RegisterAttrInterface getIntegerRegister(Attribute attr) {
  auto reg = dyn_cast_if_present<RegisterAttrInterface>(attr);
  if (!reg || !isa_and_present<IntegerRegisterType>(reg.getType()) ||
      reg.getClassIndex() >= kNumIntegerRegisters)
    return {};
  return reg;
}

/// The bits of `attr` when it is an immediate of exactly `width` bits. Every
/// width used here fits 32 bits; the result is zero-extended.
static std::optional<uint32_t> getImmediateBits(Attribute attr,
                                                unsigned width) {
  auto imm = dyn_cast_if_present<ImmediateAttr>(attr);
  if (!imm || imm.getValue().getBitWidth() != width)
    return std::nullopt;
  return static_cast<uint32_t>(imm.getValue().getZExtValue());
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

static void writeWord(llvm::raw_ostream &os, uint32_t word) {
  llvm::write_hex(os, word, llvm::HexPrintStyle::Upper);
}

static Field registerField(RegisterAttrInterface reg) {
  return {reg.getClassIndex(), 5};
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
                             registerField(rs2Reg),
                             registerField(rs1Reg),
                             {funct3, 3},
                             registerField(rdReg),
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
                             registerField(rs1Reg),
                             {funct3, 3},
                             registerField(rdReg),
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
                             registerField(rs1Reg),
                             {funct3, 3},
                             registerField(rdReg),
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
                             registerField(rs2Reg),
                             registerField(rs1Reg),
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
                             registerField(rs2Reg),
                             registerField(rs1Reg),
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
                             registerField(rdReg),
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
                             registerField(rdReg),
                             {opcode, 7}}));
}

void encoding::writeFixedWord(llvm::raw_ostream &os, uint32_t word) {
  writeWord(os, word);
}

//===----------------------------------------------------------------------===//
// Assembly layouts
//===----------------------------------------------------------------------===//

namespace {
/// An immediate operand checked against its kind, ready to be written.
class DecimalImmediate {
public:
  /// Null when `attr` is not an immediate of the kind's width.
  static std::optional<DecimalImmediate> get(Attribute attr,
                                             ImmediateKind kind) {
    auto imm = dyn_cast_if_present<ImmediateAttr>(attr);
    if (!imm || imm.getValue().getBitWidth() != kind.width)
      return std::nullopt;
    return DecimalImmediate(imm, kind.form);
  }

  void write(llvm::raw_ostream &os) const {
    if (form == Decimal::Signed)
      os << imm.getValue().getSExtValue();
    else
      os << imm.getValue().getZExtValue();
  }

private:
  DecimalImmediate(ImmediateAttr imm, Decimal form) : imm(imm), form(form) {}
  ImmediateAttr imm;
  Decimal form;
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

  void write(llvm::raw_ostream &os) const {
    if (label)
      os << label.getName();
    else if (imm)
      imm->write(os);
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
  os << mnemonic << ' ' << firstReg.getRegisterAssembly() << ", "
     << secondReg.getRegisterAssembly() << ", "
     << thirdReg.getRegisterAssembly();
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
  os << mnemonic << ' ' << rdReg.getRegisterAssembly() << ", "
     << rs1Reg.getRegisterAssembly() << ", ";
  value->write(os);
}

void encoding::writeOffsetAndBase(llvm::raw_ostream &os, StringRef mnemonic,
                                  Attribute reg, Attribute base,
                                  Attribute offset) {
  auto regAttr = getIntegerRegister(reg);
  auto baseReg = getIntegerRegister(base);
  auto value = DecimalImmediate::get(offset, kOffsetKind);
  if (!regAttr || !baseReg || !value)
    return;
  os << mnemonic << ' ' << regAttr.getRegisterAssembly() << ", ";
  value->write(os);
  os << '(' << baseReg.getRegisterAssembly() << ')';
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
  os << mnemonic << ' ' << rs1Reg.getRegisterAssembly() << ", "
     << rs2Reg.getRegisterAssembly() << ", ";
  targetText->write(os);
}

void encoding::writeRegisterAndTarget(llvm::raw_ostream &os, StringRef mnemonic,
                                      ImmediateKind kind, Attribute rd,
                                      Attribute target) {
  auto rdReg = getIntegerRegister(rd);
  auto targetText = Target::get(target, kind);
  if (!rdReg || !targetText)
    return;
  os << mnemonic << ' ' << rdReg.getRegisterAssembly() << ", ";
  targetText->write(os);
}

void encoding::writeBare(llvm::raw_ostream &os, StringRef mnemonic) {
  os << mnemonic;
}
