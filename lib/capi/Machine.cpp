//===- Machine.cpp - C API of the executable model ------------------------===//
//
// The C API runs programs through the model's own loading and running
// calls: a program is laid out, made an executable (instructions, symbols,
// entry) and loaded as mavotest-run loads it, with its stack; the one-call
// run returns the model's final state. A machine keeps the executable for
// its symbols and what the program writes, for the signature and the output.
//
//===----------------------------------------------------------------------===//

#include "mavotest-c/Program.h"

#include "Placement.h"

#include "mavotest/Exec/Executable.h"
#include "mavotest/Exec/Machine.h"
#include "mavotest/Exec/Report.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/ProgramBuilder.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/BuiltinOps.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using namespace mlir;
using namespace vorlu;
using namespace vorlu::mavotest;

namespace {
/// A loaded machine with the executable it was loaded from and what the
/// program has written to its two output descriptors.
struct LoadedMachine {
  // The body runs after all members are built, so the streams exist when their addresses go to the
  // machine. These addresses point into this object, which must therefore not move: load() makes
  // it on the heap and passes on only the pointer.
  LoadedMachine(exec::Executable executable,
                std::unique_ptr<exec::Machine> machine, Location location)
      : executable(std::move(executable)), machine(std::move(machine)),
        location(location) {
    this->machine->setOutputStream(1, &standardOutput);
    this->machine->setOutputStream(2, &standardError);
  }

  exec::Executable executable;
  std::unique_ptr<exec::Machine> machine;
  /// Where errors about the program are reported: its module.
  Location location;
  // The texts come before the streams that refer to them, since members are built in this order
  // and destroyed in the reverse one.
  std::string standardOutputText, standardErrorText;
  // Unbuffered: the texts are complete whenever the run returns.
  llvm::raw_string_ostream standardOutput{standardOutputText};
  llvm::raw_string_ostream standardError{standardErrorText};
};
} // namespace

static LoadedMachine *unwrap(MavotestMachine machine) {
  return static_cast<LoadedMachine *>(machine.ptr);
}

std::optional<program::LayoutOptions>
capi::getLayoutOptions(ModuleOp module, uint64_t textAddress) {
  program::LayoutOptions options;
  options.textAddress = textAddress;
  // The caller's address goes in first, so that a placement carried by the module can replace it.
  // The check comes after, on the address that will be used: 4096 passes, 4098 is rejected as no
  // multiple of 4, and 4294967296 as wider than 32 bits.
  options = program::ProgramBuilder::applyPlacement(std::move(options), module);
  if (!options.hasValidTextAddress()) {
    module.emitError() << "the text address " << options.textAddress
                       << " is not a 32-bit multiple of 4";
    return std::nullopt;
  }
  return options;
}

/// The machine loaded with `module`'s program, or null after reporting why.
static std::unique_ptr<LoadedMachine> load(ModuleOp module,
                                           uint64_t textAddress) {
  std::optional<program::LayoutOptions> options =
      capi::getLayoutOptions(module, textAddress);
  if (!options)
    return nullptr;
  // A program built in memory has no source text to name its values from.
  llvm::SourceMgr noSource;
  program::SourceValueNames names(noSource);
  FailureOr<program::ProgramLayout> layout = program::ProgramLayout::compute(
      module.getContext(), *module.getBody(), *options, names);
  if (failed(layout))
    return nullptr;
  FailureOr<exec::Executable> executable =
      exec::Executable::fromLayout(*layout);
  if (failed(executable))
    return nullptr;
  llvm::Expected<std::unique_ptr<exec::Machine>> machine =
      exec::loadMachine(*executable);
  // An llvm::Expected must have its error taken, or its destructor aborts in builds with checks
  // on; takeError hands the error over and toString consumes it.
  if (!machine) {
    module.emitError() << llvm::toString(machine.takeError());
    return nullptr;
  }
  return std::make_unique<LoadedMachine>(std::move(*executable),
                                         std::move(*machine), module.getLoc());
}

