//===- FieldLayout.h - the field layout of every binary format --*- C++ -*-===//
//
// Each binary format's layout, written once as data: the fields of the
// 32-bit word from the most significant down, each one a slice of where its
// bits come from, either a fixed field of the instruction (opcode, funct3,
// funct7, funct12, or a field the format holds at zero) or an operand (the
// 5-bit number of a register, a range of bits of an immediate). The encoders
// concatenate the slices; the decoder reads the same slices back out of a
// word.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_FIELDLAYOUT_H
#define MAVOTEST_LIB_OPS_FIELDLAYOUT_H

#include "mavotest/MachineInstruction.h"

#include "llvm/ADT/ArrayRef.h"

#include <cstdint>

namespace vorlu::mavotest::encoding {

/// The most operands an instruction of any format has.
constexpr unsigned kMaxOperands = 3;

/// Where the bits of one field of a word come from.
enum class FieldSource : uint8_t { Opcode, Funct3, Funct7, Funct12, Zero, Operand };

/// One field of a word: bits `hi`..`lo` of its source, so `hi - lo + 1` bits
/// wide. For a register operand the source is the register's number.
struct FieldSlice {
  FieldSource source;
  uint8_t operand; // the operand position, for FieldSource::Operand
  uint8_t hi;
  uint8_t lo;

  constexpr unsigned width() const { return hi - lo + 1; }
  constexpr bool isFixed() const { return source != FieldSource::Operand; }
};

/// The fixed fields of one instruction; a field its format lacks is 0.
struct FixedFields {
  uint32_t opcode;
  uint32_t funct3;
  uint32_t funct7;
  uint32_t funct12;

  constexpr uint32_t get(FieldSource source) const {
    switch (source) {
    case FieldSource::Opcode:
      return opcode;
    case FieldSource::Funct3:
      return funct3;
    case FieldSource::Funct7:
      return funct7;
    case FieldSource::Funct12:
      return funct12;
    case FieldSource::Zero:
    case FieldSource::Operand:
      break;
    }
    return 0;
  }
};

namespace layout {
constexpr FieldSlice opcode{FieldSource::Opcode, 0, 6, 0};
constexpr FieldSlice funct3{FieldSource::Funct3, 0, 2, 0};
constexpr FieldSlice funct7{FieldSource::Funct7, 0, 6, 0};
constexpr FieldSlice funct12{FieldSource::Funct12, 0, 11, 0};
/// A register field that the format fixes at zero.
constexpr FieldSlice zeroRegister{FieldSource::Zero, 0, 4, 0};
/// The register of operand `operand`.
constexpr FieldSlice reg(uint8_t operand) {
  return {FieldSource::Operand, operand, 4, 0};
}
/// Bits `hi`..`lo` of the immediate of operand `operand`.
constexpr FieldSlice imm(uint8_t operand, uint8_t hi, uint8_t lo) {
  return {FieldSource::Operand, operand, hi, lo};
}
} // namespace layout

/// The fields of format `F`, most significant first; a pseudo-instruction
/// has none.
template <InstructionFormat F>
struct FormatLayout;

template <>
struct FormatLayout<InstructionFormat::R> {
  static constexpr FieldSlice fields[] = {
      layout::funct7, layout::reg(2), layout::reg(1),
      layout::funct3, layout::reg(0), layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::I> {
  static constexpr FieldSlice fields[] = {
      layout::imm(2, 11, 0), layout::reg(1), layout::funct3, layout::reg(0),
      layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::IShift> {
  static constexpr FieldSlice fields[] = {
      layout::funct7, layout::imm(2, 4, 0), layout::reg(1),
      layout::funct3, layout::reg(0),       layout::opcode};
};

// Operand 0 is the stored value (rs2), operand 1 the base (rs1).
template <>
struct FormatLayout<InstructionFormat::S> {
  static constexpr FieldSlice fields[] = {
      layout::imm(2, 11, 5), layout::reg(0),       layout::reg(1),
      layout::funct3,        layout::imm(2, 4, 0), layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::B> {
  static constexpr FieldSlice fields[] = {
      layout::imm(2, 12, 12), layout::imm(2, 10, 5),  layout::reg(1),
      layout::reg(0),         layout::funct3,         layout::imm(2, 4, 1),
      layout::imm(2, 11, 11), layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::U> {
  static constexpr FieldSlice fields[] = {layout::imm(1, 31, 12),
                                          layout::reg(0), layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::J> {
  static constexpr FieldSlice fields[] = {
      layout::imm(1, 20, 20), layout::imm(1, 10, 1), layout::imm(1, 11, 11),
      layout::imm(1, 19, 12), layout::reg(0),        layout::opcode};
};

template <>
struct FormatLayout<InstructionFormat::System> {
  static constexpr FieldSlice fields[] = {
      layout::funct12, layout::zeroRegister, layout::funct3,
      layout::zeroRegister, layout::opcode};
};

/// The fields of `format`, most significant first; empty for a
/// pseudo-instruction.
llvm::ArrayRef<FieldSlice> getFieldLayout(InstructionFormat format);

} // namespace vorlu::mavotest::encoding

#endif // MAVOTEST_LIB_OPS_FIELDLAYOUT_H
