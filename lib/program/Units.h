//===- Units.h - a program read, verified and emitted unit by unit -*- C++ -*-===//
//
// A program is a list of units, each laid out and emitted on its own
// (Units.cpp, with the writers of Outputs.h), then put together by one
// link step (Link.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_PROGRAM_UNITS_H
#define MAVOTEST_LIB_PROGRAM_UNITS_H

// Emission.h declares what this needs of LLVM and MLIR but diagnostics.
#include "mavotest/Program/Emission.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/Support/LLVM.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorlu::mavotest::program::detail {

/// Whether a diagnostic has no place a user could go to.
bool anyWithoutPlace(llvm::ArrayRef<mlir::Diagnostic> diagnostics);

/// Gives every operation under `program` that has no location (bytecode
/// written without them) one that says where it is: the top-level
/// operation's symbol and the operation's position under it, in program
/// order, counted from 1.
void locateByPosition(mlir::Block &program, llvm::StringRef inputName);

/// What the layout says after "'<operation>' op " of an instruction that
/// starts at or past the end of the address space, and of the first label
/// placed there, which would stand for the end itself.
std::string describeInstructionPastLimit(const LayoutOptions &options);
std::string describeLabelPastLimit(const LayoutOptions &options);

/// Emits a parsed and verified program whole, as `emitProgram` does; a
/// program read from bytecode without locations that fails is located by
/// position and emitted again, so that its diagnostics have a place.
mlir::LogicalResult emitParsedProgram(const llvm::SourceMgr &sourceMgr,
                                      mlir::MLIRContext *context,
                                      mlir::Block &program,
                                      const EmissionOptions &options,
                                      const SourceValueNames &names,
                                      llvm::raw_ostream &output);

/// What one unit of a program (an isolated operation and what it holds)
/// contributes to the program's output, kept from when the unit is emitted
/// and freed until the whole program is written: its text, or for an
/// object its words, without the instructions that wait for the labels of
/// other units, and what the program's layout needs of it.
struct UnitOutput {
  /// What the unit writes, but for its pending instructions.
  std::string text;
  /// The bytes its instructions take.
  uint64_t size = 0;
  /// The labels it places, at addresses from the unit's start; their
  /// placements are gone.
  std::vector<PlacedLabel> labels;
  /// Its instructions that the program's labels resolve
  /// (`LabelReference::Pending`), at addresses from the unit's start, their
  /// operations gone; once resolved, the instructions they are.
  std::vector<LaidOutInstruction> pending;
  /// Where in `text` each pending instruction's output goes.
  std::vector<size_t> holes;
  /// Where each pending instruction is reported, in the order of `pending`
  /// as the unit left it.
  std::vector<PendingPlace> pendingPlaces;
  /// Where each label of `labels` is placed.
  std::vector<mlir::Location> labelPlaces;
  /// What the link step needs to report an instruction past the end of the
  /// address space, once its operation is gone.
  using InstructionPlace = program::InstructionPlace;
  /// Whether the unit keeps `instructionPlaces`, set before it is emitted
  /// when the program may pass the end of the address space.
  bool keepsInstructionPlaces = false;
  /// Each of its instructions, in program order, when it keeps them.
  std::vector<InstructionPlace> instructionPlaces;
  /// Where its first instruction is reported, for an object: the MC layer's
  /// refusal is reported there.
  std::optional<mlir::Location> firstInstructionPlace;
  /// The memory regions it declares, in program order, their operations
  /// gone; their names and labels are among `labels`, of the regions'
  /// sections, and the link step places them.
  std::vector<LaidOutRegion> regions;
};

/// Emits a unit of a program that stands in a block of its own, as
/// `emitProgram` emits a program, into `output`: laid out from address 0,
/// instructions whose labels the unit does not place, or that need a
/// label's absolute address, left pending. Reports what the unit alone
/// shows; writes nothing on failure.
mlir::LogicalResult emitUnit(mlir::MLIRContext *context, mlir::Block &unit,
                             const EmissionOptions &options,
                             const SourceValueNames &names, UnitOutput &output);

/// Links the outputs of a program's units and writes them, in program
/// order, as `emitProgram` writes the whole program: sizes first, then
/// every unit's start and every label's address, then the regions after the
/// text, then the pending instructions with the arithmetic of a unit's own
/// layout (`ProgramLinker`). Reports at the places the units kept, as the
/// whole program's layout words them, a label placed in two units (and then
/// nothing else), every instruction past the end of the address space,
/// every region that does not fit, every pending instruction whose label is
/// never placed or out of reach, an instruction that writes no word and an
/// object that LLVM's MC layer refuses; what it wrote to `output` by then
/// is to be dropped.
mlir::LogicalResult linkUnits(mlir::MLIRContext *context,
                              const EmissionOptions &options,
                              const SourceValueNames &names,
                              std::vector<UnitOutput> &units,
                              llvm::raw_ostream &output);

/// `options` with the layout that `program` is laid out with: its own
/// placement under `options.placement`.
EmissionOptions withProgramPlacement(const EmissionOptions &options,
                                     mlir::Block &program);

/// Translates the main buffer of `sourceMgr` unit by unit, on the context's
/// threads: bytecode always, text when it splits into units. Writes the
/// output only when every unit succeeded. Nothing, having written and
/// reported nothing, for text that does not split: its module is one unit,
/// read whole.
std::optional<mlir::LogicalResult>
translateByUnits(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                 mlir::MLIRContext *context, const EmissionOptions &options,
                 llvm::raw_ostream &output);

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_UNITS_H
