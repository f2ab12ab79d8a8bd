//===- InstructionOps.td - RV32I instruction operations ----*- tablegen -*-===//
//
// One operation per RV32I instruction, plus the `la` pseudo-instruction.
// Operations are plain lists of operand values: the destination register is
// an operand the register allocator treats as written, and branch and jump
// targets are operands too, not successors.
//
// Layers, from the bottom: operand kinds (type constraints whose summaries
// are the verifier's wording, with each immediate's width and written form),
// the word formats (each one's fields, from bit 31 down), the semantic
// families of the executable model, the instruction base class (traits,
// register roles, the ISA facts and the emitters generated from them), one
// family class per shape and format (operands, textual form, format, opcode,
// assembly layout and semantic family), and one line per instruction.
// The encoders, the decoder's match data, the model's operand roles and the
// reference's description of each word are generated from the format's
// field list; lib/ops/ holds the one generic encoder they instantiate.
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

// A major opcode, by the name the ISA manual's opcode map gives it.
class RVOpcode<int opcodeValue, string opcodeName> {
  int value = opcodeValue;
  string name = opcodeName;
}

def OPC_NONE   : RVOpcode<-1,        "">; // a pseudo-instruction's
def OPC_LOAD   : RVOpcode<0b0000011, "LOAD">;
def OPC_OP_IMM : RVOpcode<0b0010011, "OP-IMM">;
def OPC_AUIPC  : RVOpcode<0b0010111, "AUIPC">;
def OPC_STORE  : RVOpcode<0b0100011, "STORE">;
def OPC_OP     : RVOpcode<0b0110011, "OP">;
def OPC_LUI    : RVOpcode<0b0110111, "LUI">;
def OPC_BRANCH : RVOpcode<0b1100011, "BRANCH">;
def OPC_JALR   : RVOpcode<0b1100111, "JALR">;
def OPC_JAL    : RVOpcode<0b1101111, "JAL">;
def OPC_SYSTEM : RVOpcode<0b1110011, "SYSTEM">;

// Reference text (docs/MAVOTestDialect.md): a field's value as `width`
// binary digits.
class BinaryDigits<int value, int width> {
  string text = "0b" # !foldl("", !range(width), digits, i,
      digits # !cast<string>(!and(!srl(value, !sub(!sub(width, 1), i)), 1)));
}

//===----------------------------------------------------------------------===//
// Word formats
//===----------------------------------------------------------------------===//

// One field of a machine word: bits `hi`..`lo` of where its bits come from,
// `source` (a C++ `FieldSource`): a fixed field of the instruction, a
// register field the format holds at zero, or operand `operand` (a register's
// number, a range of bits of an immediate). `role` (a C++ `FieldRole`) is the
// ISA manual's name of an operand field; `name` is the field's name in the
// reference.
class WordField<string fieldSource, int fieldOperand, int fieldHi,
                int fieldLo, string fieldRole, string fieldName> {
  string source = fieldSource;
  int operand = fieldOperand;
  int hi = fieldHi;
  int lo = fieldLo;
  string role = fieldRole;
  string name = fieldName;
  int width = !add(!sub(hi, lo), 1);
}

def OpcodeField  : WordField<"Opcode",  0, 6,  0, "Fixed", "opcode">;
def Funct3Field  : WordField<"Funct3",  0, 2,  0, "Fixed", "funct3">;
def Funct7Field  : WordField<"Funct7",  0, 6,  0, "Fixed", "funct7">;
def Funct12Field : WordField<"Funct12", 0, 11, 0, "Fixed", "funct12">;
def ZeroRegister : WordField<"Zero",    0, 4,  0, "Fixed", "register 0">;
class Rd<int operand>  : WordField<"Operand", operand, 4, 0, "Rd",  "rd">;
class Rs1<int operand> : WordField<"Operand", operand, 4, 0, "Rs1", "rs1">;
class Rs2<int operand> : WordField<"Operand", operand, 4, 0, "Rs2", "rs2">;
class Imm<int operand, int hi, int lo>
    : WordField<"Operand", operand, hi, lo, "Immediate", "imm">;

