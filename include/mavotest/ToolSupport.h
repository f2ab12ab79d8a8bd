//===- ToolSupport.h - command-line conventions of our tools ----*- C++ -*-===//
//
// What every tool built on the library does with its command line, so that
// each reads like LLVM's and MLIR's own tools.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_TOOLSUPPORT_H
#define MAVOTEST_TOOLSUPPORT_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/Support/CommandLine.h"

namespace vorlu::mavotest {

/// Prepares the command line of a tool; call it first in `main`, before the
/// tool registers MLIR's options and parses its arguments:
/// - `--version` prints mavotest's version, then LLVM's;
/// - `--help` lists the generic options (`--help`, `--version`), the options
///   in `toolCategories` and every option registered after this call, such
///   as the printing, diagnostic and pass options MLIR's drivers register,
///   but none of the several hundred target and pass options that libLLVM.so
///   registers while it loads, which no tool of ours reads. Those are hidden,
///   not removed: `--help-hidden` lists them and they still parse.
void initToolCommandLine(
    llvm::ArrayRef<const llvm::cl::OptionCategory *> toolCategories = {});

} // namespace vorlu::mavotest

#endif // MAVOTEST_TOOLSUPPORT_H