// The caller owns the result and ends it with mavotestMachineDestroy. After a failed load the
// handle's pointer is null, to be tested before any call that uses the machine.
MavotestMachine mavotestMachineCreate(MlirModule module, uint64_t textAddress) {
  return {load(unwrap(module), textAddress).release()};
}

// The null handle of a failed creation is accepted too, since deleting null does nothing.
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
    {exec::StopReason::MemoryLimit, MavotestStopMemoryLimit},
};

// Searches the table, which needs a row for every reason the model can stop for: one without a row
// would run into the unreachable below.
static MavotestStopReason wrap(exec::StopReason reason) {
  for (auto [model, c] : kStopReasons)
    if (model == reason)
      return c;
  llvm_unreachable("every stop reason has a C name");
}

// This reason comes from the caller and can hold a number that no row has, so a miss is a value to
// handle here.
static std::optional<exec::StopReason> unwrap(MavotestStopReason reason) {
  for (auto [model, c] : kStopReasons)
    if (c == reason)
      return model;
  return std::nullopt;
}

static MavotestRunResult wrap(const exec::RunResult &result) {
  return {wrap(result.reason), result.steps, result.pc, result.target,
          result.exitStatus};
}

MavotestRunResult mavotestMachineRun(MavotestMachine machine,
                                     uint64_t maxSteps) {
  return wrap(unwrap(machine)->machine->run(maxSteps));
}

MlirStringRef mavotestStopReasonGetName(MavotestStopReason reason) {
  std::optional<exec::StopReason> known = unwrap(reason);
  return wrap(known ? exec::stringifyStopReason(*known) : StringRef("unknown"));
}

int mavotestRunResultGetProcessExitStatus(MavotestRunResult result) {
  std::optional<exec::StopReason> reason = unwrap(result.reason);
  // A reason outside the table cannot be turned back into the model's, so the result maps to the
  // status of a tool error and not to one of the program.
  if (!reason)
    return exec::kToolErrorStatus;
  exec::RunResult model{*reason, result.steps, result.pc, result.target,
                        result.exitStatus};
  return exec::getProcessExitStatus(model);
}

// No machine handle is involved: layout and run happen within this call. The state is filled in
// only after the run has succeeded; on failure it keeps what the caller had there.
MlirLogicalResult mavotestProgramRun(MlirModule module, uint64_t textAddress,
                                     uint64_t maxSteps,
                                     MavotestFinalState *state) {
  ModuleOp op = unwrap(module);
  std::optional<program::LayoutOptions> layoutOptions =
      capi::getLayoutOptions(op, textAddress);
  if (!layoutOptions)
    return mlirLogicalResultFailure();
  exec::RunOptions options;
  options.maxSteps = maxSteps;
  FailureOr<exec::FinalState> final = exec::runProgram(
      op.getContext(), *op.getBody(), *layoutOptions, options);
  if (failed(final))
    return mlirLogicalResultFailure();
  state->reason = wrap(final->result.reason);
  state->steps = final->result.steps;
  state->pc = final->result.pc;
  state->target = final->result.target;
  // The array in the caller's struct must have room for all of the model's registers, as the copy
  // is bounded by the source alone.
  std::copy(final->registers.begin(), final->registers.end(),
            state->registers);
  state->exitStatus = final->exitStatus;
  return mlirLogicalResultSuccess();
}

void mavotestMachineSetMemoryLimit(MavotestMachine machine, uint64_t bytes) {
  unwrap(machine)->machine->setMemoryLimit(bytes);
}

void mavotestMachineSetCompileThreshold(MavotestMachine machine,
                                        int64_t entries) {
  // A negative count is passed on as no threshold at all. Others are cut to 32 bits before the
  // cast: 5000000000 becomes 4294967295, where the bare cast would wrap it to 705032704.
  unwrap(machine)->machine->setCompileThreshold(
      entries < 0 ? std::nullopt
                  : std::optional<uint32_t>(static_cast<uint32_t>(
                        std::min<int64_t>(entries, UINT32_MAX))));
}