// A format: its fields from bit 31 down, which fill the 32 bits of the word
// (a pseudo-instruction has none), and whether the instruction sign-extends
// the immediate its word holds from the operand's width. `name` is the C++
// `InstructionFormat`, `prose` the reference's name of it.
class WordFormat<string formatName, string formatProse, bit signExtended,
                 list<WordField> formatFields> {
  string name = formatName;
  string prose = formatProse;
  bit signExtendsImmediate = signExtended;
  list<WordField> fields = formatFields;
  assert !or(!empty(fields),
             !eq(!foldl(0, fields, total, f, !add(total, f.width)), 32)),
      "format " # name # " must fill exactly 32 bits";
}

//                           name      reference name  sign  fields, bit 31 first
def FormatR      : WordFormat<"R",      "R-type",       0, [Funct7Field, Rs2<2>, Rs1<1>, Funct3Field, Rd<0>, OpcodeField]>;
def FormatI      : WordFormat<"I",      "I-type",       1, [Imm<2, 11, 0>, Rs1<1>, Funct3Field, Rd<0>, OpcodeField]>;
def FormatIShift : WordFormat<"IShift", "I-shift (I-type with funct7)",
                                                        0, [Funct7Field, Imm<2, 4, 0>, Rs1<1>, Funct3Field, Rd<0>, OpcodeField]>;
// Operand 0 of a store is the stored value (rs2), operand 1 the base (rs1).
def FormatS      : WordFormat<"S",      "S-type",       1, [Imm<2, 11, 5>, Rs2<0>, Rs1<1>, Funct3Field, Imm<2, 4, 0>, OpcodeField]>;
def FormatB      : WordFormat<"B",      "B-type",       1, [Imm<2, 12, 12>, Imm<2, 10, 5>, Rs2<1>, Rs1<0>, Funct3Field, Imm<2, 4, 1>, Imm<2, 11, 11>, OpcodeField]>;
def FormatU      : WordFormat<"U",      "U-type",       0, [Imm<1, 31, 12>, Rd<0>, OpcodeField]>;
def FormatJ      : WordFormat<"J",      "J-type",       1, [Imm<1, 20, 20>, Imm<1, 10, 1>, Imm<1, 11, 11>, Imm<1, 19, 12>, Rd<0>, OpcodeField]>;
def FormatSystem : WordFormat<"System", "SYSTEM format (I-type with every register field 0)",
                                                        0, [Funct12Field, ZeroRegister, Funct3Field, ZeroRegister, OpcodeField]>;
def FormatPseudo : WordFormat<"Pseudo", "pseudo-instruction", 0, []>;

//===----------------------------------------------------------------------===//
// Semantic families of the executable model
//===----------------------------------------------------------------------===//

// The families are the cases of ExecFamily (ExecFamily.td).

// The variant of an operation selected by `selector` (funct3 or funct12) and
// the alternate bit.
class ExecVariant<int selector, bit alternate = 0> {
  int value = !add(!shl(selector, 1), alternate);
}
defvar kAlternateFunct7 = 0b0100000;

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

// The immediate width of an operand type: an immediate's or a target's, 0
// for a register.
class ImmediateWidthOf<TypeConstraint type> {
  int value = !cond(
    !isa<MAVOTest_Immediate>(type): !cast<MAVOTest_Immediate>(type).immediateWidth,
    !isa<MAVOTest_Target>(type): !cast<MAVOTest_Target>(type).immediate.immediateWidth,
    true: 0);
}

// The C++ `FieldSlice` of one field.
class FieldSliceOf<WordField wf> {
  string cpp = "::vorlu::mavotest::FieldSlice{::vorlu::mavotest::FieldSource::" #
      wf.source # ", " # wf.operand # ", " # wf.hi # ", " # wf.lo #
      ", ::vorlu::mavotest::FieldRole::" # wf.role # "}";
}

