//===- InstructionOps.td - RV32I instruction operations ----*- tablegen -*-===//
//
// One operation per RV32I instruction, plus the `la` pseudo-instruction.
// Operations are plain lists of operand values: the destination register is
// an operand the register allocator treats as written, and branch and jump
// targets are operands too, not successors.
//
// Layers, from the bottom: operand kinds (type constraints whose summaries
// are the verifier's wording, with each immediate's width and written form),
// the instruction base class (traits, register roles, the ISA facts and the
// emitters generated from them), one family class per shape and format
// (operands, textual form, format, opcode and assembly layout), and one line
// per instruction.
// The formats' field layouts, the encoders and the assembly layouts are
// C++, in lib/ops/.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_INSTRUCTION_OPS_TD
#define MAVOTEST_INSTRUCTION_OPS_TD

include "mavo/MAVOInterfaces.td"
include "mavo/MAVOTypes.td"
include "mavotest/MAVOTestTypes.td"
include "mavotest/MachineInstructionInterface.td"

//===----------------------------------------------------------------------===//
// Operand kinds
//===----------------------------------------------------------------------===//

// An immediate of exactly `width` bits, which assembly text writes as a
// `form` ("Signed" or "Unsigned") decimal number. Buildable, so that forms
// without a type resolve the operand with `ImmediateType::get(context, width)`.
class MAVOTest_Immediate<int width, string form>
    : Type<And<[CPred<"::llvm::isa<::vorlu::mavo::ImmediateType>($_self)">,
                CPred<"::llvm::cast<::vorlu::mavo::ImmediateType>($_self)"
                      ".getWidth() == " # width>]>,
           "a " # width # "-bit immediate", "::vorlu::mavo::ImmediateType">,
      BuildableType<"::vorlu::mavo::ImmediateType::get($_builder.getContext(), "
                    # width # ")"> {
  // The emitters and the decoder hold an immediate's bits in 32 bits.
  assert !and(!ge(width, 1), !le(width, 32)),
      "an instruction immediate has 1 to 32 bits";
  assert !or(!eq(form, "Signed"), !eq(form, "Unsigned")),
      "an immediate is written Signed or Unsigned";
  int immediateWidth = width;
  string immediateForm = form;
}

def Imm5  : MAVOTest_Immediate<5,  "Unsigned">; // shift amounts
def Imm12 : MAVOTest_Immediate<12, "Signed">;
def Imm13 : MAVOTest_Immediate<13, "Unsigned">; // -4 reads 8188
def Imm21 : MAVOTest_Immediate<21, "Signed">;
def Imm32 : MAVOTest_Immediate<32, "Unsigned">;

def Memory32
    : Type<And<[CPred<"::llvm::isa<::vorlu::mavo::MemoryType>($_self)">,
                CPred<"::llvm::cast<::vorlu::mavo::MemoryType>($_self)"
                      ".getAddressWidth() == 32">]>,
           "a 32-bit addressable memory", "::vorlu::mavo::MemoryType">;

// The last operand of an instruction that may take a label: `immediate`, or
// one of the other alternatives. The alternatives are tried in list order,
// and their summaries join with " or " into the verifier's wording.
class MAVOTest_Target<MAVOTest_Immediate imm, list<Type> alternatives>
    : AnyTypeOf<alternatives> {
  MAVOTest_Immediate immediate = imm;
}

def Imm13OrLabel : MAVOTest_Target<Imm13, [Imm13, LabelType]>;
def Imm21OrLabel : MAVOTest_Target<Imm21, [Imm21, LabelType]>;
def Imm32OrLabel : MAVOTest_Target<Imm32, [Imm32, LabelType]>;
def Memory32OrImm32OrLabel
    : MAVOTest_Target<Imm32, [Memory32, Imm32, LabelType]>;

