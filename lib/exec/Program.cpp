//===- Program.cpp - programs as the executable model runs them -----------===//
//
// Turns an instruction, given as its registered operation and its operand
// attributes, into the compact record the run loop executes. Everything the
// model needs to know about an instruction comes from its encoding facts:
// the opcode picks the semantic family, funct3 (and funct7's alternate bit,
// funct12 for the system instructions) the operation within it, exactly as
// the ISA manual's tables do; the format says which operand is which field
// and how the immediate is extended.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Machine.h"

#include "Semantics.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Decoder.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"
#include "ops/FieldLayout.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;
using namespace vorlu::mavotest::exec::detail;

namespace {

/// Which operand holds which field of the word; -1 where there is none.
struct OperandRoles {
  int rd = -1, rs1 = -1, rs2 = -1, immediate = -1;
};

} // namespace

/// The low bit of each register field in every RV32I format.
static constexpr unsigned kRdBit = 7, kRs1Bit = 15, kRs2Bit = 20;

/// The roles of the operands, read off the format's field layout (the one
/// the encoders write and the decoder reads): the register operand whose
/// field starts at bit 7 is rd, and so on; the operand that is no register
/// is the immediate.
static OperandRoles getOperandRoles(InstructionFormat format,
                                    ArrayRef<OperandKind> kinds) {
  OperandRoles roles;
  unsigned bit = 32;
  for (const encoding::FieldSlice &field : encoding::getFieldLayout(format)) {
    bit -= field.width();
    if (field.source != encoding::FieldSource::Operand ||
        field.operand >= kinds.size())
      continue;
    int operand = field.operand;
    if (!kinds[operand].isRegister())
      roles.immediate = operand;
    else if (bit == kRdBit)
      roles.rd = operand;
    else if (bit == kRs1Bit)
      roles.rs1 = operand;
    else if (bit == kRs2Bit)
      roles.rs2 = operand;
  }
  return roles;
}

/// The immediate as the instruction uses it: sign-extended where the ISA
/// extends it, with the bits its word does not hold cleared (bit 0 of branch
/// and jump offsets, bits 11-0 of the upper immediates).
static uint32_t prepareImmediate(InstructionFormat format, uint32_t bits) {
  switch (format) {
  case InstructionFormat::I:
  case InstructionFormat::S:
    return static_cast<uint32_t>(llvm::SignExtend32<12>(bits));
  case InstructionFormat::IShift:
    return bits & 0x1F;
  case InstructionFormat::B:
    return static_cast<uint32_t>(llvm::SignExtend32<13>(bits)) & ~1u;
  case InstructionFormat::U:
    return bits & 0xFFFFF000u;
  case InstructionFormat::J:
    return static_cast<uint32_t>(llvm::SignExtend32<21>(bits)) & ~1u;
  default:
    return bits;
  }
}

/// The kind of an instruction from its encoding facts, or nothing when the
/// model has no semantics for them.
static std::optional<uint8_t>
getKind(MachineInstructionOpInterface::Concept *facts) {
  InstructionFormat format = facts->getFormat();
  std::optional<uint32_t> opcodeValue = facts->getOpcode();
  if (!opcodeValue)
    return std::nullopt;
  uint32_t funct3 = facts->getFunct3().value_or(0);
  std::optional<uint32_t> funct7 = facts->getFunct7();
  if (funct7 && *funct7 != 0 && *funct7 != kAlternateFunct7)
    return std::nullopt;
  bool alternate = funct7 == kAlternateFunct7;

  std::optional<uint8_t> kind;
  switch (*opcodeValue) {
  case opcode::Op:
    if (format == InstructionFormat::R)
      kind = makeKind(Family::RegisterAlu, funct3, alternate);
    break;
  case opcode::OpImm:
    // The shifts are the OP-IMM operations whose immediate field holds
    // funct7 and a shift amount.
    if ((format == InstructionFormat::IShift) == (funct3 == 1 || funct3 == 5))
      kind = makeKind(Family::ImmediateAlu, funct3, alternate);
    break;
  case opcode::Load:
    if (format == InstructionFormat::I)
      kind = makeKind(Family::Load, funct3);
    break;
  case opcode::Store:
    if (format == InstructionFormat::S)
      kind = makeKind(Family::Store, funct3);
    break;
  case opcode::Branch:
    if (format == InstructionFormat::B)
      kind = makeKind(Family::Branch, funct3);
    break;
  case opcode::Lui:
    if (format == InstructionFormat::U)
      kind = makeKind(Family::LoadUpper);
    break;
  case opcode::Auipc:
    if (format == InstructionFormat::U)
      kind = makeKind(Family::AddUpperToPc);
    break;
  case opcode::Jal:
    if (format == InstructionFormat::J)
      kind = makeKind(Family::JumpAndLink);
    break;
  case opcode::Jalr:
    if (format == InstructionFormat::I && funct3 == 0)
      kind = makeKind(Family::JumpAndLinkRegister);
    break;
  case opcode::System: {
    std::optional<uint32_t> funct12 = facts->getFunct12();
    if (format == InstructionFormat::System && funct3 == 0 && funct12 &&
        *funct12 < 2)
      kind = makeKind(Family::System, *funct12);
    break;
  }
  default:
    break;
  }
  if (!kind || !hasSemantics(*kind))
    return std::nullopt;
  return kind;
}

