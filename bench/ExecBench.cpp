//===- ExecBench.cpp - steps per second of the executable model -----------===//
//
// A counted loop (addi, bne) and a loop that also loads and stores a word
// (lw, addi, sw, addi, bne) run on the model for 10^8 steps, and the random
// programs of the qemu differential (from the folder that the environment
// variable MAVOTEST_EXEC_BENCH_PROGRAMS names, as bench/exec-compare writes
// it): the figures bench/RESULTS.md sets beside qemu-riscv32. Parsing and
// layout are not timed; building the machine and running are.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVOTypes.h"
#include "mavotest/Exec/Machine.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

namespace {

/// Appends instructions to a program at 0x10000, by name and operands.
struct ProgramWriter {
  MLIRContext &context;
  Program program{0x10000};

  Attribute reg(unsigned index) {
    return IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
  }
  Attribute imm(unsigned width, int64_t value) {
    return vorlu::mavo::ImmediateAttr::get(
        &context, APInt(width, static_cast<uint64_t>(value), value < 0,
                        /*implicitTrunc=*/true));
  }
  void add(StringRef name, std::vector<Attribute> operands) {
    auto op = RegisteredOperationName::lookup(name, &context);
    if (failed(program.append(*op, operands, [&] {
          return emitError(UnknownLoc::get(&context));
        })))
      std::abort();
  }
  /// t0 = `value`, in lui and addi.
  void setT0(uint32_t value) {
    uint32_t upper = (value + 0x800) & 0xFFFFF000u;
    add("mavotest.lui", {reg(5), imm(32, upper)});
    add("mavotest.addi",
        {reg(5), reg(5), imm(12, static_cast<int32_t>(value - upper))});
  }
  /// t0 -= 1; bne t0, zero, back to `loopLength` instructions before the
  /// bne; then exit.
  void closeLoop(unsigned loopLength) {
    add("mavotest.addi", {reg(5), reg(5), imm(12, -1)});
    add("mavotest.bne", {reg(5), reg(0), imm(13, -4 * int64_t(loopLength))});
    add("mavotest.addi", {reg(17), reg(0), imm(12, 93)});
    add("mavotest.ecall", {});
  }
};

/// t0 = iterations; loop: t0 -= 1; bne t0, zero, loop; then exit.
Program buildCountedLoop(MLIRContext &context, uint32_t iterations) {
  ProgramWriter writer{context};
  writer.setT0(iterations);
  writer.closeLoop(1);
  return writer.program;
}

/// The counted loop that also loads a word below sp, adds one to it and
/// stores it back: lw t1, -4(sp); addi t1, t1, 1; sw t1, -4(sp).
Program buildMemoryLoop(MLIRContext &context, uint32_t iterations) {
  ProgramWriter writer{context};
  auto sp = writer.reg(2), t1 = writer.reg(6), slot = writer.imm(12, -4);
  writer.setT0(iterations);
  writer.add("mavotest.lw", {t1, sp, slot});
  writer.add("mavotest.addi", {t1, t1, writer.imm(12, 1)});
  writer.add("mavotest.sw", {t1, sp, slot});
  writer.closeLoop(4);
  return writer.program;
}

/// Runs `program`, of about `steps` steps, to its exit.
void runLoop(benchmark::State &state, const Program &program, uint64_t steps) {
  uint64_t total = 0;
  for (auto _ : state) {
    Machine machine(program);
    machine.setRegister(2, 0x40800000); // sp, near qemu's
    RunResult result = machine.run(steps + 8);
    if (result.reason != StopReason::Exit)
      state.SkipWithError("the loop did not exit");
    benchmark::DoNotOptimize(result);
    state.counters["steps"] = static_cast<double>(result.steps);
    total += result.steps;
  }
  state.counters["steps_per_second"] = benchmark::Counter(
      static_cast<double>(total), benchmark::Counter::kIsRate);
}

void BM_CountedLoop(benchmark::State &state) {
  MLIRContext context;
  context.loadDialect<MAVOTestDialect>();
  const uint64_t steps = 100000000;
  runLoop(state, buildCountedLoop(context, (steps - 4) / 2), steps);
}
BENCHMARK(BM_CountedLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MemoryLoop(benchmark::State &state) {
  MLIRContext context;
  context.loadDialect<MAVOTestDialect>();
  const uint64_t steps = 100000000;
  runLoop(state, buildMemoryLoop(context, steps / 5), steps);
}
BENCHMARK(BM_MemoryLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Every program `*.mlir` in `folder`, laid out at 0x10000.
std::vector<Program> loadPrograms(MLIRContext &context, StringRef folder) {
  std::vector<Program> programs;
  std::error_code error;
  for (llvm::sys::fs::directory_iterator entry(folder, error), end;
       entry != end && !error; entry.increment(error)) {
    if (!StringRef(entry->path()).ends_with(".mlir"))
      continue;
    auto buffer = llvm::MemoryBuffer::getFile(entry->path());
    if (!buffer)
      continue;
    llvm::SourceMgr sourceMgr;
    sourceMgr.AddNewSourceBuffer(std::move(*buffer), llvm::SMLoc());
    Block block;
    if (failed(parseSourceFile(sourceMgr, &block, ParserConfig(&context))))
      continue;
    program::LayoutOptions options;
    options.textAddress = 0x10000;
    auto layout = program::ProgramLayout::compute(
        &context, block, options, program::SourceValueNames(sourceMgr));
    if (failed(layout))
      continue;
    FailureOr<Program> program = Program::fromLayout(*layout);
    if (succeeded(program))
      programs.push_back(std::move(*program));
  }
  return programs;
}

/// Runs every program on a new machine, under the default compile threshold
/// or (`interpreted`) none.
void runRandomPrograms(benchmark::State &state, bool interpreted) {
  const char *folder = std::getenv("MAVOTEST_EXEC_BENCH_PROGRAMS");
  DialectRegistry registry;
  program::registerProgramDialects(registry);
  MLIRContext context(registry);
  context.loadDialect<MAVOTestDialect>();
  std::vector<Program> programs = loadPrograms(context, folder);
  if (programs.empty()) {
    state.SkipWithError("no programs");
    return;
  }
  uint64_t steps = 0;
  for (auto _ : state) {
    for (const Program &program : programs) {
      Machine machine(program);
      if (interpreted)
        machine.setCompileThreshold(std::nullopt);
      machine.setRegister(2, 0x40800000); // sp, near qemu's
      RunResult result = machine.run(1000000);
      if (result.reason != StopReason::Exit)
        state.SkipWithError("a program did not exit");
      steps += result.steps;
    }
  }
  state.counters["programs"] = static_cast<double>(programs.size());
  state.counters["steps_per_second"] = benchmark::Counter(
      static_cast<double>(steps), benchmark::Counter::kIsRate);
}
void BM_RandomPrograms(benchmark::State &state) {
  runRandomPrograms(state, /*interpreted=*/false);
}
/// The same without counting block entries towards compiling them: what
/// the counting costs programs that never get hot.
void BM_RandomProgramsInterpreted(benchmark::State &state) {
  runRandomPrograms(state, /*interpreted=*/true);
}
// Only where there are programs to run.
[[maybe_unused]] const bool randomProgramsRegistered = [] {
  if (std::getenv("MAVOTEST_EXEC_BENCH_PROGRAMS")) {
    benchmark::RegisterBenchmark("BM_RandomPrograms", BM_RandomPrograms)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RandomProgramsInterpreted",
                                 BM_RandomProgramsInterpreted)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

} // namespace
