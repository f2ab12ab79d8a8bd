//===- MachineInstruction.h - ISA facts of instruction operations -*- C++ -*-===//

#ifndef MAVOTEST_MACHINEINSTRUCTION_H
#define MAVOTEST_MACHINEINSTRUCTION_H

#include "mlir/IR/OpDefinition.h"
#include "llvm/ADT/ArrayRef.h"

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

} // namespace vorlu::mavotest

#include "mavotest/MachineInstructionInterface.h.inc"

#endif // MAVOTEST_MACHINEINSTRUCTION_H
