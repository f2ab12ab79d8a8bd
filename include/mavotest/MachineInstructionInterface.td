//===- MachineInstructionInterface.td - facts of an instruction -*- tablegen -*-===//
//
// What program-level tools (layout, label resolution, binary and object
// output, the decoder) ask of an instruction operation without knowing its
// class: every answer is a fact written once in the instruction's `.td` row
// or family class.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_MACHINE_INSTRUCTION_INTERFACE_TD
#define MAVOTEST_MACHINE_INSTRUCTION_INTERFACE_TD

include "mlir/IR/OpBase.td"

def MachineInstructionOpInterface
    : OpInterface<"MachineInstructionOpInterface"> {
  let cppNamespace = "::vorlu::mavotest";
  let description = [{
    The ISA facts of an instruction operation: whether it has a machine word
    of its own (pseudo-instructions do not), the extension it belongs to, the
    bytes it takes in a laid-out program, how a label given as its last
    operand is resolved, the format and fixed fields of its word, and the
    kind and immediate width of each operand.
  }];
  let methods = [
    StaticInterfaceMethod<
      "Whether the instruction is one machine word (false for a "
      "pseudo-instruction that an assembler expands).",
      "bool", "hasMachineWord">,
    StaticInterfaceMethod<"The ISA extension, for example \"RV32I\".",
      "::llvm::StringRef", "getExtension">,
    StaticInterfaceMethod<"The bytes the instruction takes in a program.",
      "unsigned", "getSizeInBytes">,
    StaticInterfaceMethod<
      "How a label given as the last operand becomes an immediate.",
      "::vorlu::mavotest::LabelFixup", "getLabelFixup">,
    StaticInterfaceMethod<"The layout of the machine word.",
      "::vorlu::mavotest::InstructionFormat", "getFormat">,
    StaticInterfaceMethod<"The major opcode; none for a pseudo-instruction.",
      "std::optional<uint32_t>", "getOpcode">,
    StaticInterfaceMethod<"funct3, where the format has it.",
      "std::optional<uint32_t>", "getFunct3">,
    StaticInterfaceMethod<"funct7, where the format has it.",
      "std::optional<uint32_t>", "getFunct7">,
    StaticInterfaceMethod<"funct12, where the format has it.",
      "std::optional<uint32_t>", "getFunct12">,
    StaticInterfaceMethod<
      "The kind of every operand, in operand order (register, immediate of "
      "a width, or target).",
      "::llvm::ArrayRef<::vorlu::mavotest::OperandKind>", "getOperandKinds">,
  ];
}

#endif // MAVOTEST_MACHINE_INSTRUCTION_INTERFACE_TD
