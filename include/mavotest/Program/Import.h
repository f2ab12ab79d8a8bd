//===- Import.h - machine words and ELF files read as programs --*- C++ -*-===//
//
// Reads a program of machine words, as `--emit-binary` writes it, or a
// RISC-V ELF32 file back into mavotest IR: a module of host constants for
// the operands and one instruction operation per word, which emits the same
// words again; from an ELF file also its symbols as labels, its data as
// memory regions and its addresses and entry as the module's attributes.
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
/// (to the end of a line) allowed. A buffer that is not text is refused in
/// one line that says what it looks like. Each word becomes the instruction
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

/// Reads the main buffer of `sourceMgr` as a RISC-V ELF32 executable or a
/// relocatable object without relocations:
/// - the allocated executable sections, one after the other, become the
///   instructions their words encode; a word that is no instruction of this
///   target is an error naming its address and the word;
/// - every other allocated section that holds bytes becomes a
///   `mavo.memory_region` named after the section (".data" is "data", made
///   unique against every symbol's name) with its size, alignment and bytes
///   (none for `.bss` and other sections without contents), and in an
///   executable its address;
/// - symbols of functions, objects and plain places become labels where they
///   point: placed before the instruction at their address, or as labels of
///   the region that holds them; global and weak ones are global. Mapping
///   symbols (`$x...`, `$d`), sections' and files' symbols, and symbols
///   outside what is imported (undefined, common, absolute values outside
///   every section) are left out;
/// - an executable's text address, lowest data address and entry become
///   the module attributes `mavo.text_address`, `mavo.data_address` and
///   `mavo.entry`; the entry is the label at `e_entry` (`_start` if that is
///   one of them), or a new label there when no symbol is.
/// Any other file is an error that says what it is. Returns null after
/// reporting its errors.
mlir::OwningOpRef<mlir::ModuleOp> importElf(const llvm::SourceMgr &sourceMgr,
                                            mlir::MLIRContext *context);

/// Imports as `importElf` does and writes the module as MLIR text into
/// `output`; writes nothing on failure.
mlir::LogicalResult importElfProgram(const llvm::SourceMgr &sourceMgr,
                                     mlir::MLIRContext *context,
                                     llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_IMPORT_H
