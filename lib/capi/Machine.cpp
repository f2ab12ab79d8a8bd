//===- Machine.cpp - C API of the executable model ------------------------===//
//
// The one place where the C API turns a program into a running hart: it lays
// the program out, builds the model's program from the layout and loads it
// into a machine.
//
//===----------------------------------------------------------------------===//

#include "mavotest-c/Program.h"

#include "mavotest/Exec/Machine.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/BuiltinOps.h"
#include "llvm/Support/SourceMgr.h"

#include <memory>
#include <optional>
#include <utility>

using namespace mlir;
using namespace vorlu;
using namespace vorlu::mavotest;

static exec::Machine *unwrap(MavotestMachine machine) {
  return static_cast<exec::Machine *>(machine.ptr);
}

/// The machine loaded with `module`'s program, or null after reporting why.
static std::unique_ptr<exec::Machine> loadMachine(ModuleOp module,
                                                  uint64_t textAddress) {
  if (!program::LayoutOptions::isValidTextAddress(textAddress)) {
    module.emitError() << "the text address " << textAddress
                       << " is not a 32-bit multiple of 4";
    return nullptr;
  }
  program::LayoutOptions options;
  options.textAddress = textAddress;
  llvm::SourceMgr noSource;
  program::SourceValueNames names(noSource);
  FailureOr<program::ProgramLayout> layout = program::ProgramLayout::compute(
      module.getContext(), *module.getBody(), options, names);
  if (failed(layout))
    return nullptr;
  FailureOr<exec::Program> program = exec::Program::fromLayout(*layout);
  if (failed(program))
    return nullptr;
  return std::make_unique<exec::Machine>(*program);
}

MavotestMachine mavotestMachineCreate(MlirModule module, uint64_t textAddress) {
  return {loadMachine(unwrap(module), textAddress).release()};
}

void mavotestMachineDestroy(MavotestMachine machine) { delete unwrap(machine); }

/// Each stop reason of the model and its C name.
static constexpr std::pair<exec::StopReason, MavotestStopReason> kStopReasons[] = {
    {exec::StopReason::Exit, MavotestStopExit},
    {exec::StopReason::Breakpoint, MavotestStopBreakpoint},
    {exec::StopReason::UnsupportedCall, MavotestStopUnsupportedCall},
    {exec::StopReason::MisalignedJump, MavotestStopMisalignedJump},
    {exec::StopReason::FetchOutsideProgram, MavotestStopFetchOutsideProgram},
    {exec::StopReason::IllegalInstruction, MavotestStopIllegalInstruction},
    {exec::StopReason::StepLimit, MavotestStopStepLimit},
};

static MavotestStopReason wrap(exec::StopReason reason) {
  for (auto [model, c] : kStopReasons)
    if (model == reason)
      return c;
  llvm_unreachable("every stop reason has a C name");
}

static std::optional<exec::StopReason> unwrap(MavotestStopReason reason) {
  for (auto [model, c] : kStopReasons)
    if (c == reason)
      return model;
  return std::nullopt;
}

MavotestRunResult mavotestMachineRun(MavotestMachine machine,
                                     uint64_t maxSteps) {
  exec::RunResult result = unwrap(machine)->run(maxSteps);
  return {wrap(result.reason), result.steps, result.pc, result.target,
          result.exitStatus};
}

MlirStringRef mavotestStopReasonGetName(MavotestStopReason reason) {
  std::optional<exec::StopReason> known = unwrap(reason);
  return wrap(known ? exec::stringifyStopReason(*known) : StringRef("unknown"));
}

uint32_t mavotestMachineGetRegister(MavotestMachine machine, unsigned index) {
  return index < exec::kNumRegisters ? unwrap(machine)->getRegister(index) : 0;
}

void mavotestMachineSetRegister(MavotestMachine machine, unsigned index,
                                uint32_t value) {
  if (index < exec::kNumRegisters)
    unwrap(machine)->setRegister(index, value);
}

uint32_t mavotestMachineGetPc(MavotestMachine machine) {
  return unwrap(machine)->getPc();
}

void mavotestMachineSetPc(MavotestMachine machine, uint32_t pc) {
  unwrap(machine)->setPc(pc);
}

uint32_t mavotestMachineReadMemory(MavotestMachine machine, uint32_t address,
                                   unsigned width) {
  if (width != 1 && width != 2 && width != 4)
    return 0;
  return unwrap(machine)->getMemory().read(address, width);
}

void mavotestMachineWriteMemory(MavotestMachine machine, uint32_t address,
                                const uint8_t *bytes, intptr_t size) {
  unwrap(machine)->writeMemory(address,
                               llvm::ArrayRef(bytes, static_cast<size_t>(size)));
}