// The C++ `OperandKind` of an operand type: an immediate, a target, or else
// an integer register.
class OperandKindOf<TypeConstraint type> {
  string cpp = !cond(
    !isa<MAVOTest_Immediate>(type):
      "::vorlu::mavotest::OperandKind::immediate(" #
      !cast<MAVOTest_Immediate>(type).immediateWidth #
      ", ::vorlu::mavotest::ImmediateForm::" #
      !cast<MAVOTest_Immediate>(type).immediateForm # ")",
    !isa<MAVOTest_Target>(type):
      "::vorlu::mavotest::OperandKind::target(" #
      !cast<MAVOTest_Target>(type).immediate.immediateWidth #
      ", ::vorlu::mavotest::ImmediateForm::" #
      !cast<MAVOTest_Target>(type).immediate.immediateForm # ")",
    true: "::vorlu::mavotest::OperandKind::reg()");
}

//===----------------------------------------------------------------------===//
// Major opcodes
//===----------------------------------------------------------------------===//

class RVOpcode<int opcodeValue> {
  int value = opcodeValue;
}

def OPC_LOAD   : RVOpcode<0b0000011>;
def OPC_OP_IMM : RVOpcode<0b0010011>;
def OPC_AUIPC  : RVOpcode<0b0010111>;
def OPC_STORE  : RVOpcode<0b0100011>;
def OPC_OP     : RVOpcode<0b0110011>;
def OPC_LUI    : RVOpcode<0b0110111>;
def OPC_BRANCH : RVOpcode<0b1100011>;
def OPC_JALR   : RVOpcode<0b1100111>;
def OPC_JAL    : RVOpcode<0b1101111>;
def OPC_SYSTEM : RVOpcode<0b1110011>;

//===----------------------------------------------------------------------===//
// Instruction base class
//===----------------------------------------------------------------------===//

// Register roles, as conditions on the operand position `index`; they never
// look at the operation's values.
defvar ReadsNone = "false";
defvar WritesNone = "false";
defvar ReadsOperands1And2 = "index == 1 || index == 2";
defvar ReadsOperand1 = "index == 1";
defvar ReadsOperands0And1 = "index < 2";
defvar WritesOperand0 = "index == 0";

