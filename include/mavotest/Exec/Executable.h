//===- Executable.h - what a run of the RV32I model starts from -*- C++ -*-===//
//
// A program ready to be loaded into a `Machine`, as an operating system's
// loader sees an executable: the instructions, the other bytes to place in
// memory (the loadable segments of an ELF executable; the data of a laid-out
// program), its symbols and its entry point. It comes from a laid-out
// program or from an ELF executable read through LLVM's Object library;
// loading it into a machine is one call, which also gives the program its
// stack.
//
// One call also runs it to its end and returns the final state: the stop,
// the registers, what the program wrote to standard output and error.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_EXEC_EXECUTABLE_H
#define MAVOTEST_EXEC_EXECUTABLE_H

#include "mavotest/Exec/Machine.h"

#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/MemoryBufferRef.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mlir {
class Block;
} // namespace mlir

namespace vorlu::mavotest::program {
class ProgramLayout;
struct LayoutOptions;
} // namespace vorlu::mavotest::program

namespace vorlu::mavotest::exec {

/// Bytes placed in memory before a run: `bytes` at `address`, then zeros up
/// to `size` bytes (a segment's memory size, or a region without initial
/// bytes), which need no memory since unwritten bytes read zero.
struct Segment {
  uint32_t address;
  std::vector<uint8_t> bytes;
  uint32_t size;
};

/// The step limit and memory limit of `mavotest-run` when not given.
inline constexpr uint64_t kDefaultMaxSteps = 1000000;
inline constexpr uint64_t kDefaultMaxMemory = uint64_t(256) << 20;

class Executable {
public:
  explicit Executable(Program program)
      : program(std::move(program)), entry(this->program.getBaseAddress()) {}

  /// A laid-out program: its instructions, its memory regions as segments,
  /// the symbols of its placed labels, and its entry, the layout's
  /// (`ProgramLayout::getEntry`) when it has one, else the first
  /// instruction. An instruction the model cannot run is reported at its
  /// operation.
  static mlir::FailureOr<Executable>
  fromLayout(const program::ProgramLayout &layout);

  /// An ELF executable for 32-bit little-endian RISC-V: every `PT_LOAD`
  /// segment at its address, the executable ones also as the program's
  /// instructions (a word that is no instruction stops a run that reaches
  /// it), the defined symbols of its symbol table, the entry `e_entry`.
  /// The errors are one line each, naming what is wrong ("truncated ...",
  /// the wrong class or machine, overlapping segments, a segment outside the
  /// 32-bit memory).
  static llvm::Expected<Executable> fromELF(mlir::MLIRContext *context,
                                            llvm::MemoryBufferRef buffer);

  /// Whether `bytes` start with the ELF magic number.
  static bool isELF(llvm::StringRef bytes);

  const Program &getProgram() const { return program; }
  llvm::ArrayRef<Segment> getSegments() const { return segments; }
  void addSegment(Segment segment) { segments.push_back(std::move(segment)); }

  /// The address of a symbol (a placed label, an ELF symbol), if it has one.
  std::optional<uint32_t> lookupSymbol(llvm::StringRef name) const;
  void addSymbol(llvm::StringRef name, uint32_t address) {
    symbols.try_emplace(name, address);
  }

  uint32_t getEntry() const { return entry; }
  void setEntry(uint32_t address) { entry = address; }

private:
  Program program;
  std::vector<Segment> segments;
  llvm::StringMap<uint32_t> symbols;
  uint32_t entry;
};

/// How a machine is loaded and run.
struct RunOptions {
  uint64_t maxSteps = kDefaultMaxSteps;
  /// The memory that the program's bytes and its stores may take, in bytes.
  uint64_t maxMemory = kDefaultMaxMemory;
  /// Where the run starts instead of the executable's entry.
  std::optional<uint32_t> entry;
  /// Registers set after loading (sp included), in order.
  std::vector<std::pair<unsigned, uint32_t>> registers;
  /// The entries of a block before it is compiled to host code; nothing
  /// to interpret every block (`Machine::setCompileThreshold`).
  std::optional<uint32_t> compileThreshold =
      Machine::kDefaultCompileThreshold;
};

/// A machine with `executable` loaded: its segments and instructions in
/// memory, the pc at its entry (or `options.entry`), sp at `kStackTop`, the
/// registers of `options` set, the memory limit of `options` in force. Fails
/// when the bytes to load exceed the memory limit.
llvm::Expected<std::unique_ptr<Machine>>
loadMachine(const Executable &executable, const RunOptions &options = {});

/// The same for a laid-out program; what the model cannot run in it is
/// reported at its operation, and the error then only says that it failed.
llvm::Expected<std::unique_ptr<Machine>>
loadMachine(const program::ProgramLayout &layout,
            const RunOptions &options = {});

/// The same for an ELF executable, read by `Executable::fromELF`.
llvm::Expected<std::unique_ptr<Machine>>
loadMachine(mlir::MLIRContext *context, llvm::MemoryBufferRef elf,
            const RunOptions &options = {});

/// How a run ended and what it left behind.
struct FinalState {
  RunResult result;
  std::array<uint32_t, kNumRegisters> registers;
  /// What the program wrote to file descriptors 1 and 2.
  std::string standardOutput;
  std::string standardError;
  /// The status a process running the program would end with; see
  /// `getProcessExitStatus`.
  int exitStatus;
};

/// Loads `executable` and runs it to its end under `options`; an observer,
/// when given, sees every step.
llvm::Expected<FinalState>
runExecutable(const Executable &executable, const RunOptions &options = {},
              llvm::function_ref<void(const StepEvent &)> observer = {});

/// Runs the program of `layout`; what the model cannot run is reported at
/// its operation.
mlir::FailureOr<FinalState> runProgram(const program::ProgramLayout &layout,
                                       const RunOptions &options = {});

/// Lays out `program` (the body of a module, say) and runs it; layout errors
/// are reported at their operations.
mlir::FailureOr<FinalState>
runProgram(mlir::MLIRContext *context, mlir::Block &program,
           const program::LayoutOptions &layoutOptions,
           const RunOptions &options = {});

/// The exit status of a run as `mavotest-run` ends with it: the low byte of
/// the status an exiting program gives (as the kernel reports `exit`), and
/// for every other way a run ends a status of its own, the one a shell
/// shows for qemu-riscv32 where qemu ends the same way by a signal:
///
///   breakpoint 133 (SIGTRAP)          illegal instruction 132 (SIGILL)
///   fetch outside the program 139 (SIGSEGV)
///   misaligned jump target 135 (SIGBUS)
///   unsupported environment call 159 (SIGSYS)
///   step limit 124 (as timeout(1))    memory limit 137 (SIGKILL)
///
/// A tool error (a bad option, an input that cannot be read or run) is 1.
int getProcessExitStatus(const RunResult &result);
inline constexpr int kToolErrorStatus = 1;

} // namespace vorlu::mavotest::exec

#endif // MAVOTEST_EXEC_EXECUTABLE_H
