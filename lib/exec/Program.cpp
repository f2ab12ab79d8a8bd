//===- Program.cpp - programs as the executable model runs them -----------===//
//
// Turns an instruction, given as its registered operation and its operand
// attributes, into the compact record the run loop executes. Everything the
// model needs to know about an instruction comes from its record: the
// semantic family and the variant within it, the fields of its word (which
// operand is rd, rs1, rs2 or the immediate, and which immediate bits the word
// holds) and whether its immediate is sign-extended.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Machine.h"

#include "Semantics.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Decoder.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Layout.h"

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

/// The roles of the operands, as the fields of the instruction's word name
/// them (the fields the encoders write and the decoder reads).
static OperandRoles getOperandRoles(ArrayRef<FieldSlice> fields) {
  OperandRoles roles;
  for (const FieldSlice &field : fields) {
    int operand = field.operand;
    switch (field.role) {
    case FieldRole::Rd:
      roles.rd = operand;
      break;
    case FieldRole::Rs1:
      roles.rs1 = operand;
      break;
    case FieldRole::Rs2:
      roles.rs2 = operand;
      break;
    case FieldRole::Immediate:
      roles.immediate = operand;
      break;
    case FieldRole::Fixed:
      break;
    }
  }
  return roles;
}

/// The immediate as the instruction uses it: the bits its word holds (bit 0
/// of branch and jump offsets and bits 11-0 of the upper immediates are
/// not), sign-extended from the operand's width where the ISA extends it.
static uint32_t prepareImmediate(const MachineInstructionOpInterface::Concept &facts,
                                 unsigned width, uint32_t bits) {
  bits &= ~facts.getDroppedBits();
  if (facts.signExtendsImmediate() && width < 32)
    return static_cast<uint32_t>(llvm::SignExtend32(bits, width));
  return bits;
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
  uint8_t kind = makeKind(facts->getExecFamily(), facts->getExecVariant());
  if (!hasSemantics(kind))
    return emitError() << "'" << name.getStringRef()
                       << "' has no semantics in the executable model";
  ArrayRef<OperandKind> kinds = facts->getOperandKinds();
  if (operands.size() != kinds.size())
    return emitError() << "'" << name.getStringRef() << "' takes "
                       << kinds.size() << " operands, got " << operands.size();
  OperandRoles roles = getOperandRoles(facts->getFields());

  ExecutableInstruction instruction{kind, kSinkRegister, 0, 0, 0};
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
        *facts, width,
        static_cast<uint32_t>(immediate.getValue().getZExtValue()));
  }

  std::optional<uint32_t> word = facts->encode(operands);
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