// `sourceRule` and `destinationRule` are the register roles. Everything
// else is a field that the family classes set: the ISA facts, the fields of
// the word, and the assembly layout. The operand kinds, and with them the
// operand count and every immediate's width and written form, are read from
// `arguments`. Both emitters are one call into lib/ops/Encoding.cpp, which
// writes every format and layout from these facts.
class MAVOTest_InstructionOp<string mnemonic, string opSummary,
                             string sourceRule, string destinationRule>
    : MAVOTest_Op<mnemonic, [
        DeclareOpInterfaceMethods<RegisterAllocationOpInterface>,
        InstructionOpInterface, InstructionOpAdaptorTrait,
        MachineInstructionOpInterface]> {
  let summary = opSummary;

  // ISA facts, answered through MachineInstructionOpInterface.
  bit hasMachineWord = 1;
  string extension = "RV32I";
  int sizeInBytes = 4;
  string labelFixup = "None";
  // Encoding fields; -1 where the format has no such field.
  string format = "Pseudo";
  int opcodeValue = -1;
  int funct3 = -1;
  int funct7 = -1;
  int funct12 = -1;
  // "OperandList" (operands in order, separated by ", ") or "OffsetAndBase"
  // (`reg, offset(base)` from operands 0, 2 and 1).
  string assemblyLayout = "OperandList";

  // Generated C++: the operand kinds, and the fixed fields (0 where absent).
  list<string> operandKinds = !foreach(i, !range(!size(arguments)),
      OperandKindOf<!getdagarg<TypeConstraint>(arguments, i)>.cpp);
  string fixedFields = "::vorlu::mavotest::encoding::FixedFields{" #
      !interleave(!foreach(value, [opcodeValue, funct3, funct7, funct12],
                           !if(!lt(value, 0), 0, value)), ", ") # "}";

  let extraClassDeclaration = [{
    /// The kind of every operand, in operand order.
    static constexpr std::array<::vorlu::mavotest::OperandKind, }] #
        !size(operandKinds) # [{> kOperandKinds = {{
        }] # !interleave(operandKinds, ",\n        ") # [{}};

    static bool hasMachineWord();
    static ::llvm::StringRef getExtension();
    static unsigned getSizeInBytes();
    static ::vorlu::mavotest::LabelFixup getLabelFixup();
    static ::vorlu::mavotest::InstructionFormat getFormat();
    static std::optional<uint32_t> getOpcode();
    static std::optional<uint32_t> getFunct3();
    static std::optional<uint32_t> getFunct7();
    static std::optional<uint32_t> getFunct12();
    static ::llvm::ArrayRef<::vorlu::mavotest::OperandKind> getOperandKinds();

    /// Writes the machine word in upper-case hex without leading zeros, given
    /// one constant attribute per operand; writes nothing if they do not fit.
    static void printInstructionBinary(::llvm::raw_ostream &os,
                                       ::llvm::ArrayRef<::mlir::Attribute> attrs);
    /// Writes the assembly text, without newline, given one constant
    /// attribute per operand; writes nothing if they do not fit.
    static void printInstructionAssembly(::llvm::raw_ostream &os,
                                         ::llvm::ArrayRef<::mlir::Attribute> attrs);
  }];

  let extraClassDefinition = [{
    bool $cppClass::hasMachineWord() {
      return }] # !if(hasMachineWord, "true", "false") # [{;
    }
    ::llvm::StringRef $cppClass::getExtension() {
      return "}] # extension # [{";
    }
    unsigned $cppClass::getSizeInBytes() {
      return }] # sizeInBytes # [{;
    }
    ::vorlu::mavotest::LabelFixup $cppClass::getLabelFixup() {
      return ::vorlu::mavotest::LabelFixup::}] # labelFixup # [{;
    }
    ::vorlu::mavotest::InstructionFormat $cppClass::getFormat() {
      return ::vorlu::mavotest::InstructionFormat::}] # format # [{;
    }
    std::optional<uint32_t> $cppClass::getOpcode() {
      return }] # !if(!lt(opcodeValue, 0), "std::nullopt", "uint32_t(" # opcodeValue # ")") # [{;
    }
    std::optional<uint32_t> $cppClass::getFunct3() {
      return }] # !if(!lt(funct3, 0), "std::nullopt", "uint32_t(" # funct3 # ")") # [{;
    }
    std::optional<uint32_t> $cppClass::getFunct7() {
      return }] # !if(!lt(funct7, 0), "std::nullopt", "uint32_t(" # funct7 # ")") # [{;
    }
    std::optional<uint32_t> $cppClass::getFunct12() {
      return }] # !if(!lt(funct12, 0), "std::nullopt", "uint32_t(" # funct12 # ")") # [{;
    }
    ::llvm::ArrayRef<::vorlu::mavotest::OperandKind> $cppClass::getOperandKinds() {
      return kOperandKinds;
    }
    bool $cppClass::isSourceRegister(uint32_t index) {
      return }] # sourceRule # [{;
    }
    bool $cppClass::isDestinationRegister(uint32_t index) {
      return }] # destinationRule # [{;
    }
    void $cppClass::printInstructionBinary(::llvm::raw_ostream &os,
        ::llvm::ArrayRef<::mlir::Attribute> attrs) {
      ::vorlu::mavotest::encoding::writeBinary<
          ::vorlu::mavotest::InstructionFormat::}] # format # [{, kOperandKinds>(
          os, }] # fixedFields # [{, attrs);
    }
    void $cppClass::printInstructionAssembly(::llvm::raw_ostream &os,
        ::llvm::ArrayRef<::mlir::Attribute> attrs) {
      ::vorlu::mavotest::encoding::writeAssembly<
          ::vorlu::mavotest::encoding::AssemblyLayout::}] # assemblyLayout # [{,
          kOperandKinds>(os, "}] # mnemonic # [{", attrs);
    }
  }];
}

// Reference text (docs/MAVOTestDialect.md): a field's value as `width`
// binary digits.
class BinaryDigits<int value, int width> {
  string text = "0b" # !foldl("", !range(width), digits, i,
      digits # !cast<string>(!and(!srl(value, !sub(!sub(width, 1), i)), 1)));
}

//===----------------------------------------------------------------------===//
// Families
//===----------------------------------------------------------------------===//

