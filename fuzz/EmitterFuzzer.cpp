//===- EmitterFuzzer.cpp - static emitters on any attribute list ----------===//
//
// Every registered instruction operation is reached through the host's
// InstructionOpInterface and given attribute lists of any length (0 to 5)
// mixing registers, immediates of widths 1 to 70, labels, CPU attributes,
// builtin attributes and null. Whatever the list, emission must not crash,
// must write the same text twice, and its binary text is either nothing or
// 1 to 8 upper-case hex digits without a leading zero (no RV32I word is 0).
//
// Half of the inputs are well formed instead: the attributes follow an operand
// signature that the operation's own verifier accepts. Then the assembly text
// starts with the mnemonic and, when every operand is a register or an
// immediate, the binary text is a 32-bit instruction word (its two low bits
// set); an instruction without a machine word of its own (a
// pseudo-instruction, as its instruction facts say) writes no word.
//
//===----------------------------------------------------------------------===//

#include "FuzzContext.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/Operation.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/Verifier.h"
#include "llvm/ADT/StringExtras.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace mlir;
using mavotest_fuzz::fail;
namespace mavo = vorlu::mavo;

namespace {

using EmitterConcept = mavo::InstructionOpInterface::Concept;

// The operand types an instruction operand can have; their product, up to
// three operands, is tried against each operation's verifier.
enum class OperandKind { Register, Immediate, Label, Memory };
struct CandidateType {
  OperandKind kind;
  unsigned width; // immediate or address width
};
constexpr CandidateType kCandidates[] = {
    {OperandKind::Register, 0},   {OperandKind::Immediate, 5},
    {OperandKind::Immediate, 12}, {OperandKind::Immediate, 13},
    {OperandKind::Immediate, 21}, {OperandKind::Immediate, 32},
    {OperandKind::Label, 0},      {OperandKind::Memory, 32},
};
constexpr unsigned kMaxOperands = 3;

struct Instruction {
  std::string mnemonic; // the op name without "mavotest."
  const EmitterConcept *emitter;
  bool hasMachineWord;
  // Every operand signature the verifier accepts.
  std::vector<std::vector<CandidateType>> signatures;
};

class EmitterFuzzer {
public:
  EmitterFuzzer() { collectInstructions(); }

  MLIRContext *getContext() { return &fuzz.context; }
  ArrayRef<Instruction> getInstructions() const { return instructions; }

private:
  Type typeOf(CandidateType candidate) {
    MLIRContext *context = getContext();
    switch (candidate.kind) {
    case OperandKind::Register:
      return vorlu::mavotest::IntegerRegisterType::get(context);
    case OperandKind::Immediate:
      return mavo::ImmediateType::get(context, candidate.width);
    case OperandKind::Label:
      return mavo::LabelType::get(context);
    case OperandKind::Memory:
      return mavo::MemoryType::get(context, candidate.width);
    }
    return {};
  }

  bool verifies(OperationName name, ArrayRef<Value> operands) {
    OperationState state(UnknownLoc::get(getContext()), name);
    state.addOperands(operands);
    Operation *op = Operation::create(state);
    bool ok = succeeded(verify(op));
    op->destroy();
    return ok;
  }

  void collectInstructions() {
    Location loc = UnknownLoc::get(getContext());
    std::vector<Value> placeholders;
    for (CandidateType candidate : kCandidates)
      placeholders.push_back(operandBlock.addArgument(typeOf(candidate), loc));

    for (RegisteredOperationName name :
         getContext()->getRegisteredOperations()) {
      if (name.getDialectNamespace() != "mavotest")
        continue;
      const EmitterConcept *emitter =
          name.getInterface<mavo::InstructionOpInterface>();
      if (!emitter)
        continue;
      const auto *facts =
          name.getInterface<vorlu::mavotest::MachineInstructionOpInterface>();
      Instruction instruction{
          name.getStringRef().drop_front(strlen("mavotest.")).str(), emitter,
          facts && facts->hasMachineWord(), {}};
      std::vector<unsigned> choice;
      collectSignatures(name, placeholders, choice, instruction);
      instructions.push_back(std::move(instruction));
    }
    static bool reported = false;
    if (!reported) {
      reported = true;
      size_t signatures = 0;
      for (const Instruction &instruction : instructions)
        signatures += instruction.signatures.size();
      llvm::errs() << "emitter fuzzer: " << instructions.size()
                   << " instruction operations, " << signatures
                   << " verified operand signatures\n";
      if (instructions.empty())
        llvm::errs() << "warning: no mavotest operation implements "
                        "InstructionOpInterface; nothing to fuzz\n";
    }
  }

