//===- Report.h - how runs of the RV32I model are written -------*- C++ -*-===//
//
// The text forms of a run that `mavotest-run` writes and that any other
// caller of the model can write the same way: a trace line per step (in our
// own form, or in the form of the Spike simulator's commit log so that the
// two diff), the report at the end (stop, steps, pc, registers as
// `x10/a0 0000002a` lines), and a signature (memory as 8-digit hexadecimal
// words, one a line, as RISC-V architecture tests compare them).
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_EXEC_REPORT_H
#define MAVOTEST_EXEC_REPORT_H

#include "mavotest/Exec/Machine.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/raw_ostream.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace vorlu::mavotest::exec {

/// "x10/a0": the number and the ABI name, as qemu names registers.
std::string getRegisterName(mlir::MLIRContext *context, unsigned index);

/// The stop reason with its detail: "exit (status 42)", "unsupported
/// environment call (a7 = 64)", "misaligned jump target (106)".
std::string describeStop(const RunResult &result, const Machine &machine);

/// "stop: ...", "steps: N", "pc: 00010038", then "x<N>/<name> <value>" for
/// each register.
void writeRunReport(llvm::raw_ostream &os, mlir::MLIRContext *context,
                    const RunResult &result, const Machine &machine);

/// The words of memory from `begin` up to `end`, as 8 lower-case hex digits a
/// line (a last partial word zero-padded).
void writeSignature(llvm::raw_ostream &os, const Memory &memory, uint32_t begin,
                    uint32_t end);

enum class TraceFormat {
  /// "00010000 00000513  addi a0, zero, 0   x10/a0 = 00000000": address,
  /// word, standard assembly text, the register or memory written.
  Listing,
  /// The Spike simulator's commit log: "core   0: 3 0x00010000 (0x00000513)
  /// x10 0x00000000", with " mem 0x<address>" for a load and
  /// " mem 0x<address> 0x<value>" for a store.
  Spike,
};

/// Writes one line per step of a machine's run, streamed as the run goes.
/// The word shown is the one executed, which a store into the program may
/// have changed since loading.
class TraceWriter {
public:
  TraceWriter(llvm::raw_ostream &os, const Machine &machine,
              mlir::MLIRContext *context, TraceFormat format);

  /// Texts of the program's instructions as loaded (from a layout, with
  /// label names), used while an instruction's word is the one the machine
  /// holds now; other words are written from their decoded operands.
  void setLoadedTexts(std::vector<std::string> texts);

  void writeStep(const StepEvent &event);

private:
  const std::string &getText(size_t index, uint32_t word);

  llvm::raw_ostream &os;
  const Machine &machine;
  TraceFormat format;
  std::array<std::string, kNumRegisters> registerNames;
  std::vector<std::string> loadedTexts;
  std::vector<uint32_t> loadedWords;
  /// The texts written so far by instruction index, each with the word it
  /// was made from; only instructions that ran have one.
  llvm::DenseMap<size_t, std::pair<uint32_t, std::string>> texts;
};

} // namespace vorlu::mavotest::exec

#endif // MAVOTEST_EXEC_REPORT_H