// rd = rs1 op rs2.
class RTypeOp<string mnemonic, int f7, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperands1And2,
                             WritesOperand0> {
  let format = "R";
  let description =       "Operands, in order: `rd`, the register written, then `rs1` and `rs2`, "
      "the registers read; the result goes to `rd`. All three are "
      "`!mavotest.ireg` values and the textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %rs2\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, rs2` (ABI register names). "
      "Machine word, R-type, from bit 31 down: funct7 " # BinaryDigits<f7, 7>.text #
      " (7 bits), rs2, rs1 (5 each), funct3 " # BinaryDigits<f3, 3>.text # ", rd, opcode OP "
      "" # BinaryDigits<OPC_OP.value, 7>.text # ".";
  let opcodeValue = OPC_OP.value;
  let funct7 = f7;
  let funct3 = f3;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       IntegerRegisterType:$rs2);
  let assemblyFormat = "$rd `,` $rs1 `,` $rs2 attr-dict";
}

// rd = rs1 op imm.
class ITypeAluOp<string mnemonic, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = "I";
  let description =       "Operands, in order: `rd`, the register written; `rs1`, the register "
      "read; `imm`, a signed 12-bit immediate (`!mavo.imm<12>`). The textual "
      "form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %imm\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, imm`, the immediate in signed "
      "decimal (all ones reads -1). Machine word, I-type, from bit 31 down: "
      "imm (12 bits), rs1 (5), funct3 " # BinaryDigits<f3, 3>.text # ", rd (5), opcode "
      "OP-IMM " # BinaryDigits<OPC_OP_IMM.value, 7>.text # ".";
  let opcodeValue = OPC_OP_IMM.value;
  let funct3 = f3;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       Imm12:$imm);
  let assemblyFormat = "$rd `,` $rs1 `,` $imm attr-dict";
}

// rd = rs1 shifted by imm.
class ShiftImmOp<string mnemonic, int f7, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = "IShift";
  let description =       "Operands, in order: `rd`, the register written; `rs1`, the register "
      "read; `imm`, the shift amount, an unsigned 5-bit immediate "
      "(`!mavo.imm<5>`). The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %imm\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, imm`, the amount in unsigned "
      "decimal. Machine word, I-shift (I-type with funct7), from bit 31 down: "
      "funct7 " # BinaryDigits<f7, 7>.text # ", imm (5 bits), rs1 (5), funct3 " # BinaryDigits<f3, 3>.text # ", "
      "rd (5), opcode OP-IMM " # BinaryDigits<OPC_OP_IMM.value, 7>.text # ".";
  let opcodeValue = OPC_OP_IMM.value;
  let funct7 = f7;
  let funct3 = f3;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       Imm5:$imm);
  let assemblyFormat = "$rd `,` $rs1 `,` $imm attr-dict";
}

// I-type with the offset(base) assembly form: the loads and jalr.
class BaseOffsetOp<string mnemonic, int f3, RVOpcode opcode, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = "I";
  let description =       "Operands, in order: `rd`, the register written; `base`, the register "
      "read; `offset`, a signed 12-bit immediate (`!mavo.imm<12>`). " #
      !if(!eq(opcode.value, OPC_JALR.value),
        "It jumps to (`base` + `offset`) with bit 0 cleared and writes the "
        "address of the next instruction into `rd`. ",
        "It reads memory at `base` + `offset` into `rd`. ") #
      "The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %base, %offset\n```\n\n"
      "Assembly text `" # mnemonic # " rd, offset(base)`, the offset in signed "
      "decimal. Machine word, I-type, from bit 31 down: offset (12 bits), base "
      "(rs1, 5), funct3 " # BinaryDigits<f3, 3>.text # ", rd (5), opcode " #
      !if(!eq(opcode.value, OPC_JALR.value), "JALR ", "LOAD ") #
      BinaryDigits<opcode.value, 7>.text # ".";
  let opcodeValue = opcode.value;
  let funct3 = f3;
  let assemblyLayout = "OffsetAndBase";
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$base,
                       Imm12:$offset);
  let assemblyFormat = "$rd `,` $base `,` $offset attr-dict";
}

