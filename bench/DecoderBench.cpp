//===- DecoderBench.cpp - decoding words beside encoding them -------------===//
//
// 10^6 machine words, drawn from every instruction with random operands, are
// decoded into instructions (operation and operand attributes); the same
// instructions are encoded back into the same words by their binary
// emitters, through the interface as the program emitter calls them, into a
// buffered stream that discards what it is given. Decoding makes the operand
// attributes (uniqued immediates) that encoding only reads, so it is the
// dearer of the two; the target is at most twice the time of encoding.
//
// Both cases first check that encoding the decoded instructions writes the
// words back.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Decoder.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;

namespace {

constexpr size_t kWords = 1000000;

/// A buffered stream that discards its text and counts it.
class CountingStream : public llvm::raw_ostream {
public:
  CountingStream() { SetBufferSize(64 * 1024); }
  ~CountingStream() override { flush(); }

private:
  void write_impl(const char *, size_t size) override { position += size; }
  uint64_t current_pos() const override { return position; }
  uint64_t position = 0;
};

struct Program {
  MLIRContext context;
  std::vector<uint32_t> words;
  std::vector<DecodedInstruction> instructions;
  bool consistent = true;
};

/// The same 10^6 words, as words and as decoded instructions, once.
Program &getProgram() {
  static Program *program = [] {
    auto *p = new Program();
    p->context.loadDialect<MAVOTestDialect>();
    std::vector<RegisteredOperationName> names;
    for (RegisteredOperationName name : p->context.getRegisteredOperations()) {
      auto *facts = name.getInterface<MachineInstructionOpInterface>();
      if (facts && facts->hasMachineWord())
        names.push_back(name);
    }
    std::mt19937 rng(20240611);
    std::string text;
    std::vector<Attribute> operands;
    while (p->words.size() < kWords) {
      RegisteredOperationName name = names[rng() % names.size()];
      operands.clear();
      for (OperandKind kind :
           name.getInterface<MachineInstructionOpInterface>()->getOperandKinds())
        operands.push_back(
            kind.isRegister()
                ? Attribute(IntegerRegisterType::getRegisterAttrForClassIndex(
                      &p->context, rng() % 32))
                : Attribute(vorlu::mavo::ImmediateAttr::get(
                      &p->context,
                      APInt(kind.immediateWidth, rng(), /*isSigned=*/false,
                            /*implicitTrunc=*/true))));
      text.clear();
      llvm::raw_string_ostream os(text);
      name.getInterface<vorlu::mavo::InstructionOpInterface>()
          ->printInstructionBinary(os, operands);
      p->words.push_back(uint32_t(std::stoul(text, nullptr, 16)));
    }
    for (uint32_t word : p->words) {
      std::optional<DecodedInstruction> decoded =
          decodeInstruction(&p->context, word);
      if (!decoded) {
        p->consistent = false;
        break;
      }
      text.clear();
      llvm::raw_string_ostream os(text);
      decoded->name.getInterface<vorlu::mavo::InstructionOpInterface>()
          ->printInstructionBinary(os, decoded->operands);
      if (std::stoul(text, nullptr, 16) != word)
        p->consistent = false;
      p->instructions.push_back(std::move(*decoded));
    }
    return p;
  }();
  return *program;
}

void BM_DecodeWords(benchmark::State &state) {
  Program &program = getProgram();
  if (!program.consistent) {
    state.SkipWithError("decoding and encoding disagree");
    return;
  }
  for (auto _ : state) {
    for (uint32_t word : program.words) {
      std::optional<DecodedInstruction> decoded =
          decodeInstruction(&program.context, word);
      benchmark::DoNotOptimize(decoded);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
}

void BM_EncodeWords(benchmark::State &state) {
  Program &program = getProgram();
  if (!program.consistent) {
    state.SkipWithError("decoding and encoding disagree");
    return;
  }
  CountingStream os;
  for (auto _ : state) {
    for (const DecodedInstruction &instruction : program.instructions)
      instruction.name.getInterface<vorlu::mavo::InstructionOpInterface>()
          ->printInstructionBinary(os, instruction.operands);
    uint64_t written = os.tell();
    benchmark::DoNotOptimize(written);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWords);
}

} // namespace

BENCHMARK(BM_DecodeWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeWords)->Unit(benchmark::kMillisecond);
