//===- Import.h - machine words read back as a program ----------*- C++ -*-===//
//
// Reads a program of machine words, as `--emit-binary` writes it, back into
// mavotest IR: a module of host constants for the operands and one
// instruction operation per word, which emits the same words again.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_IMPORT_H
#define MAVOTEST_PROGRAM_IMPORT_H

#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OwningOpRef.h"

namespace llvm {
class SourceMgr;
class raw_ostream;
} // namespace llvm

namespace mlir {
class MLIRContext;
} // namespace mlir

namespace vorlu::mavotest::program {

/// Reads the main buffer of `sourceMgr`: one word per line in hexadecimal
/// (upper or lower case, with or without `0x`), blank lines and `#` comments
/// (to the end of a line) allowed. Each word becomes the instruction
/// operation it encodes, at the location of its line, with its operands
/// from `mavo.constant` operations at the top of the module (one per
/// distinct operand value). Reports every line that holds no word or a word
/// that is not an instruction of this target, naming the word, and then
/// returns null.
mlir::OwningOpRef<mlir::ModuleOp>
importMachineWords(const llvm::SourceMgr &sourceMgr,
                   mlir::MLIRContext *context);

/// Imports as `importMachineWords` does and writes the module as MLIR text
/// into `output`; writes nothing on failure.
mlir::LogicalResult importBinaryProgram(const llvm::SourceMgr &sourceMgr,
                                        mlir::MLIRContext *context,
                                        llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_IMPORT_H