// Operands of stores are value, base, offset, in the order of the loads'
// destination, base, offset: `sw %v, %base, %off` writes `sw v, off(base)`.
class StoreOp<string mnemonic, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperands0And1,
                             WritesNone> {
  let format = "S";
  let description =       "Operands, in order: `value`, the register stored (RISC-V field rs2); "
      "`base`, the base address register (rs1); `offset`, a signed 12-bit "
      "immediate (`!mavo.imm<12>`). The order mirrors the loads' destination, "
      "base, offset. It reads both registers and writes none; it writes "
      "memory at `base` + `offset`. The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %value, %base, %offset\n```\n\n"
      "Assembly text `" # mnemonic # " value, offset(base)`, the offset in "
      "signed decimal. Machine word, S-type, from bit 31 down: offset bits "
      "11-5 (7), value (rs2, 5), base (rs1, 5), funct3 " # BinaryDigits<f3, 3>.text # ", "
      "offset bits 4-0 (5), opcode STORE " # BinaryDigits<OPC_STORE.value, 7>.text # ".";
  let opcodeValue = OPC_STORE.value;
  let funct3 = f3;
  let assemblyLayout = "OffsetAndBase";
  let arguments = (ins IntegerRegisterType:$value, IntegerRegisterType:$base,
                       Imm12:$offset);
  let assemblyFormat = "$value `,` $base `,` $offset attr-dict";
}

class BranchOp<string mnemonic, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperands0And1,
                             WritesNone> {
  let format = "B";
  let description =       "Operands, in order: `rs1` and `rs2`, the registers read and compared, "
      "and `target`: a byte offset from the branch (`!mavo.imm<13>`, whose bit "
      "0 is not encoded) or a label (`!mavo.label`). It writes no register. "
      "The textual form ends with the type of the target:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rs1, %rs2, %target : !mavo.imm<13>\n"
      "mavotest." # mnemonic # " %rs1, %rs2, %loop : !mavo.label\n```\n\n"
      "Assembly text `" # mnemonic # " rs1, rs2, target`: a label by name, an "
      "immediate as its unsigned 13-bit value (-4 reads 8188). Machine word, "
      "B-type, from bit 31 down: target bit 12, bits 10-5, rs2, rs1, funct3 "
      "" # BinaryDigits<f3, 3>.text # ", target bits 4-1, bit 11, opcode BRANCH "
      "" # BinaryDigits<OPC_BRANCH.value, 7>.text # ". A label has no machine word until the "
      "program is laid out (mavotest-translate resolves it); the static "
      "binary emitter writes nothing for one.";
  let opcodeValue = OPC_BRANCH.value;
  let funct3 = f3;
  let labelFixup = "BranchOffset";
  let arguments = (ins IntegerRegisterType:$rs1, IntegerRegisterType:$rs2,
                       Imm13OrLabel:$target);
  let assemblyFormat = "$rs1 `,` $rs2 `,` $target `:` type($target) attr-dict";
}

class UTypeOp<string mnemonic, RVOpcode opcode, string fixup, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesOperand0> {
  let format = "U";
  let description =       "Operands, in order: `rd`, the register written, and `imm`: the full "
      "32-bit value (`!mavo.imm<32>`) whose upper 20 bits the word holds, or "
      "a label (`!mavo.label`). It reads no register. The textual form ends "
      "with the type of `imm`:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %imm : !mavo.imm<32>\n```\n\n"
      "Assembly text `" # mnemonic # " rd, imm`: the whole value in unsigned "
      "decimal, not its upper 20 bits (0x12345000 reads 305418240), or the "
      "label's name. Machine word, U-type, from bit 31 down: imm bits 31-12 "
      "(20), rd (5), opcode " # !if(!eq(opcode.value, OPC_LUI.value), "LUI ", "AUIPC ") #
      BinaryDigits<opcode.value, 7>.text # "; bits 11-0 of the value are not "
      "encoded. A label has no machine word until the program is laid out.";
  let opcodeValue = opcode.value;
  let labelFixup = fixup;
  let arguments = (ins IntegerRegisterType:$rd, Imm32OrLabel:$imm);
  let assemblyFormat = "$rd `,` $imm `:` type($imm) attr-dict";
}