// The reference's text of field `wf` of an instruction with operands
// `arguments` and the given fixed fields, which lies at bits `wordHi` down in
// the word: a fixed wf with its value, an operand by its name (and its
// wf's name, where that differs), an immediate with the bits it holds.
class FieldProse<WordField wf, int wordHi, dag arguments,
                 RVOpcode opcode, int f3, int f7, int f12> {
  string operandName = !if(!eq(wf.source, "Operand"),
                           !getdagname(arguments, wf.operand), "");
  int operandWidth = !if(!eq(wf.source, "Operand"),
      ImmediateWidthOf<!getdagarg<TypeConstraint>(arguments, wf.operand)>.value, 0);
  string what = !cond(
    !eq(wf.source, "Opcode"):
      "opcode " # opcode.name # " " # BinaryDigits<opcode.value, 7>.text,
    !eq(wf.source, "Funct3"): "funct3 " # BinaryDigits<f3, 3>.text,
    !eq(wf.source, "Funct7"): "funct7 " # BinaryDigits<f7, 7>.text,
    !eq(wf.source, "Funct12"): "funct12 " # BinaryDigits<f12, 12>.text,
    !eq(wf.source, "Zero"): wf.name,
    !eq(wf.role, "Immediate"):
      "`" # operandName # "`" #
      !cond(!and(!eq(wf.lo, 0), !eq(wf.hi, !sub(operandWidth, 1))): "",
            !eq(wf.hi, wf.lo): " bit " # wf.hi,
            true: " bits " # wf.hi # "-" # wf.lo),
    !eq(operandName, wf.name): "`" # operandName # "`",
    true: "`" # operandName # "` (" # wf.name # ")");
  string text = what # " [" # wordHi #
      !if(!eq(wf.width, 1), "", ":" # !sub(!add(wordHi, 1), wf.width)) # "]";
}

// `sourceRule` and `destinationRule` are the register roles. Everything
// else is a field that the family classes set: the ISA facts, the format and
// fixed fields of the word, the assembly layout and the semantic family. The
// operand kinds, and with them the operand count and every immediate's width
// and written form, are read from `arguments`. Both emitters are one call
// into lib/ops/Encoding.h, which writes every format and layout from these
// facts; the facts reach program-level tools through the
// MachineInstructionOpInterface model that the dialect attaches at load.
class MAVOTest_InstructionOp<string mnemonic, string opSummary,
                             string sourceRule, string destinationRule>
    : MAVOTest_Op<mnemonic, [
        DeclareOpInterfaceMethods<RegisterAllocationOpInterface>,
        InstructionOpInterface, InstructionOpAdaptorTrait]> {
  let summary = opSummary;

  // ISA facts.
  bit hasMachineWord = 1;
  string extension = "RV32I";
  int sizeInBytes = 4;
  string labelFixup = "None";
  // Encoding fields; -1 where the format has no such field.
  WordFormat format = FormatPseudo;
  RVOpcode opcode = OPC_NONE;
  int funct3 = -1;
  int funct7 = -1;
  int funct12 = -1;
  // "OperandList" (operands in order, separated by ", ") or "OffsetAndBase"
  // (`reg, offset(base)` from operands 0, 2 and 1).
  string assemblyLayout = "OperandList";
  // What the executable model runs: the family and the variant within it.
  string execFamily = "None";
  int execVariant = 0;

  // The reference's description of the word, from the format's fields.
  list<WordField> wordFields = format.fields;
  string wordProse = "Machine word, " # format.prose # ", from bit 31 down: " #
      !interleave(!foreach(i, !range(!size(wordFields)),
          FieldProse<wordFields[i],
                     !sub(31, !foldl(0, !range(i), total, j,
                                     !add(total, wordFields[j].width))),
                     arguments, opcode, funct3, funct7, funct12>.text), ", ") # ".";

  // Generated C++: the operand kinds, the fields of the word, and the fixed
  // fields (0 where absent).
  list<string> operandKinds = !foreach(i, !range(!size(arguments)),
      OperandKindOf<!getdagarg<TypeConstraint>(arguments, i)>.cpp);
  list<string> fieldSlices = !foreach(wf, wordFields, FieldSliceOf<wf>.cpp);
  string fixedFields = "::vorlu::mavotest::FixedFields{" #
      !interleave(!foreach(value, [opcode.value, funct3, funct7, funct12],
                           !if(!lt(value, 0), 0, value)), ", ") # "}";

  let extraClassDeclaration = [{
    /// The kind of every operand, in operand order.
    static constexpr std::array<::vorlu::mavotest::OperandKind, }] #
        !size(operandKinds) # [{> kOperandKinds = {{
        }] # !interleave(operandKinds, ",\n        ") # [{}};
    /// The fields of the machine word, from bit 31 down.
    static constexpr std::array<::vorlu::mavotest::FieldSlice, }] #
        !size(fieldSlices) # [{> kFields = {{
        }] # !interleave(fieldSlices, ",\n        ") # [{}};
    static constexpr ::vorlu::mavotest::FixedFields kFixedFields =
        }] # fixedFields # [{;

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
    static ::llvm::ArrayRef<::vorlu::mavotest::FieldSlice> getFields();
    static bool signExtendsImmediate();
    static ::vorlu::mavotest::ExecFamily getExecFamily();
    static unsigned getExecVariant();

    /// The machine word, given one constant attribute per operand; nothing
    /// if they do not fit, or for a pseudo-instruction.
    static std::optional<uint32_t> encode(::llvm::ArrayRef<::mlir::Attribute> attrs);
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
      return ::vorlu::mavotest::InstructionFormat::}] # format.name # [{;
    }
    std::optional<uint32_t> $cppClass::getOpcode() {
      return }] # !if(!lt(opcode.value, 0), "std::nullopt", "uint32_t(" # opcode.value # ")") # [{;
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
    ::llvm::ArrayRef<::vorlu::mavotest::FieldSlice> $cppClass::getFields() {
      return kFields;
    }
    bool $cppClass::signExtendsImmediate() {
      return }] # !if(format.signExtendsImmediate, "true", "false") # [{;
    }
    ::vorlu::mavotest::ExecFamily $cppClass::getExecFamily() {
      return ::vorlu::mavotest::ExecFamily::}] # execFamily # [{;
    }
    unsigned $cppClass::getExecVariant() {
      return }] # execVariant # [{;
    }
    bool $cppClass::isSourceRegister(uint32_t index) {
      return }] # sourceRule # [{;
    }
    bool $cppClass::isDestinationRegister(uint32_t index) {
      return }] # destinationRule # [{;
    }
    std::optional<uint32_t> $cppClass::encode(
        ::llvm::ArrayRef<::mlir::Attribute> attrs) {
      return ::vorlu::mavotest::encoding::encodeWord<kFields, kOperandKinds>(
          kFixedFields, attrs);
    }
    void $cppClass::printInstructionBinary(::llvm::raw_ostream &os,
        ::llvm::ArrayRef<::mlir::Attribute> attrs) {
      ::vorlu::mavotest::encoding::writeBinary<kFields, kOperandKinds>(
          os, kFixedFields, attrs);
    }
    void $cppClass::printInstructionAssembly(::llvm::raw_ostream &os,
        ::llvm::ArrayRef<::mlir::Attribute> attrs) {
      ::vorlu::mavotest::encoding::writeAssembly<
          ::vorlu::mavotest::encoding::AssemblyLayout::}] # assemblyLayout # [{,
          kOperandKinds>(os, "}] # mnemonic # [{", attrs);
    }
  }];
}

