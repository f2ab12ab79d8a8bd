//===- RunFuzzer.cpp - the executable model on random machine words ------===//
//
// What mavotest-run does with `--words`, `--text-address` and `--set`: the
// input's last bytes choose a text address and register values, the rest
// are machine words. The program is read twice, as two tools would read
// it: word by word through the decoder (`Program::appendWord`), and, when
// every word is an instruction, as the hexadecimal text `--emit-binary`
// writes, imported into IR and laid out (`importMachineWords`,
// `ProgramLayout::compute`, `Program::fromLayout`). Beyond "no crash and
// no hang" (the run is bounded by its step limit; libFuzzer's timeout finds
// a run that ignores it), both readings must run alike: the same stop, pc,
// step count, exit status and registers.
//
//===----------------------------------------------------------------------===//

#include "FuzzContext.h"

#include "mavotest/Exec/Machine.h"
#include "mavotest/Program/Import.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/BuiltinOps.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace mlir;
using namespace vorlu::mavotest;
using mavotest_fuzz::fail;

namespace {

constexpr unsigned kInputsPerContext = 2000;
constexpr uint64_t kMaxSteps = 4096;
constexpr unsigned kMaxAssignments = 8;

/// The run's setting, read from the end of the input, and its words.
struct RunInput {
  uint32_t textAddress = 0;
  std::vector<std::pair<unsigned, uint32_t>> assignments;
  std::vector<uint32_t> words;
};

uint32_t readWord(const uint8_t *bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
         uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::optional<RunInput> readInput(const uint8_t *data, size_t size) {
  // Address (4 bytes) and assignment count (1) last, assignments (5 bytes
  // each) before them.
  if (size < 5)
    return std::nullopt;
  RunInput input;
  // Addresses near the top of the 32-bit space are drawn as often as
  // others: programs there wrap, and stores cross the wrap.
  input.textAddress = readWord(data + size - 5) & ~uint32_t(3);
  unsigned count = data[size - 1] % (kMaxAssignments + 1);
  size -= 5;
  if (size < 5 * count)
    return std::nullopt;
  for (unsigned i = 0; i < count; ++i) {
    const uint8_t *at = data + size - 5 * (i + 1);
    input.assignments.push_back({at[0] % 32u, readWord(at + 1)});
  }
  size -= 5 * count;
  for (size_t at = 0; at + 4 <= size; at += 4)
    input.words.push_back(readWord(data + at));
  return input;
}

struct Outcome {
  exec::RunResult result;
  uint32_t registers[32];
};

Outcome run(const exec::Program &program, const RunInput &input) {
  exec::Machine machine(program);
  for (auto [index, value] : input.assignments)
    machine.setRegister(index, value);
  Outcome outcome;
  outcome.result = machine.run(kMaxSteps);
  for (unsigned index = 0; index < 32; ++index)
    outcome.registers[index] = machine.getRegister(index);
  return outcome;
}

std::string describe(const RunInput &input, const Outcome &first,
                     const Outcome &second, StringRef diagnostics) {
  std::string text;
  llvm::raw_string_ostream os(text);
  os << "--text-address=" << llvm::format_hex(input.textAddress, 10);
  for (auto [index, value] : input.assignments)
    os << " --set x" << index << "=" << llvm::format_hex(value, 10);
  os << "\nwords:\n";
  for (uint32_t word : input.words)
    os << llvm::format_hex_no_prefix(word, 8, /*Upper=*/true) << "\n";
  for (const Outcome *outcome : {&first, &second}) {
    os << (outcome == &first ? "word by word" : "through the IR") << ": "
       << exec::stringifyStopReason(outcome->result.reason) << ", "
       << outcome->result.steps << " steps, pc "
       << llvm::format_hex(outcome->result.pc, 10) << ", status "
       << outcome->result.exitStatus << "\n";
    for (unsigned index = 0; index < 32; ++index)
      os << " x" << index << "=" << llvm::format_hex(outcome->registers[index], 10);
    os << "\n";
  }
  os << "diagnostics:\n" << diagnostics;
  return text;
}

/// The context mavotest-run works in: only our dialects loaded. (With
/// `func` and `arith` loaded as well, as the other targets have them, the
/// decoder currently refuses every word, so every program would be one
/// illegal instruction.)
struct RunContext {
  RunContext() {
    context.loadDialect<vorlu::mavotest::MAVOTestDialect>();
    context.getDiagEngine().registerHandler([this](Diagnostic &diag) {
      llvm::raw_string_ostream(diagnostics) << diag << "\n";
    });
  }
  MLIRContext context{MLIRContext::Threading::DISABLED};
  std::string diagnostics;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::optional<RunInput> input = readInput(data, size);
  if (!input || input->words.empty())
    return 0;
  RunContext &fuzz =
      mavotest_fuzz::getBatchedFuzzContext<RunContext>(kInputsPerContext);
  fuzz.diagnostics.clear();

  exec::Program byWords(input->textAddress);
  for (uint32_t word : input->words)
    byWords.appendWord(&fuzz.context, word);
  Outcome first = run(byWords, *input);

  // The second reading: the words as text, imported and laid out.
  std::string text;
  llvm::raw_string_ostream os(text);
  for (uint32_t word : input->words)
    os << llvm::format_hex_no_prefix(word, 8, /*Upper=*/true) << "\n";
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, "fuzz-words"), SMLoc());
  OwningOpRef<ModuleOp> imported =
      program::importMachineWords(sourceMgr, &fuzz.context);
  if (!imported)
    return 0; // A word that is no instruction: only the first reading runs.
  program::SourceValueNames names(sourceMgr);
  program::LayoutOptions options;
  options.textAddress = input->textAddress;
  FailureOr<program::ProgramLayout> layout = program::ProgramLayout::compute(
      &fuzz.context, *imported->getBody(), options, names);
  if (failed(layout))
    return 0; // Past the end of the 32-bit address space.
  FailureOr<exec::Program> throughIR = exec::Program::fromLayout(*layout);
  if (failed(throughIR))
    fail("a laid-out program of imported words is no executable program",
         describe(*input, first, first, fuzz.diagnostics));
  Outcome second = run(*throughIR, *input);

  const exec::RunResult &a = first.result, &b = second.result;
  if (a.reason != b.reason || a.steps != b.steps || a.pc != b.pc ||
      a.target != b.target || a.exitStatus != b.exitStatus ||
      !std::equal(std::begin(first.registers), std::end(first.registers),
                  std::begin(second.registers)))
    fail("the two readings of one program run differently",
         describe(*input, first, second, fuzz.diagnostics));
  return 0;
}
