//===- Passes.h - the passes that act on test programs ----------*- C++ -*-===//
//
// A test program is straight-line instructions and the constants that give
// their operands values: of MLIR's passes only those that fold, deduplicate
// or drop such operations have work to do on it. mavotest-opt offers these
// and the C API registers the same ones, from this one list.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_PASSES_H
#define MAVOTEST_PROGRAM_PASSES_H

namespace vorlu::mavotest::program {

/// Registers canonicalize, cse, sccp, symbol-dce, strip-debuginfo and
/// print-op-stats with MLIR's pass registry, for the command line and for
/// pass pipelines parsed from text. Registering them again changes nothing.
void registerProgramPasses();

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_PASSES_H