//===----------------------------------------------------------------------===//
// Families
//===----------------------------------------------------------------------===//

// rd = rs1 op rs2.
class RTypeOp<string mnemonic, int f7, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperands1And2,
                             WritesOperand0> {
  let format = FormatR;
  let description =       "Operands, in order: `rd`, the register written, then `rs1` and `rs2`, "
      "the registers read; the result goes to `rd`. All three are "
      "`!mavotest.ireg` values and the textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %rs2\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, rs2` (ABI register names). " #
      wordProse;
  let opcode = OPC_OP;
  let funct7 = f7;
  let funct3 = f3;
  let execFamily = "RegisterAlu";
  let execVariant = ExecVariant<f3, !eq(f7, kAlternateFunct7)>.value;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       IntegerRegisterType:$rs2);
  let assemblyFormat = "$rd `,` $rs1 `,` $rs2 attr-dict";
}

// rd = rs1 op imm.
class ITypeAluOp<string mnemonic, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = FormatI;
  let description =       "Operands, in order: `rd`, the register written; `rs1`, the register "
      "read; `imm`, a signed 12-bit immediate (`!mavo.imm<12>`). The textual "
      "form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %imm\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, imm`, the immediate in signed "
      "decimal (all ones reads -1). " # wordProse;
  let opcode = OPC_OP_IMM;
  let funct3 = f3;
  let execFamily = "ImmediateAlu";
  let execVariant = ExecVariant<f3>.value;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       Imm12:$imm);
  let assemblyFormat = "$rd `,` $rs1 `,` $imm attr-dict";
}

