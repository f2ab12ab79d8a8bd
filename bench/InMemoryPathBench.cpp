//===- InMemoryPathBench.cpp - build, verify and emit a whole program -----===//
//
// The path a test-generation framework takes without any text in between: it
// builds N instruction operations with their constants through the C++ API
// (`Op::create` with `mavo.constant` operands), verifies the module, and
// emits both texts of every instruction through the static emitters, one
// line each, into two buffered in-memory streams.
//
// The program is random but fixed by its seed: every encodable instruction
// with equal chance, random registers, random immediates of each operand's
// width. Drawing it is not timed; tearing the module down is not timed
// either. The figures are medians of five repetitions. The counter
// time_per_instruction (in seconds, which the console scales) is the time of
// one iteration over N, so that sizes compare directly.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OwningOpRef.h"
#include "mlir/IR/Verifier.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ConstantOp;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;

namespace {

constexpr unsigned kNumRegisters = 32;

/// One drawn instruction: which row of the table, its register numbers and
/// its immediate (used only by rows that have one).
struct DrawnInstruction {
  unsigned row;
  std::array<uint8_t, 3> registers;
  int64_t immediate;
};

/// What the builder of a row gets: the register constants and a way to make
/// the immediate constant of the instruction.
struct BuildContext {
  OpBuilder &builder;
  Location loc;
  ArrayRef<Value> registers;
  const DrawnInstruction &drawn;

  Value reg(unsigned position) const {
    return registers[drawn.registers[position]];
  }
  Value immediate(unsigned width) const {
    auto value = ImmediateAttr::get(
        builder.getContext(),
        llvm::APInt(width, drawn.immediate, /*isSigned=*/true));
    return ConstantOp::create(builder, loc, value);
  }
};

using BuildFn = void (*)(const BuildContext &);

// The operand shapes of the instructions, one builder each.
template <typename Op> void threeRegisters(const BuildContext &c) {
  Op::create(c.builder, c.loc, c.reg(0), c.reg(1), c.reg(2));
}
template <typename Op, unsigned Width>
void twoRegistersAndImmediate(const BuildContext &c) {
  Op::create(c.builder, c.loc, c.reg(0), c.reg(1), c.immediate(Width));
}
template <typename Op, unsigned Width>
void registerAndImmediate(const BuildContext &c) {
  Op::create(c.builder, c.loc, c.reg(0), c.immediate(Width));
}
template <typename Op> void noOperands(const BuildContext &c) {
  Op::create(c.builder, c.loc);
}

struct Row {
  BuildFn build;
  unsigned immediateWidth; // 0: no immediate
};

// Every encodable instruction; load-address has no machine word.
const Row kRows[] = {
    {threeRegisters<ADD>, 0},
    {threeRegisters<SUB>, 0},
    {threeRegisters<SLL>, 0},
    {threeRegisters<SLT>, 0},
    {threeRegisters<SLTU>, 0},
    {threeRegisters<XOR>, 0},
    {threeRegisters<SRL>, 0},
    {threeRegisters<SRA>, 0},
    {threeRegisters<OR>, 0},
    {threeRegisters<AND>, 0},
    {twoRegistersAndImmediate<ADDI, 12>, 12},
    {twoRegistersAndImmediate<SLTI, 12>, 12},
    {twoRegistersAndImmediate<SLTIU, 12>, 12},
    {twoRegistersAndImmediate<XORI, 12>, 12},
    {twoRegistersAndImmediate<ORI, 12>, 12},
    {twoRegistersAndImmediate<ANDI, 12>, 12},
    {twoRegistersAndImmediate<SLLI, 5>, 5},
    {twoRegistersAndImmediate<SRLI, 5>, 5},
    {twoRegistersAndImmediate<SRAI, 5>, 5},
    {twoRegistersAndImmediate<LBOp, 12>, 12},
    {twoRegistersAndImmediate<LHOp, 12>, 12},
    {twoRegistersAndImmediate<LWOp, 12>, 12},
    {twoRegistersAndImmediate<LBUOp, 12>, 12},
    {twoRegistersAndImmediate<LHUOp, 12>, 12},
    {twoRegistersAndImmediate<JALROp, 12>, 12},
    {twoRegistersAndImmediate<SB, 12>, 12},
    {twoRegistersAndImmediate<SH, 12>, 12},
    {twoRegistersAndImmediate<SW, 12>, 12},
    {twoRegistersAndImmediate<BEQ, 13>, 13},
    {twoRegistersAndImmediate<BNE, 13>, 13},
    {twoRegistersAndImmediate<BLT, 13>, 13},
    {twoRegistersAndImmediate<BGE, 13>, 13},
    {twoRegistersAndImmediate<BLTU, 13>, 13},
    {twoRegistersAndImmediate<BGEU, 13>, 13},
    {registerAndImmediate<LUI, 32>, 32},
    {registerAndImmediate<AUIPC, 32>, 32},
    {registerAndImmediate<JAL, 21>, 21},
    {noOperands<ECALLOp>, 0},
    {noOperands<EBREAKOp>, 0},
};

std::vector<DrawnInstruction> drawProgram(size_t count) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<unsigned> row(0, std::size(kRows) - 1);
  std::uniform_int_distribution<unsigned> reg(0, kNumRegisters - 1);
  std::vector<DrawnInstruction> program(count);
  for (DrawnInstruction &drawn : program) {
    drawn.row = row(rng);
    for (uint8_t &r : drawn.registers)
      r = reg(rng);
    drawn.immediate = 0;
    if (unsigned width = kRows[drawn.row].immediateWidth) {
      // Any value of the width, read as signed; branch and jump offsets are
      // even.
      std::uniform_int_distribution<int64_t> value(
          -(int64_t(1) << (width - 1)), (int64_t(1) << (width - 1)) - 1);
      drawn.immediate = value(rng);
      if (width == 13 || width == 21)
        drawn.immediate &= ~int64_t(1);
    }
  }
  return program;
}

