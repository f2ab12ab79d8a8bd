//===- ExecFamily.td - semantic families of the executable model -*- tablegen -*-===//
//
// The one list of the executable model's semantic families, generated into
// the C++ enum `ExecFamily`. Instruction records name their family by its
// case (`execFamily` in InstructionOps.td).
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_EXEC_FAMILY_TD
#define MAVOTEST_EXEC_FAMILY_TD

include "mlir/IR/EnumAttr.td"

// One semantic function of the model (lib/exec/Machine.cpp) per family; an
// instruction names its family and the variant within it, the field that the
// ISA manual uses to select the operation in the family: funct3, shifted left
// by one, plus funct7's alternate bit (sub, sra, srai); funct12 in place of
// funct3 for the system instructions. Illegal and Halt are the model's own
// entries; None is the family of an instruction it does not run.
def ExecFamily : I32Enum<"ExecFamily", "the executable model's semantic families", [
    I32EnumCase<"RegisterAlu", 0>,         // OP
    I32EnumCase<"ImmediateAlu", 1>,        // OP-IMM, shifts by an immediate
    I32EnumCase<"Load", 2>,
    I32EnumCase<"Store", 3>,
    I32EnumCase<"Branch", 4>,
    I32EnumCase<"LoadUpper", 5>,
    I32EnumCase<"AddUpperToPc", 6>,
    I32EnumCase<"JumpAndLink", 7>,
    I32EnumCase<"JumpAndLinkRegister", 8>,
    I32EnumCase<"System", 9>,              // ecall, ebreak
    I32EnumCase<"Illegal", 10>,            // a word of no instruction
    I32EnumCase<"Halt", 11>,               // past the end of a running program
    I32EnumCase<"None", 12>,               // no semantics (pseudo-instructions)
  ]> {
  let cppNamespace = "::vorlu::mavotest";
  let underlyingType = "uint8_t";
  let description = [{
    The semantic family of an instruction in the executable model
    (`mavotest-run`): each instruction's record names its family and the
    variant within it, and the model runs one semantic function per family.
    `Illegal` and `Halt` are the model's own entries, `None` the family of an
    instruction it does not run, such as the pseudo-instruction `la`.
  }];
}

#endif // MAVOTEST_EXEC_FAMILY_TD
