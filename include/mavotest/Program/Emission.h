//===- Emission.h - a whole test program as text, words or an object -*- C++
//-*-===//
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

#include "mavotest/Program/Layout.h"

#include "mlir/Support/LLVM.h"

#include <cstdint>
#include <memory>
#include <optional>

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
  /// Assembly text: one line per instruction and per placed label.
  Assembly,
  /// One line per machine instruction: its word in hexadecimal.
  Binary,
  /// One line per machine instruction (address, word, mnemonic and
  /// operands) and one per label, as `objdump -d -M no-aliases` disassembles
  /// the program linked at its text address.
  Listing,
  /// An ELF32 RISC-V relocatable object file.
  Object,
  /// A statically linked ELF32 RISC-V executable, which the kernel and
  /// qemu-user run as it is: the words at the text address, the regions in
  /// the data sections at theirs, the labels as symbols, the entry at the
  /// layout's entry label (`LayoutOptions::entry`, else `_start`) where
  /// placed, else at the first instruction. Callers choose the text address
  /// (tools: `kDefaultExecutableTextAddress` unless told otherwise).
  Executable,
};

/// The assembly text written for `OutputFormat::Assembly`.
enum class AssemblySyntax {
  /// The instructions' own texts as their emitters write them, with labels
  /// by name; needs no layout. Not all of it is what assemblers read.
  Dialect,
  /// A complete file that RISC-V assemblers read into exactly the words of
  /// the binary output.
  Standard,
  /// The former name of `Dialect`, from when it was the default.
  Default = Dialect,
};

/// How a program is emitted.
struct EmissionOptions {
  OutputFormat format = OutputFormat::Assembly;
  AssemblySyntax syntax = AssemblySyntax::Standard;
  /// Where the program is laid out, for every output but dialect-syntax
  /// assembly: the defaults that the placement the program carries in its
  /// module's attributes replaces, as `placement` replaces that in turn
  /// (`applyProgramPlacement`).
  LayoutOptions layout;
  /// The placement the caller was told (a tool's flags), over the
  /// program's own.
  PlacementFlags placement;
  /// Whether `translateProgram` reads MLIR bytecode. MLIR's bytecode reader
  /// trusts its input: on a damaged or hostile file it can write past a heap
  /// block, hang or allocate without bound. Only files from a trusted source
  /// should be read as bytecode.
  bool trustBytecode = false;
  /// Where `translateProgram` records, when given, whether it translated
  /// the program unit by unit rather than read it whole.
  bool *translatedByUnits = nullptr;
};

/// The machine word of a laid-out instruction, as its class's own binary
/// emitter writes it; nothing when the emitter writes no word.
std::optional<uint32_t> getMachineWord(const LaidOutInstruction &instruction);

/// Writes the standard assembly text of a laid-out instruction, without
/// newline: the class's own assembly text with its target written as
/// assemblers read it into the same word: a branch or jump offset as `.+N`
/// (followed by the label as a comment where the program named one), the
/// 20-bit field of an upper immediate, and `%hi(label)`, `%pcrel_hi(label)`
/// or `%pcrel_lo(1b)` where the program named a label. `1b` is the numeric
/// local label `1` that the standard assembly file places at each `auipc`
/// of an `la`. With `targetsByName`, label targets are written by name and
/// `%pcrel_lo` names the loaded label, as a reader of the model's reports
/// wants them.
void writeStandardAssembly(llvm::raw_ostream &os,
                           const LaidOutInstruction &instruction,
                           bool targetsByName = false);

/// Adds the dialects a program may contain to `registry`: the host and
/// mavotest dialects and the builtin ones a program is wrapped in
/// (func, arith).
void registerProgramDialects(mlir::DialectRegistry &registry);

/// Emits every instruction nested in `program`, in program order, into
/// `output` (laid out first, except for dialect-syntax assembly). Reports
/// every instruction that cannot be emitted, not only the first, naming
/// operands through `names`; on failure nothing is written.
mlir::LogicalResult emitProgram(mlir::MLIRContext *context,
                                mlir::Block &program,
                                const EmissionOptions &options,
                                const SourceValueNames &names,
                                llvm::raw_ostream &output);

/// Parses the main buffer of `sourceMgr` into `program`, with the program
/// dialects registered: MLIR text, or bytecode only when `trustBytecode`
/// (MLIR's bytecode reader trusts its input; an untrusted bytecode file is
/// refused with an error that says so). Parsing verifies; diagnostics go to
/// the context's handlers.
mlir::LogicalResult
parseProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
             mlir::MLIRContext *context, bool trustBytecode,
             mlir::Block &program);

/// Parses the main buffer of `sourceMgr` as `parseProgram` does (bytecode
/// when `options.trustBytecode` says so) and emits it as
/// `emitProgram` does. Diagnostics go to the context's handlers.
mlir::LogicalResult
translateProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 mlir::MLIRContext *context, const EmissionOptions &options,
                 llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_EMISSION_H
