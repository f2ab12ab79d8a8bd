//===- Emission.h - a whole test program as text, words or an object -*- C++ -*-===//
//
// Turns a parsed program, a block of instruction operations with the host
// constants that give their operands, into the test program itself. Each
// instruction is written by its operation class's own static emitter; this
// layer collects the operands' constant values, reports the instructions
// that cannot be emitted, and writes nothing unless every one could be.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_EMISSION_H
#define MAVOTEST_PROGRAM_EMISSION_H

#include "mlir/Support/LLVM.h"

#include <cstdint>
#include <memory>

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class Block;
class DialectRegistry;
class MLIRContext;
} // namespace mlir

namespace vorlu::mavotest::program {

class SourceValueNames;

/// What a program is emitted as.
enum class OutputFormat {
  /// One line of assembly text per instruction.
  Assembly,
  /// One line per instruction: its machine word in hexadecimal.
  Binary,
};

/// How a program is emitted.
struct EmissionOptions {
  OutputFormat format = OutputFormat::Assembly;
};

/// Adds the dialects a program may contain to `registry`: the host and
/// mavotest dialects and the builtin ones a program is wrapped in
/// (func, arith).
void registerProgramDialects(mlir::DialectRegistry &registry);

/// Emits every instruction nested in `program`, in program order, into
/// `output`. Reports every instruction that cannot be emitted, not only the
/// first, naming operands through `names`; on failure nothing is written.
mlir::LogicalResult emitProgram(mlir::Block &program,
                                const EmissionOptions &options,
                                const SourceValueNames &names,
                                llvm::raw_ostream &output);

/// Parses the main buffer of `sourceMgr` (MLIR text or bytecode; parsing
/// verifies) and emits it as `emitProgram` does. Diagnostics go to the
/// context's handlers.
mlir::LogicalResult
translateProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 mlir::MLIRContext *context, const EmissionOptions &options,
                 llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_EMISSION_H
