//===- ToolSupport.h - command-line conventions of our tools ----*- C++ -*-===//
//
// What every tool built on the library does with its command line, so that
// each reads like LLVM's and MLIR's own tools.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_TOOLSUPPORT_H
#define MAVOTEST_TOOLSUPPORT_H

#include "mlir/IR/Diagnostics.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

namespace vorlu::mavotest {

/// Prepares the command line of a tool; call it first in `main`, before the
/// tool registers MLIR's options and parses its arguments:
/// - `--version` prints mavotest's version, then LLVM's;
/// - `--help` lists the generic options (`--help`, `--version`), the options
///   in `toolCategories` and every option registered after this call, such
///   as the printing, diagnostic and pass options MLIR's drivers register,
///   but none of the several hundred target and pass options that libLLVM.so
///   registers while it loads, which no tool of ours reads. Those are hidden
///   as llvm-mc hides them (cl::HideUnrelatedOptions), not removed: they
///   still parse.
void initToolCommandLine(
    llvm::ArrayRef<const llvm::cl::OptionCategory *> toolCategories = {});

/// The tool's name as its errors carry it: the file name it was run by.
llvm::StringRef getToolName(const char *argv0);

/// Starts an error of the tool's own, not at any place of its input, the
/// way LLVM's tools write theirs: "<tool>: error: ".
llvm::raw_ostream &toolError(llvm::StringRef toolName);

/// Writes the diagnostics that carry no place in a source file the way
/// toolError does ("<tool>: error: ...", likewise for warnings and notes)
/// and leaves every other one to the handlers registered before it, such as
/// a SourceMgrDiagnosticHandler, which shows the source line.
class ToolDiagnosticHandler : public mlir::ScopedDiagnosticHandler {
public:
  ToolDiagnosticHandler(mlir::MLIRContext *context, llvm::StringRef toolName);
};

} // namespace vorlu::mavotest

#endif // MAVOTEST_TOOLSUPPORT_H