/// The integer register number held by `attr`.
static std::optional<uint8_t> getRegisterNumber(Attribute attr) {
  auto reg = dyn_cast_if_present<vorlu::mavo::RegisterAttrInterface>(attr);
  if (!reg || !isa<IntegerRegisterType>(reg.getType()) ||
      reg.getClassIndex() >= kNumRegisters)
    return std::nullopt;
  return static_cast<uint8_t>(reg.getClassIndex());
}

LogicalResult
Program::append(RegisteredOperationName name, ArrayRef<Attribute> operands,
                llvm::function_ref<InFlightDiagnostic()> emitError) {
  auto *facts = name.getInterface<MachineInstructionOpInterface>();
  auto *emitter = name.getInterface<vorlu::mavo::InstructionOpInterface>();
  if (!facts || !emitter || !facts->hasMachineWord())
    return emitError() << "'" << name.getStringRef()
                       << "' is not a machine instruction of this target";
  std::optional<uint8_t> kind = getKind(facts);
  if (!kind)
    return emitError() << "'" << name.getStringRef()
                       << "' has no semantics in the executable model";
  ArrayRef<OperandKind> kinds = facts->getOperandKinds();
  if (operands.size() != kinds.size())
    return emitError() << "'" << name.getStringRef() << "' takes "
                       << kinds.size() << " operands, got " << operands.size();
  OperandRoles roles = getOperandRoles(facts->getFormat(), kinds);

  ExecutableInstruction instruction{*kind, kSinkRegister, 0, 0, 0};
  auto readRegister = [&](int position, uint8_t &field) -> LogicalResult {
    if (position < 0)
      return success();
    std::optional<uint8_t> number = getRegisterNumber(operands[position]);
    if (!number)
      return emitError() << "operand #" << position << " of '"
                         << name.getStringRef()
                         << "' must be an integer register, got "
                         << operands[position];
    field = *number;
    return success();
  };
  if (failed(readRegister(roles.rd, instruction.rd)) ||
      failed(readRegister(roles.rs1, instruction.rs1)) ||
      failed(readRegister(roles.rs2, instruction.rs2)))
    return failure();
  if (instruction.rd == 0)
    instruction.rd = kSinkRegister;

  if (roles.immediate >= 0) {
    Attribute operand = operands[roles.immediate];
    auto immediate = dyn_cast_if_present<vorlu::mavo::ImmediateAttr>(operand);
    unsigned width = kinds[roles.immediate].immediateWidth;
    if (!immediate || immediate.getValue().getBitWidth() != width)
      return emitError() << "operand #" << roles.immediate << " of '"
                         << name.getStringRef() << "' must be a " << width
                         << "-bit immediate, got " << operand;
    instruction.immediate = prepareImmediate(
        facts->getFormat(),
        static_cast<uint32_t>(immediate.getValue().getZExtValue()));
  }

  std::optional<uint32_t> word = program::getMachineWord(
      {0, name, nullptr, SmallVector<Attribute, 3>(operands), /*label=*/{}});
  if (!word)
    return emitError() << "'" << name.getStringRef()
                       << "' has no machine word for these operands";

  context = name.getContext();
  instructions.push_back(instruction);
  words.push_back(*word);
  sources.push_back({name, SmallVector<Attribute, 3>(operands)});
  return success();
}

FailureOr<Program> Program::fromLayout(const program::ProgramLayout &layout) {
  Program result(layout.getStartAddress());
  for (const program::LaidOutInstruction &instruction :
       layout.getInstructions()) {
    if (failed(result.append(instruction.name, instruction.operands,
                             [&] { return instruction.source->emitError(); })))
      return failure();
  }
  return result;
}

std::optional<size_t> Program::lookup(uint32_t address) const {
  uint32_t offset = address - baseAddress;
  if (offset % 4 != 0 || offset / 4 >= size())
    return std::nullopt;
  return offset / 4;
}

std::optional<RegisteredOperationName>
Program::getOperationName(size_t index) const {
  return sources[index].name;
}

std::string Program::getAssembly(size_t index) const {
  const Source &source = sources[index];
  if (!source.name)
    return "<illegal>";
  std::string text;
  llvm::raw_string_ostream os(text);
  source.name->getInterface<vorlu::mavo::InstructionOpInterface>()
      ->printInstructionAssembly(os, source.operands);
  return text;
}

void Program::appendWord(MLIRContext *context, uint32_t word) {
  this->context = context;
  if (std::optional<DecodedInstruction> decoded =
          decodeInstruction(context, word)) {
    // Every instruction the decoder knows has semantics and writes its word
    // back; a refusal here would be a fault of the model, reported as such.
    if (succeeded(append(decoded->name, decoded->operands, [&] {
          return emitError(UnknownLoc::get(context))
                 << "the model cannot run the decoded word 0x"
                 << llvm::utohexstr(word, /*LowerCase=*/true) << ": ";
        })))
      return;
  }
  instructions.push_back({makeKind(Family::Illegal), kSinkRegister, 0, 0, 0});
  words.push_back(word);
  sources.push_back({});
}

void Program::replaceWord(size_t index, uint32_t word) {
  if (words[index] == word)
    return;
  Program replacement(getAddress(index));
  replacement.appendWord(context, word);
  instructions[index] = replacement.instructions.front();
  words[index] = word;
  sources[index] = std::move(replacement.sources.front());
}
