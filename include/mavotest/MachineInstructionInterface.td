//===- MachineInstructionInterface.td - facts of an instruction -*- tablegen -*-===//
//
// What program-level tools (layout, label resolution, binary and object
// output, the decoder, the executable model) ask of an instruction operation
// without knowing its class: every answer is a fact written once in the
// instruction's `.td` row, family class or format. The instruction classes
// do not list this interface: the dialect attaches it to each of them as an
// external model when it loads.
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
    StaticInterfaceMethod<
      "The fields of the machine word, from bit 31 down (none for a "
      "pseudo-instruction): fixed fields and where each operand goes.",
      "::llvm::ArrayRef<::vorlu::mavotest::FieldSlice>", "getFields">,
    StaticInterfaceMethod<
      "The bits of the immediate operand that the word does not hold.",
      "uint32_t", "getDroppedBits">,
    StaticInterfaceMethod<
      "Whether the instruction sign-extends the immediate its word holds "
      "from the operand's width.",
      "bool", "signExtendsImmediate">,
    StaticInterfaceMethod<
      "The executable model's semantic family of the instruction.",
      "::vorlu::mavotest::ExecFamily", "getExecFamily">,
    StaticInterfaceMethod<
      "The operation within the family: the selecting field shifted left by "
      "one, plus the alternate bit.",
      "unsigned", "getExecVariant">,
    StaticInterfaceMethod<
      "The machine word, given one constant attribute per operand; nothing "
      "if they do not fit, or for a pseudo-instruction.",
      "std::optional<uint32_t>", "encode",
      (ins "::llvm::ArrayRef<::mlir::Attribute>":$attrs)>,
  ];
}

#endif // MAVOTEST_MACHINE_INSTRUCTION_INTERFACE_TD
