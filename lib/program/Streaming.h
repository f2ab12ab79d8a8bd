//===- Streaming.h - a program read, verified and emitted unit by unit -*- C++ -*-===//

#ifndef MAVOTEST_LIB_PROGRAM_STREAMING_H
#define MAVOTEST_LIB_PROGRAM_STREAMING_H

#include "mavotest/Program/Emission.h"

#include "mlir/Support/LLVM.h"

#include <memory>
#include <optional>

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class Block;
class Diagnostic;
class MLIRContext;
} // namespace mlir

namespace vorlu::mavotest::program::detail {

/// Whether a diagnostic has no place a user could go to.
bool anyWithoutPlace(llvm::ArrayRef<mlir::Diagnostic> diagnostics);

/// Gives every operation under `program` that has no location (bytecode
/// written without them) one that says where it is: the top-level
/// operation's symbol and the operation's position under it, in program
/// order, counted from 1.
void locateByPosition(mlir::Block &program, llvm::StringRef inputName);

/// Emits a parsed and verified program whole, as `emitProgram` does; a
/// program read from bytecode without locations that fails is located by
/// position and emitted again, so that its diagnostics have a place.
mlir::LogicalResult emitParsedProgram(const llvm::SourceMgr &sourceMgr,
                                      mlir::MLIRContext *context,
                                      mlir::Block &program,
                                      const EmissionOptions &options,
                                      const SourceValueNames &names,
                                      llvm::raw_ostream &output);

/// Whether output in `options` can be written unit by unit.
bool canTranslateByUnits(const EmissionOptions &options);

/// Translates the main buffer of `sourceMgr` unit by unit, on the context's
/// threads: bytecode always, text when it splits into units. Writes the
/// output only when every unit succeeded. Nothing, having written and
/// reported nothing, when the program is to be translated whole: text that
/// does not split, or units that cannot be laid out alone (labels placed
/// in one and used in another, absolute addresses of labels, a label
/// placed twice, a program past the end of the address space).
std::optional<mlir::LogicalResult>
translateByUnits(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 mlir::MLIRContext *context, const EmissionOptions &options,
                 llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_STREAMING_H
