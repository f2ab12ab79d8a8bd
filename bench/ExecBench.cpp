//===- ExecBench.cpp - steps per second of the executable model -----------===//
//
// A counted loop (addi, bne) run on the model for 10^8 steps, the figure
// bench/RESULTS.md sets beside qemu-riscv32 on the same program.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVOTypes.h"
#include "mavotest/Exec/Machine.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"

#include <benchmark/benchmark.h>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

namespace {

/// t0 = iterations; loop: t0 -= 1; bne t0, zero, loop; then exit.
Program buildCountedLoop(MLIRContext &context, uint32_t iterations) {
  auto reg = [&](unsigned index) -> Attribute {
    return IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
  };
  auto imm = [&](unsigned width, int64_t value) -> Attribute {
    return vorlu::mavo::ImmediateAttr::get(
        &context, APInt(width, static_cast<uint64_t>(value), value < 0,
                        /*implicitTrunc=*/true));
  };
  Program program(0x10000);
  auto add = [&](StringRef name, std::vector<Attribute> operands) {
    auto op = RegisteredOperationName::lookup(name, &context);
    if (failed(program.append(*op, operands, [&] {
          return emitError(UnknownLoc::get(&context));
        })))
      std::abort();
  };
  uint32_t upper = (iterations + 0x800) & 0xFFFFF000u;
  int32_t lower = static_cast<int32_t>(iterations - upper);
  add("mavotest.lui", {reg(5), imm(32, upper)});
  add("mavotest.addi", {reg(5), reg(5), imm(12, lower)});
  add("mavotest.addi", {reg(5), reg(5), imm(12, -1)});
  add("mavotest.bne", {reg(5), reg(0), imm(13, -4)});
  add("mavotest.addi", {reg(17), reg(0), imm(12, 93)});
  add("mavotest.ecall", {});
  return program;
}

void BM_CountedLoop(benchmark::State &state) {
  MLIRContext context;
  context.loadDialect<MAVOTestDialect>();
  const uint64_t steps = 100000000;
  Program program = buildCountedLoop(context, (steps - 4) / 2);
  for (auto _ : state) {
    Machine machine(program);
    RunResult result = machine.run(steps + 1);
    if (result.reason != StopReason::Exit)
      state.SkipWithError("the loop did not exit");
    benchmark::DoNotOptimize(result);
    state.counters["steps"] = static_cast<double>(result.steps);
  }
  state.counters["steps_per_second"] = benchmark::Counter(
      static_cast<double>(steps) * state.iterations(),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CountedLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
