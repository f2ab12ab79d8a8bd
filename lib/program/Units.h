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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorlu::mavotest::program::detail {

/// Locations that stand for positions: one per position, made once in the
/// program's context and shared by every unit, so that a program without
/// locations costs a pointer per operation, not a location of its own
/// (interning one for each of 10^6 operations made bytecode without
/// locations about five times slower), and units read into contexts of
/// their own make none. A diagnostic at a mark goes to the program's
/// context, whose handlers hold a unit's diagnostics. Shared by threads.
class PositionMarks {
public:
  explicit PositionMarks(mlir::MLIRContext *program);

  mlir::MLIRContext *getContext() const { return context; }

  /// The marks of positions 1 to at least `count`, as this thread holds
  /// them: taken from the shared ones only when it needs more.
  llvm::ArrayRef<mlir::Location> take(size_t count);

  /// The position `location` marks, if it is a mark.
  static std::optional<size_t> lookup(mlir::Location location);

private:
  mlir::MLIRContext *context;
  /// Tells this set of marks from any that was at its address before, for
  /// the copies the threads hold.
  uint64_t generation;
  std::mutex mutex;
  std::vector<mlir::Location> made;
};

/// The operations of a block that have no location (bytecode written without
/// them), marked with their positions, and the places a user can find that
/// their diagnostics get: the top-level operation's symbol and the
/// operation's position under it, in program order, counted from 1
/// ("<input>: @name, operation N"). The place's text is made only for a
/// diagnostic that is at a mark; a block whose operations all have
/// locations is only walked.
class PositionPlaces {
public:
  /// Marks the operations under `unit` that have no location.
  PositionPlaces(mlir::Block &unit, llvm::StringRef inputName,
                 PositionMarks &marks);
  /// Marks the operations under `top`, a top-level operation that is a unit
  /// of its own in the block it stays in.
  PositionPlaces(mlir::Operation &top, llvm::StringRef inputName,
                 PositionMarks &marks);

  /// Whether any operation had no location.
  bool marksAny() const { return anyMarked; }

  /// Gives `diagnostics`, from `from` on, and their notes the places of the
  /// marks they are at.
  void place(std::vector<mlir::Diagnostic> &diagnostics, size_t from = 0);

  /// No location again where `location` is a mark: what outlives the
  /// block's operations (a unit's places kept for the link step) says no
  /// place rather than one nothing can resolve.
  static void unmark(mlir::Location &location);

  /// Gives the marked operations back no location, for a block that
  /// outlives this.
  void unmarkAll();

private:
  void mark(PositionMarks &marks);
  void forEachTop(llvm::function_ref<void(mlir::Operation &)> visit);
  /// The place of the operation at `position`.
  mlir::Location resolve(size_t position);

  mlir::MLIRContext *context;
  /// The top-level operations: those of `unit`, or `onlyTop` alone.
  mlir::Block *unit = nullptr;
  mlir::Operation *onlyTop = nullptr;
  std::string inputName;
  bool anyMarked = false;
  /// Whether positions are counted across the block's top-level operations
  /// rather than under each: when several hold operations and one has a
  /// symbol, a position under one would not say which.
  bool countsAcross = false;
  /// With `countsAcross`, each top-level operation after how many
  /// operations it starts; counted for the first diagnostic that needs it.
  std::vector<std::pair<size_t, mlir::Operation *>> tops;
};

/// What the layout says after "'<operation>' op " of an instruction that
/// starts at or past the end of the address space, and of the first label
/// placed there, which would stand for the end itself.
std::string describeInstructionPastLimit(const LayoutOptions &options);
std::string describeLabelPastLimit(const LayoutOptions &options);

/// Emits a parsed and verified program whole, as `emitProgram` does; the
/// diagnostics of a program read from bytecode without locations come at
/// the places `PositionPlaces` gives them. Where those would need a mark
/// per operation (functions under one module), a program that fails with
/// a diagnostic at no place is marked then and emitted again instead.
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
