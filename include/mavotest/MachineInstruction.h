//===- MachineInstruction.h - ISA facts of instruction operations -*- C++ -*-===//

#ifndef MAVOTEST_MACHINEINSTRUCTION_H
#define MAVOTEST_MACHINEINSTRUCTION_H

#include "mlir/IR/OpDefinition.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vorlu::mavotest {

/// The layout of an instruction's machine word, as the ISA manual names it.
enum class InstructionFormat {
  R,
  I,
  /// I-type whose immediate field holds funct7 and a 5-bit shift amount.
  IShift,
  S,
  B,
  U,
  J,
  /// I-type with every field but funct12 and the opcode fixed at zero.
  System,
  /// No word of its own: a pseudo-instruction.
  Pseudo,
};

/// How a label given as an instruction's last operand is turned into the
/// immediate that its machine word holds, once the program is laid out.
enum class LabelFixup {
  /// The instruction takes no label.
  None,
  /// A branch: the label's address minus the branch's, a 13-bit offset.
  BranchOffset,
  /// `jal`: the label's address minus the jump's, a 21-bit offset.
  JumpOffset,
  /// `auipc`: the upper 20 bits of the pc-relative distance (%pcrel_hi).
  PcRelativeHigh,
  /// `lui`: the upper 20 bits of the label's address (%hi).
  AbsoluteHigh,
  /// `la`: the address, through the pseudo-instruction's expansion.
  LoadAddress,
};

/// What an instruction operand holds once the program is known.
enum class OperandClass {
  /// An integer register, whose class index is its number in the word.
  Register,
  /// An immediate of exactly the operand's width.
  Immediate,
  /// An immediate of the operand's width or a label (the last operand of
  /// branches, jumps, upper-immediate instructions and `la`).
  Target,
};

/// How assembly text writes the bits of an immediate in decimal.
enum class ImmediateForm { Signed, Unsigned };

/// The kind of one instruction operand, as its operand type in the `.td`
/// gives it: registers have no width; immediates and targets have the width
/// of the immediate they take.
struct OperandKind {
  OperandClass operandClass;
  unsigned immediateWidth;
  ImmediateForm form;

  static constexpr OperandKind reg() {
    return {OperandClass::Register, 0, ImmediateForm::Unsigned};
  }
  static constexpr OperandKind immediate(unsigned width, ImmediateForm form) {
    return {OperandClass::Immediate, width, form};
  }
  static constexpr OperandKind target(unsigned width, ImmediateForm form) {
    return {OperandClass::Target, width, form};
  }
  constexpr bool isRegister() const { return operandClass == OperandClass::Register; }
};

/// Where the bits of one field of a machine word come from.
enum class FieldSource : uint8_t { Opcode, Funct3, Funct7, Funct12, Zero, Operand };

/// What the ISA manual calls an operand field: the register fields rd, rs1,
/// rs2, or (part of) the immediate. Fixed fields have no role.
enum class FieldRole : uint8_t { Fixed, Rd, Rs1, Rs2, Immediate };

/// One field of a machine word, as an instruction's format lists it: bits
/// `hi`..`lo` of its source, so `hi - lo + 1` bits wide. For a register
/// operand the source is the register's number.
struct FieldSlice {
  FieldSource source;
  uint8_t operand; // the operand position, for FieldSource::Operand
  uint8_t hi;
  uint8_t lo;
  FieldRole role;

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

/// The bits of the immediate operand of an instruction with fields `fields`
/// and operand kinds `kinds` that its word does not hold (bit 0 of branch
/// and jump offsets, bits 11-0 of the upper immediates); 0 when it has no
/// immediate or holds all of it.
inline uint32_t getDroppedBits(llvm::ArrayRef<FieldSlice> fields,
                               llvm::ArrayRef<OperandKind> kinds) {
  auto lowBits = [](unsigned width) {
    return width >= 32 ? ~uint32_t(0) : (uint32_t(1) << width) - 1;
  };
  if (fields.empty()) // a pseudo-instruction: no word to hold anything
    return 0;
  for (unsigned operand = 0; operand < kinds.size(); ++operand) {
    if (kinds[operand].isRegister())
      continue;
    uint32_t dropped = lowBits(kinds[operand].immediateWidth);
    for (const FieldSlice &field : fields)
      if (!field.isFixed() && field.operand == operand)
        dropped &= ~(lowBits(field.width()) << field.lo);
    return dropped;
  }
  return 0;
}

} // namespace vorlu::mavotest

#include "mavotest/ExecFamily.h.inc"
#include "mavotest/MachineInstructionInterface.h.inc"

#endif // MAVOTEST_MACHINEINSTRUCTION_H