OwningOpRef<ModuleOp> buildProgram(MLIRContext &context,
                                   ArrayRef<DrawnInstruction> program) {
  Location loc = UnknownLoc::get(&context);
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  OpBuilder builder = OpBuilder::atBlockEnd(module->getBody());
  SmallVector<Value, kNumRegisters> registers;
  for (unsigned index = 0; index < kNumRegisters; ++index)
    registers.push_back(ConstantOp::create(
        builder, loc,
        cast<TypedAttr>(IntegerRegisterType::getRegisterAttrForClassIndex(
            &context, index))));
  for (const DrawnInstruction &drawn : program)
    kRows[drawn.row].build({builder, loc, registers, drawn});
  return module;
}

/// Writes both texts of every instruction, one line each; the operand
/// attributes come from the constants that define the operands.
void emitProgram(ModuleOp module, llvm::raw_ostream &binary,
                 llvm::raw_ostream &assembly) {
  SmallVector<Attribute, 3> attrs;
  for (Operation &op : *module.getBody()) {
    auto instruction = dyn_cast<InstructionOpInterface>(&op);
    if (!instruction)
      continue;
    attrs.clear();
    for (Value operand : op.getOperands())
      attrs.push_back(cast<ConstantOp>(operand.getDefiningOp()).getValue());
    instruction.printInstructionBinary(binary, attrs);
    binary << '\n';
    instruction.printInstructionAssembly(assembly, attrs);
    assembly << '\n';
  }
}

void BM_InMemoryPath(benchmark::State &state) {
  size_t count = state.range(0);
  MLIRContext context;
  context.loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
  std::vector<DrawnInstruction> program = drawProgram(count);

  std::string binaryText, assemblyText;
  for (auto _ : state) {
    binaryText.clear();
    assemblyText.clear();
    OwningOpRef<ModuleOp> module = buildProgram(context, program);
    if (failed(verify(*module))) {
      state.SkipWithError("the built program does not verify");
      return;
    }
    {
      llvm::raw_string_ostream binary(binaryText), assembly(assemblyText);
      binary.SetBuffered();
      assembly.SetBuffered();
      emitProgram(*module, binary, assembly);
      binary.flush();
      assembly.flush();
    }
    benchmark::DoNotOptimize(binaryText.data());
    benchmark::DoNotOptimize(assemblyText.data());
    benchmark::ClobberMemory();
    state.PauseTiming();
    module = nullptr;
    state.ResumeTiming();
  }
  state.counters["time_per_instruction"] = benchmark::Counter(
      double(count), benchmark::Counter::kIsIterationInvariantRate |
                         benchmark::Counter::kInvert);
}

} // namespace

// One build per repetition, each in a fresh context: building again into a
// heap the previous module was just torn down from measures the allocator's
// free lists more than the path (it made 10^5 twice as slow per instruction
// as 10^4 and 10^6).
BENCHMARK(BM_InMemoryPath)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