class JTypeOp<string mnemonic, RVOpcode opcode, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesOperand0> {
  let format = "J";
  let description =       "Operands, in order: `rd`, the register written with the address of "
      "the next instruction, and `target`: a byte offset from the jump "
      "(`!mavo.imm<21>`, signed, bit 0 not encoded) or a label "
      "(`!mavo.label`). It reads no register. The textual form ends with the "
      "type of the target:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %target : !mavo.imm<21>\n```\n\n"
      "Assembly text `" # mnemonic # " rd, target`, an immediate in signed "
      "decimal. Machine word, J-type, from bit 31 down: target bit 20, bits "
      "10-1, bit 11, bits 19-12, rd (5), opcode JAL "
      "" # BinaryDigits<opcode.value, 7>.text # ". A label has no machine word until the "
      "program is laid out.";
  let opcodeValue = opcode.value;
  let labelFixup = "JumpOffset";
  let arguments = (ins IntegerRegisterType:$rd, Imm21OrLabel:$target);
  let assemblyFormat = "$rd `,` $target `:` type($target) attr-dict";
}

// A pseudo-instruction that the assembler expands; it has no machine word.
class LoadAddressOp<string mnemonic, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesOperand0> {
  let hasMachineWord = 0;
  // auipc + addi for a label, lui + addi for an address.
  let sizeInBytes = 8;
  let labelFixup = "LoadAddress";
  let description =       "Operands, in order: `rd`, the register written, and `address`: a "
      "32-bit memory (`!mavo.memory<32>`), a 32-bit immediate "
      "(`!mavo.imm<32>`) or a label (`!mavo.label`). It reads no register. "
      "The textual form ends with the type of the address:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %data : !mavo.label\n```\n\n"
      "Assembly text `" # mnemonic # " rd, address`, an immediate in unsigned "
      "decimal. A pseudo-instruction: it has no machine word of its own, and "
      "its static binary emitter writes nothing. Laid out (mavotest-translate "
      "--emit-binary, --emit-listing, --emit-object), it takes 8 bytes: "
      "`auipc` and `addi` for a label, `lui` and `addi` for an address.";
  let arguments = (ins IntegerRegisterType:$rd,
                       Memory32OrImm32OrLabel:$address);
  let assemblyFormat = "$rd `,` $address `:` type($address) attr-dict";
}

// An instruction without operands, whose word is all fixed fields; the
// emitters ignore whatever attributes they are handed.
class SystemOp<string mnemonic, int f12, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesNone> {
  let format = "System";
  let description =       "No operands: it reads and writes no register, and the textual form is "
      "the name alone:\n\n```mlir\nmavotest." # mnemonic # "\n```\n\n"
      "Assembly text `" # mnemonic # "`. Machine word: a fixed word of the "
      "SYSTEM format (I-type with every register field 0): funct12 "
      "" # BinaryDigits<f12, 12>.text # ", rs1 0, funct3 0b000, rd 0, opcode SYSTEM "
      "" # BinaryDigits<OPC_SYSTEM.value, 7>.text # ".";
  let opcodeValue = OPC_SYSTEM.value;
  let funct3 = 0b000;
  let funct12 = f12;
  let assemblyFormat = "attr-dict";
}

//===----------------------------------------------------------------------===//
// Instructions
//===----------------------------------------------------------------------===//

//                           mnemonic funct7     funct3 summary
def MAVOTest_ADD   : RTypeOp<"add",   0b0000000, 0b000, "add registers">;
def MAVOTest_SUB   : RTypeOp<"sub",   0b0100000, 0b000, "subtract registers">;
def MAVOTest_SLL   : RTypeOp<"sll",   0b0000000, 0b001, "shift left logical">;
def MAVOTest_SLT   : RTypeOp<"slt",   0b0000000, 0b010, "set if less than">;
def MAVOTest_SLTU  : RTypeOp<"sltu",  0b0000000, 0b011, "set if less than, unsigned">;
def MAVOTest_XOR   : RTypeOp<"xor",   0b0000000, 0b100, "exclusive or">;
def MAVOTest_SRL   : RTypeOp<"srl",   0b0000000, 0b101, "shift right logical">;
def MAVOTest_SRA   : RTypeOp<"sra",   0b0100000, 0b101, "shift right arithmetic">;
def MAVOTest_OR    : RTypeOp<"or",    0b0000000, 0b110, "or">;
def MAVOTest_AND   : RTypeOp<"and",   0b0000000, 0b111, "and">;

