//===- Contents.h - what a test program may hold ----------------*- C++ -*-===//
//
// A program is its instructions and its memory regions; around them it may
// hold only what gives their operands values or places them, none of which
// is emitted. Anything
// else would be dropped from every output without a word, so it is an error
// at the operation.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_CONTENTS_H
#define MAVOTEST_PROGRAM_CONTENTS_H

#include "mlir/Support/LLVM.h"

namespace mlir {
class Block;
class Operation;
} // namespace mlir

namespace vorlu::mavotest::program {

/// Whether `op` belongs in a program without being one of its
/// instructions: a constant of any dialect (operands read their values from
/// constants), a host constraint, a placed label, or the modules and
/// functions a program is wrapped in, with their returns.
bool isProgramScaffolding(mlir::Operation *op);

/// Reports every operation nested in `program` that is neither an
/// instruction, a memory region nor scaffolding, at the operation (not
/// inside it).
mlir::LogicalResult verifyProgramContents(mlir::Block &program);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_CONTENTS_H