// rd = rs1 shifted by imm.
class ShiftImmOp<string mnemonic, int f7, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = FormatIShift;
  let description =       "Operands, in order: `rd`, the register written; `rs1`, the register "
      "read; `imm`, the shift amount, an unsigned 5-bit immediate "
      "(`!mavo.imm<5>`). The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %rs1, %imm\n```\n\n"
      "Assembly text `" # mnemonic # " rd, rs1, imm`, the amount in unsigned "
      "decimal. " # wordProse;
  let opcode = OPC_OP_IMM;
  let funct7 = f7;
  let funct3 = f3;
  let execFamily = "ImmediateAlu";
  let execVariant = ExecVariant<f3, !eq(f7, kAlternateFunct7)>.value;
  let arguments = (ins IntegerRegisterType:$rd, IntegerRegisterType:$rs1,
                       Imm5:$imm);
  let assemblyFormat = "$rd `,` $rs1 `,` $imm attr-dict";
}

// I-type with the offset(base) assembly form: the loads and jalr.
class BaseOffsetOp<string mnemonic, int f3, RVOpcode major, string family,
                   string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperand1,
                             WritesOperand0> {
  let format = FormatI;
  let description =       "Operands, in order: `rd`, the register written; `base`, the register "
      "read; `offset`, a signed 12-bit immediate (`!mavo.imm<12>`). " #
      !if(!eq(major.value, OPC_JALR.value),
        "It jumps to (`base` + `offset`) with bit 0 cleared and writes the "
        "address of the next instruction into `rd`. ",
        "It reads memory at `base` + `offset` into `rd`. ") #
      "The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %base, %offset\n```\n\n"
      "Assembly text `" # mnemonic # " rd, offset(base)`, the offset in signed "
      "decimal. " # wordProse;
  let opcode = major;
  let funct3 = f3;
  let execFamily = family;
  let execVariant = ExecVariant<f3>.value;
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
  let format = FormatS;
  let description =       "Operands, in order: `value`, the register stored (RISC-V field rs2); "
      "`base`, the base address register (rs1); `offset`, a signed 12-bit "
      "immediate (`!mavo.imm<12>`). The order mirrors the loads' destination, "
      "base, offset. It reads both registers and writes none; it writes "
      "memory at `base` + `offset`. The textual form writes no type:\n\n"
      "```mlir\nmavotest." # mnemonic # " %value, %base, %offset\n```\n\n"
      "Assembly text `" # mnemonic # " value, offset(base)`, the offset in "
      "signed decimal. " # wordProse;
  let opcode = OPC_STORE;
  let funct3 = f3;
  let execFamily = "Store";
  let execVariant = ExecVariant<f3>.value;
  let assemblyLayout = "OffsetAndBase";
  let arguments = (ins IntegerRegisterType:$value, IntegerRegisterType:$base,
                       Imm12:$offset);
  let assemblyFormat = "$value `,` $base `,` $offset attr-dict";
}

class BranchOp<string mnemonic, int f3, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsOperands0And1,
                             WritesNone> {
  let format = FormatB;
  let description =       "Operands, in order: `rs1` and `rs2`, the registers read and compared, "
      "and `target`: a byte offset from the branch (`!mavo.imm<13>`, whose bit "
      "0 is not encoded) or a label (`!mavo.label`). It writes no register. "
      "The textual form ends with the type of the target:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rs1, %rs2, %target : !mavo.imm<13>\n"
      "mavotest." # mnemonic # " %rs1, %rs2, %loop : !mavo.label\n```\n\n"
      "Assembly text `" # mnemonic # " rs1, rs2, target`: a label by name, an "
      "immediate as its unsigned 13-bit value (-4 reads 8188). " # wordProse #
      " A label has no machine word until the "
      "program is laid out (mavotest-translate resolves it); the static "
      "binary emitter writes nothing for one.";
  let opcode = OPC_BRANCH;
  let funct3 = f3;
  let execFamily = "Branch";
  let execVariant = ExecVariant<f3>.value;
  let labelFixup = "BranchOffset";
  let arguments = (ins IntegerRegisterType:$rs1, IntegerRegisterType:$rs2,
                       Imm13OrLabel:$target);
  let assemblyFormat = "$rs1 `,` $rs2 `,` $target `:` type($target) attr-dict";
}

