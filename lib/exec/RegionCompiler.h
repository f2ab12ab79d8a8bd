//===- RegionCompiler.h - hot code of a machine as host code ----*- C++ -*-===//
//
// Compiles the code around a hot block of a machine into one host function
// through LLVM's ORC JIT: the block and the blocks its branches and jumps
// reach inside the program, up to a limit, with the branches between them
// as host branches. The guest registers the region uses are loaded once on
// entry and live in SSA values, so that LLVM keeps them in host registers
// through the region's loops; they are stored back on every exit.
//
// Compiled code runs only what it runs exactly as the interpreter does:
// ALU instructions, loads and stores (inside the page the memory accessed
// last inline, elsewhere through the memory's own calls), `lui`, `auipc`,
// and branches and `jal` to instructions of the program. It exits to the
// interpreter, with the machine's state as it is there, at every other
// instruction (ecall, ebreak, jalr, illegal words, branches out of the
// program), at a store into the program or beyond the memory limit, at the
// entry of a block whose steps the step limit does not leave, and where
// the region's blocks end.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_EXEC_REGIONCOMPILER_H
#define MAVOTEST_LIB_EXEC_REGIONCOMPILER_H

#include "mavotest/Exec/Machine.h"

#include <cstdint>
#include <memory>

namespace llvm::orc {
class JITDylib;
} // namespace llvm::orc

namespace vorlu::mavotest::exec::detail {

/// Compiled code: takes the steps the run has left, counts them down as it
/// runs whole blocks, and returns where the run goes on: the index of an
/// instruction, doubled, plus 1 when the interpreter is to run that
/// instruction itself before entering compiled code again (the steps of its
/// block are then back in the count).
using CompiledRegion = uint64_t (*)(uint64_t *remainingSteps);

/// What the compiled code of a machine works on, at addresses that stay
/// fixed for the machine's life.
struct RegionTarget {
  /// The machine's instructions and, past them, the halt entry.
  const PreparedInstruction *code;
  size_t codeSize;
  /// x0..x31; x0 is read as zero and never written.
  uint32_t *registers;
  Memory *memory;
  /// The memory's own accesses, which compiled code calls outside the page
  /// accessed last.
  uint32_t (*read)(Memory *memory, uint32_t address, uint32_t width);
  bool (*write)(Memory *memory, uint32_t address, uint32_t width,
                uint32_t value);
  /// Stores that overlap [programBegin, programBegin + programBytes) change
  /// instructions: the interpreter runs them.
  uint32_t programBegin;
  uint32_t programBytes;
};

/// The most blocks compiled into one region.
inline constexpr unsigned kMaxRegionBlocks = 64;

/// The process's JIT (one LLJIT, made on first use), in RegionCompiler.cpp.
struct ProcessJit;

/// The host code of one machine: a JITDylib of its own in the process's
/// JIT, removed with it, so that code compiled by it lives as long as it.
class RegionCompiler {
public:
  /// A compiler, or null when host code cannot be made in this process (the
  /// native target could not be initialised, or no JIT could be made).
  static std::unique_ptr<RegionCompiler> create();
  /// Whether `create` can succeed.
  static bool isAvailable();
  ~RegionCompiler();

  /// The code of the region entered at instruction `leader`, or null when
  /// it would run nothing itself (its first instruction being one for the
  /// interpreter) or could not be compiled.
  CompiledRegion compile(const RegionTarget &target, size_t leader);

private:
  RegionCompiler(ProcessJit &process, llvm::orc::JITDylib &library)
      : process(process), library(library) {}
  ProcessJit &process;
  llvm::orc::JITDylib &library;
};

} // namespace vorlu::mavotest::exec::detail

#endif // MAVOTEST_LIB_EXEC_REGIONCOMPILER_H