uint64_t mavotestMachineGetCompiledRegionCount(MavotestMachine machine) {
  return unwrap(machine)->machine->getCompiledRegionCount();
}

// Returns a view of the text collected so far, not a copy: further output can move the string's
// storage, so copy it before the machine runs again or is destroyed.
MlirStringRef mavotestMachineGetOutput(MavotestMachine machine,
                                       int fileDescriptor) {
  LoadedMachine *loaded = unwrap(machine);
  switch (fileDescriptor) {
  case 1:
    return wrap(StringRef(loaded->standardOutputText));
  case 2:
    return wrap(StringRef(loaded->standardErrorText));
  default:
    return wrap(StringRef());
  }
}

// An index past the last register reads as 0, which a caller cannot tell from a register that
// holds 0.
uint32_t mavotestMachineGetRegister(MavotestMachine machine, unsigned index) {
  return index < exec::kNumRegisters
             ? unwrap(machine)->machine->getRegister(index)
             : 0;
}

void mavotestMachineSetRegister(MavotestMachine machine, unsigned index,
                                uint32_t value) {
  if (index < exec::kNumRegisters)
    unwrap(machine)->machine->setRegister(index, value);
}

uint32_t mavotestMachineGetPc(MavotestMachine machine) {
  return unwrap(machine)->machine->getPc();
}

void mavotestMachineSetPc(MavotestMachine machine, uint32_t pc) {
  unwrap(machine)->machine->setPc(pc);
}

bool mavotestMachineLookupSymbol(MavotestMachine machine, MlirStringRef name,
                                 uint32_t *address) {
  // The address is written only when the symbol exists; otherwise the caller's variable keeps its
  // value and the returned false is the only sign.
  std::optional<uint32_t> found =
      unwrap(machine)->executable.lookupSymbol(unwrap(name));
  if (found)
    *address = *found;
  return found.has_value();
}

uint32_t mavotestMachineReadMemory(MavotestMachine machine, uint32_t address,
                                   unsigned width) {
  // Reads are of one, two or four bytes; width 3, for example, gives 0 without touching memory.
  if (width != 1 && width != 2 && width != 4)
    return 0;
  return unwrap(machine)->machine->getMemory().read(address, width);
}

// The buffer has to hold size bytes, and size must not be negative, as the cast would turn -1 into
// the largest length there is.
void mavotestMachineReadBytes(MavotestMachine machine, uint32_t address,
                              uint8_t *buffer, intptr_t size) {
  unwrap(machine)->machine->getMemory().readBytes(
      address, llvm::MutableArrayRef(buffer, static_cast<size_t>(size)));
}

void mavotestMachineWriteMemory(MavotestMachine machine, uint32_t address,
                                const uint8_t *bytes, intptr_t size) {
  unwrap(machine)->machine->writeMemory(
      address, llvm::ArrayRef(bytes, static_cast<size_t>(size)));
}

MlirLogicalResult mavotestMachineWriteSignature(MavotestMachine machine,
                                                MlirStringCallback callback,
                                                void *userData) {
  LoadedMachine *loaded = unwrap(machine);
  std::optional<uint32_t> begin =
      loaded->executable.lookupSymbol("begin_signature");
  std::optional<uint32_t> end = loaded->executable.lookupSymbol("end_signature");
  // Equal labels are accepted and make an empty range: begin 8192 with end 8192 passes, begin 8196
  // with end 8192 does not.
  if (!begin || !end || *begin > *end) {
    emitError(loaded->location)
        << "the signature needs the labels begin_signature and "
           "end_signature, the first not after the second";
    return mlirLogicalResultFailure();
  }
  std::string text;
  llvm::raw_string_ostream os(text);
  exec::writeSignature(os, loaded->machine->getMemory(), *begin, *end);
  // The text is a local string that dies on return, so the callback has to copy what it wants to
  // keep.
  callback(mlirStringRefCreate(text.data(), text.size()), userData);
  return mlirLogicalResultSuccess();
}