//                              mnemonic funct3 summary
def MAVOTest_ADDI  : ITypeAluOp<"addi",  0b000, "add immediate">;
def MAVOTest_SLTI  : ITypeAluOp<"slti",  0b010, "set if less than immediate">;
def MAVOTest_SLTIU : ITypeAluOp<"sltiu", 0b011, "set if less than immediate, unsigned">;
def MAVOTest_XORI  : ITypeAluOp<"xori",  0b100, "exclusive or immediate">;
def MAVOTest_ORI   : ITypeAluOp<"ori",   0b110, "or immediate">;
def MAVOTest_ANDI  : ITypeAluOp<"andi",  0b111, "and immediate">;

//                              mnemonic funct7     funct3 summary
def MAVOTest_SLLI  : ShiftImmOp<"slli",  0b0000000, 0b001, "shift left logical immediate">;
def MAVOTest_SRLI  : ShiftImmOp<"srli",  0b0000000, 0b101, "shift right logical immediate">;
def MAVOTest_SRAI  : ShiftImmOp<"srai",  0b0100000, 0b101, "shift right arithmetic immediate">;

//                                 mnemonic  funct3 opcode    summary
def MAVOTest_LBOp   : BaseOffsetOp<"lb",     0b000, OPC_LOAD, "load byte">;
def MAVOTest_LHOp   : BaseOffsetOp<"lh",     0b001, OPC_LOAD, "load halfword">;
def MAVOTest_LWOp   : BaseOffsetOp<"lw",     0b010, OPC_LOAD, "load word">;
def MAVOTest_LBUOp  : BaseOffsetOp<"lbu",    0b100, OPC_LOAD, "load byte, unsigned">;
def MAVOTest_LHUOp  : BaseOffsetOp<"lhu",    0b101, OPC_LOAD, "load halfword, unsigned">;
def MAVOTest_JALROp : BaseOffsetOp<"jalr",   0b000, OPC_JALR, "jump and link register">;

//                           mnemonic  funct3 summary
def MAVOTest_SB    : StoreOp<"sb",     0b000, "store byte">;
def MAVOTest_SH    : StoreOp<"sh",     0b001, "store halfword">;
def MAVOTest_SW    : StoreOp<"sw",     0b010, "store word">;

//                            mnemonic  funct3 summary
def MAVOTest_BEQ   : BranchOp<"beq",    0b000, "branch if equal">;
def MAVOTest_BNE   : BranchOp<"bne",    0b001, "branch if not equal">;
def MAVOTest_BLT   : BranchOp<"blt",    0b100, "branch if less than">;
def MAVOTest_BGE   : BranchOp<"bge",    0b101, "branch if greater or equal">;
def MAVOTest_BLTU  : BranchOp<"bltu",   0b110, "branch if less than, unsigned">;
def MAVOTest_BGEU  : BranchOp<"bgeu",   0b111, "branch if greater or equal, unsigned">;

//                           mnemonic opcode     label fixup       summary
def MAVOTest_LUI   : UTypeOp<"lui",   OPC_LUI,   "AbsoluteHigh",   "load upper immediate">;
def MAVOTest_AUIPC : UTypeOp<"auipc", OPC_AUIPC, "PcRelativeHigh", "add upper immediate to pc">;

//                           mnemonic opcode   summary
def MAVOTest_JAL   : JTypeOp<"jal",   OPC_JAL, "jump and link">;

def MAVOTest_LA    : LoadAddressOp<"la", "load address">;

//                               mnemonic  funct12         summary
def MAVOTest_ECALLOp  : SystemOp<"ecall",  0b000000000000, "environment call">;
def MAVOTest_EBREAKOp : SystemOp<"ebreak", 0b000000000001, "breakpoint">;

#endif // MAVOTEST_INSTRUCTION_OPS_TD