class UTypeOp<string mnemonic, RVOpcode major, string fixup, string family,
              string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesOperand0> {
  let format = FormatU;
  let description =       "Operands, in order: `rd`, the register written, and `imm`: the full "
      "32-bit value (`!mavo.imm<32>`) whose upper 20 bits the word holds, or "
      "a label (`!mavo.label`). It reads no register. The textual form ends "
      "with the type of `imm`:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %imm : !mavo.imm<32>\n```\n\n"
      "Assembly text `" # mnemonic # " rd, imm`: the whole value in unsigned "
      "decimal, not its upper 20 bits (0x12345000 reads 305418240), or the "
      "label's name. " # wordProse # " Bits 11-0 of the value are not "
      "encoded. A label has no machine word until the program is laid out.";
  let opcode = major;
  let execFamily = family;
  let labelFixup = fixup;
  let arguments = (ins IntegerRegisterType:$rd, Imm32OrLabel:$imm);
  let assemblyFormat = "$rd `,` $imm `:` type($imm) attr-dict";
}

class JTypeOp<string mnemonic, RVOpcode major, string summary>
    : MAVOTest_InstructionOp<mnemonic, summary, ReadsNone, WritesOperand0> {
  let format = FormatJ;
  let description =       "Operands, in order: `rd`, the register written with the address of "
      "the next instruction, and `target`: a byte offset from the jump "
      "(`!mavo.imm<21>`, signed, bit 0 not encoded) or a label "
      "(`!mavo.label`). It reads no register. The textual form ends with the "
      "type of the target:\n\n"
      "```mlir\nmavotest." # mnemonic # " %rd, %target : !mavo.imm<21>\n```\n\n"
      "Assembly text `" # mnemonic # " rd, target`, an immediate in signed "
      "decimal. " # wordProse # " A label has no machine word until the "
      "program is laid out.";
  let opcode = major;
  let execFamily = "JumpAndLink";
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
  let format = FormatSystem;
  let description =       "No operands: it reads and writes no register, and the textual form is "
      "the name alone:\n\n```mlir\nmavotest." # mnemonic # "\n```\n\n"
      "Assembly text `" # mnemonic # "`. A fixed word. " # wordProse;
  let opcode = OPC_SYSTEM;
  let funct3 = 0b000;
  let funct12 = f12;
  let execFamily = "System";
  let execVariant = ExecVariant<f12>.value;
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

//                                 mnemonic  funct3 opcode    model family           summary
def MAVOTest_LBOp   : BaseOffsetOp<"lb",     0b000, OPC_LOAD, "Load",                "load byte">;
def MAVOTest_LHOp   : BaseOffsetOp<"lh",     0b001, OPC_LOAD, "Load",                "load halfword">;
def MAVOTest_LWOp   : BaseOffsetOp<"lw",     0b010, OPC_LOAD, "Load",                "load word">;
def MAVOTest_LBUOp  : BaseOffsetOp<"lbu",    0b100, OPC_LOAD, "Load",                "load byte, unsigned">;
def MAVOTest_LHUOp  : BaseOffsetOp<"lhu",    0b101, OPC_LOAD, "Load",                "load halfword, unsigned">;
def MAVOTest_JALROp : BaseOffsetOp<"jalr",   0b000, OPC_JALR, "JumpAndLinkRegister", "jump and link register">;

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

//                           mnemonic opcode     label fixup       model family    summary
def MAVOTest_LUI   : UTypeOp<"lui",   OPC_LUI,   "AbsoluteHigh",   "LoadUpper",    "load upper immediate">;
def MAVOTest_AUIPC : UTypeOp<"auipc", OPC_AUIPC, "PcRelativeHigh", "AddUpperToPc", "add upper immediate to pc">;

//                           mnemonic opcode   summary
def MAVOTest_JAL   : JTypeOp<"jal",   OPC_JAL, "jump and link">;

def MAVOTest_LA    : LoadAddressOp<"la", "load address">;

//                               mnemonic  funct12         summary
def MAVOTest_ECALLOp  : SystemOp<"ecall",  0b000000000000, "environment call">;
def MAVOTest_EBREAKOp : SystemOp<"ebreak", 0b000000000001, "breakpoint">;

#endif // MAVOTEST_INSTRUCTION_OPS_TD
