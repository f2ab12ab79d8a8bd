//===- InMemoryPathBench.cpp - build, verify and emit a whole program -----===//
//
// The path a test-generation framework takes without any text in between: it
// builds N instruction operations with their constants through the C++ API
// (each instruction's registered operation, with `mavo.constant` operands), verifies the module, and
// emits both texts of every instruction through the static emitters, one
// line each, into two buffered in-memory streams.
//
// The program is random but fixed by its seed: every registered instruction
// that has a machine word with equal chance, random registers, random immediates of each operand's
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
#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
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

/// Every registered instruction with a machine word (all but
/// load-address), in the registry's order, with its operand kinds.
struct Row {
  RegisteredOperationName name;
  ArrayRef<OperandKind> kinds;
};

std::vector<Row> getRows(MLIRContext &context) {
  std::vector<Row> rows;
  for (RegisteredOperationName name : context.getRegisteredOperations()) {
    const auto *facts = name.getInterface<MachineInstructionOpInterface>();
    if (facts && facts->hasMachineWord())
      rows.push_back({name, facts->getOperandKinds()});
  }
  return rows;
}

/// The width of the row's immediate or target operand; 0 when it has none.
unsigned getImmediateWidth(const Row &row) {
  for (OperandKind kind : row.kinds)
    if (!kind.isRegister())
      return kind.immediateWidth;
  return 0;
}

/// One drawn instruction: which row of the table, its register numbers and
/// its immediate (used only by rows that have one).
struct DrawnInstruction {
  unsigned row;
  std::array<uint8_t, 3> registers;
  int64_t immediate;
};

std::vector<DrawnInstruction> drawProgram(ArrayRef<Row> rows, size_t count) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<unsigned> row(0, rows.size() - 1);
  std::uniform_int_distribution<unsigned> reg(0, kNumRegisters - 1);
  std::vector<DrawnInstruction> program(count);
  for (DrawnInstruction &drawn : program) {
    drawn.row = row(rng);
    for (uint8_t &r : drawn.registers)
      r = reg(rng);
    drawn.immediate = 0;
    if (unsigned width = getImmediateWidth(rows[drawn.row])) {
      // Any value of the width, read as signed; branch and jump offsets
      // (the widths no other operand has) are even.
      std::uniform_int_distribution<int64_t> value(
          -(int64_t(1) << (width - 1)), (int64_t(1) << (width - 1)) - 1);
      drawn.immediate = value(rng);
      if (width == 13 || width == 21)
        drawn.immediate &= ~int64_t(1);
    }
  }
  return program;
}

/// Builds every drawn instruction through its registered operation, with
/// `mavo.constant` operands: the registers made once, each immediate anew.
OwningOpRef<ModuleOp> buildProgram(MLIRContext &context, ArrayRef<Row> rows,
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
  SmallVector<Value, 3> operands;
  for (const DrawnInstruction &drawn : program) {
    const Row &row = rows[drawn.row];
    operands.clear();
    unsigned nextRegister = 0;
    for (OperandKind kind : row.kinds) {
      if (kind.isRegister()) {
        operands.push_back(registers[drawn.registers[nextRegister++]]);
        continue;
      }
      auto value = ImmediateAttr::get(
          &context, llvm::APInt(kind.immediateWidth, drawn.immediate,
                                /*isSigned=*/true));
      operands.push_back(ConstantOp::create(builder, loc, value));
    }
    OperationState state(loc, row.name);
    state.addOperands(operands);
    builder.create(state);
  }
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
  std::vector<Row> rows = getRows(context);
  std::vector<DrawnInstruction> program = drawProgram(rows, count);

  std::string binaryText, assemblyText;
  for (auto _ : state) {
    binaryText.clear();
    assemblyText.clear();
    OwningOpRef<ModuleOp> module = buildProgram(context, rows, program);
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