  void collectSignatures(OperationName name, ArrayRef<Value> placeholders,
                         std::vector<unsigned> &choice,
                         Instruction &instruction) {
    std::vector<Value> operands;
    for (unsigned index : choice)
      operands.push_back(placeholders[index]);
    if (verifies(name, operands)) {
      std::vector<CandidateType> signature;
      for (unsigned index : choice)
        signature.push_back(kCandidates[index]);
      instruction.signatures.push_back(std::move(signature));
    }
    if (choice.size() == kMaxOperands)
      return;
    for (unsigned index = 0; index < std::size(kCandidates); ++index) {
      choice.push_back(index);
      collectSignatures(name, placeholders, choice, instruction);
      choice.pop_back();
    }
  }

  mavotest_fuzz::FuzzContext fuzz;
  Block operandBlock;
  std::vector<Instruction> instructions;
};

// A fresh context now and then keeps the uniqued immediates and CPU ids of
// earlier inputs from piling up; emission itself keeps no state.
constexpr unsigned kInputsPerContext = 20000;

EmitterFuzzer &getFuzzer() {
  static std::unique_ptr<EmitterFuzzer> fuzzer;
  static unsigned inputs = 0;
  if (!fuzzer || ++inputs % kInputsPerContext == 0) {
    fuzzer.reset();
    fuzzer = std::make_unique<EmitterFuzzer>();
  }
  return *fuzzer;
}

Attribute randomRegister(MLIRContext *context, FuzzedDataProvider &data,
                         bool integerOnly) {
  unsigned index = data.ConsumeIntegralInRange<unsigned>(0, integerOnly ? 31 : 32);
  if (index == 32)
    return vorlu::mavotest::RegF0Attr::get(context);
  return vorlu::mavotest::IntegerRegisterType::getRegisterAttrForClassIndex(
      context, index);
}

APInt randomValue(FuzzedDataProvider &data, unsigned width) {
  SmallVector<uint64_t> words((width + 63) / 64);
  for (uint64_t &word : words)
    word = data.ConsumeIntegral<uint64_t>();
  return APInt(width, words);
}

Attribute randomImmediate(MLIRContext *context, FuzzedDataProvider &data,
                          unsigned width) {
  return mavo::ImmediateAttr::get(context, randomValue(data, width));
}

Attribute randomLabel(MLIRContext *context, FuzzedDataProvider &data) {
  return mavo::LabelAttr::get(context, data.ConsumeRandomLengthString(24));
}

// Any attribute a careless caller could hand over.
Attribute randomAttribute(MLIRContext *context, FuzzedDataProvider &data) {
  switch (data.ConsumeIntegralInRange<unsigned>(0, 11)) {
  case 0:
  case 1:
  case 2:
    return randomRegister(context, data, /*integerOnly=*/false);
  case 3:
  case 4:
  case 5:
    return randomImmediate(context, data,
                           data.ConsumeIntegralInRange<unsigned>(1, 70));
  case 6:
    return randomLabel(context, data);
  case 7:
    return vorlu::mavotest::CPUAttr::get(context,
                                         data.ConsumeIntegral<uint64_t>());
  case 8: {
    unsigned width = data.ConsumeIntegralInRange<unsigned>(1, 70);
    return IntegerAttr::get(IntegerType::get(context, width),
                            randomValue(data, width));
  }
  case 9:
    switch (data.ConsumeIntegralInRange<unsigned>(0, 4)) {
    case 0:
      return UnitAttr::get(context);
    case 1:
      return BoolAttr::get(context, data.ConsumeBool());
    case 2:
      return StringAttr::get(context, data.ConsumeRandomLengthString(8));
    case 3:
      return TypeAttr::get(vorlu::mavotest::IntegerRegisterType::get(context));
    default:
      return FloatAttr::get(Float32Type::get(context),
                            data.ConsumeFloatingPoint<float>());
    }
  case 10:
    return ArrayAttr::get(context,
                          {randomRegister(context, data, /*integerOnly=*/true)});
  default:
    return Attribute(); // a missing constant
  }
}

// One attribute per operand of a signature the verifier accepts; a target
// operand gets an immediate or a label when its type allows both.
std::vector<Attribute> wellFormedAttributes(MLIRContext *context,
                                            FuzzedDataProvider &data,
                                            ArrayRef<CandidateType> signature,
                                            bool &allEncodable) {
  std::vector<Attribute> attrs;
  allEncodable = true;
  for (CandidateType operand : signature) {
    switch (operand.kind) {
    case OperandKind::Register:
      attrs.push_back(randomRegister(context, data, /*integerOnly=*/true));
      break;
    case OperandKind::Immediate:
      attrs.push_back(randomImmediate(context, data, operand.width));
      break;
    case OperandKind::Label:
      attrs.push_back(randomLabel(context, data));
      allEncodable = false;
      break;
    case OperandKind::Memory:
      // Memory operands are handed over as an address or a label.
      if (data.ConsumeBool()) {
        attrs.push_back(randomImmediate(context, data, 32));
      } else {
        attrs.push_back(randomLabel(context, data));
        allEncodable = false;
      }
      break;
    }
  }
  return attrs;
}

std::string describe(const Instruction &instruction,
                     ArrayRef<Attribute> attrs, StringRef text) {
  std::string out;
  llvm::raw_string_ostream os(out);
  os << "instruction: " << instruction.mnemonic << "\nattributes (" << attrs.size()
     << "):";
  for (Attribute attr : attrs) {
    os << " ";
    if (attr)
      os << attr;
    else
      os << "<null>";
  }
  os << "\ntext: \"" << text << "\"";
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  EmitterFuzzer &fuzzer = getFuzzer();
  MLIRContext *context = fuzzer.getContext();
  FuzzedDataProvider data(bytes, size);

  ArrayRef<Instruction> instructions = fuzzer.getInstructions();
  if (instructions.empty())
    return 0;
  const Instruction &instruction = instructions[data.ConsumeIntegralInRange<size_t>(
      0, instructions.size() - 1)];

  bool wellFormed = data.ConsumeBool() && !instruction.signatures.empty();
  bool allEncodable = false;
  std::vector<Attribute> attrs;
  if (wellFormed) {
    const auto &signature =
        instruction.signatures[data.ConsumeIntegralInRange<size_t>(
            0, instruction.signatures.size() - 1)];
    attrs = wellFormedAttributes(context, data, signature, allEncodable);
  } else {
    unsigned count = data.ConsumeIntegralInRange<unsigned>(0, 5);
    for (unsigned i = 0; i < count; ++i)
      attrs.push_back(randomAttribute(context, data));
  }

  auto emit = [&](auto print) {
    std::string text;
    llvm::raw_string_ostream os(text);
    print(os, attrs);
    os.flush();
    return text;
  };
  std::string binary = emit(instruction.emitter->printInstructionBinary);
  std::string assembly = emit(instruction.emitter->printInstructionAssembly);

  if (!binary.empty() && !mavotest_fuzz::isMachineWordText(binary))
    fail("binary text is not 1 to 8 upper-case hex digits",
         describe(instruction, attrs, binary));
  if (emit(instruction.emitter->printInstructionBinary) != binary)
    fail("binary text differs between two calls",
         describe(instruction, attrs, binary));
  if (emit(instruction.emitter->printInstructionAssembly) != assembly)
    fail("assembly text differs between two calls",
         describe(instruction, attrs, assembly));

  if (!wellFormed)
    return 0;
  StringRef text(assembly);
  if (!text.consume_front(instruction.mnemonic) ||
      !(text.empty() || text.starts_with(" ")))
    fail("assembly text does not start with the mnemonic",
         describe(instruction, attrs, assembly));
  if (!allEncodable)
    return 0;
  if (!instruction.hasMachineWord) {
    if (!binary.empty())
      fail("an instruction without a machine word wrote one",
           describe(instruction, attrs, binary));
    return 0;
  }
  uint64_t word = 0;
  if (StringRef(binary).getAsInteger(16, word) || (word & 0x3) != 0x3)
    fail("well-formed operands give no 32-bit instruction word",
         describe(instruction, attrs, binary));
  return 0;
}
