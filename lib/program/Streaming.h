//===- Streaming.h - a program read, verified and emitted unit by unit -*- C++ -*-===//

#ifndef MAVOTEST_LIB_PROGRAM_STREAMING_H
#define MAVOTEST_LIB_PROGRAM_STREAMING_H

#include "mavotest/Program/Emission.h"

#include "mlir/Support/LLVM.h"

#include <memory>

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace vorlu::mavotest::program::detail {

/// Translates the main buffer of `sourceMgr` unit by unit, on the context's
/// threads: bytecode always, text when it splits into units. Sets `handled`
/// to false, and does nothing else, for text that does not split. On
/// failure, what was written to `output` is incomplete and must be dropped.
mlir::LogicalResult
translateByUnits(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 mlir::MLIRContext *context, const EmissionOptions &options,
                 llvm::raw_ostream &output, bool &handled);

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_STREAMING_H
