//===- MachineInstruction.h - ISA facts of instruction operations -*- C++ -*-===//

#ifndef MAVOTEST_MACHINEINSTRUCTION_H
#define MAVOTEST_MACHINEINSTRUCTION_H

#include "mlir/IR/OpDefinition.h"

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

} // namespace vorlu::mavotest

#include "mavotest/MachineInstructionInterface.h.inc"

#endif // MAVOTEST_MACHINEINSTRUCTION_H
