//===- Layout.h - addresses and resolved labels of a program ----*- C++ -*-===//
//
// Lays a program out in memory: every instruction gets an address, every
// placed label the address of the instruction after it, and every label
// operand becomes the immediate that the instruction's machine word holds.
// The `la` pseudo-instruction becomes the two real instructions it stands
// for. The program's memory regions are placed after the text, in its data
// sections, and their names and labels are labels too. Every output that
// needs words or addresses (binary text, standard assembly, listings,
// objects, execution) reads this one layout.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_LAYOUT_H
#define MAVOTEST_PROGRAM_LAYOUT_H

#include "mavotest/Program/Target.h"

#include "mavo/MAVOTypes.h"

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mlir {
class Block;
class MLIRContext;
class ModuleOp;
class Operation;
} // namespace mlir

namespace vorlu::mavotest::program {

class SourceValueNames;

/// How the last operand of a laid-out instruction was computed from the
/// label it named; what an assembler's relocation operator would write.
enum class LabelReference {
  /// The operand is the program's own value, not a label.
  None,
  /// A branch or jump offset: label address minus instruction address.
  PcRelative,
  /// `%pcrel_hi(label)`: upper 20 bits of the distance, rounded so that the
  /// low part fits a signed 12-bit immediate.
  PcRelativeHigh,
  /// `%pcrel_lo`: the low 12 bits of the distance from the `auipc` just
  /// before this instruction (the first half of an `la`).
  PcRelativeLow,
  /// `%hi(label)`: upper 20 bits of the label's address, rounded likewise.
  AbsoluteHigh,
  /// Not resolved yet: in a unit laid out on its own, an instruction whose
  /// label is a region's or placed in another unit, or whose word holds the
  /// label's absolute address. Its operands are the program's own, the
  /// label last; the link step (`ProgramLinker::resolvePending`) lays it
  /// out once the program's labels have their addresses.
  Pending,
};

/// One machine instruction of a laid-out program, in program order.
struct LaidOutInstruction {
  /// The address of its word.
  uint32_t address;
  /// The operation class whose static emitters write it: the instruction's
  /// own, or for `la` the `auipc`/`lui` and `addi` it expands into.
  mlir::RegisteredOperationName name;
  /// The operation of the program it comes from (the `la` for both halves
  /// of its expansion).
  mlir::Operation *source;
  /// One constant attribute per operand of `name`, in operand order: the
  /// operands' own constants, with a label resolved into the immediate of
  /// the operand's width.
  llvm::SmallVector<mlir::Attribute, 3> operands;
  /// The label the last operand was resolved from, or null.
  vorlu::mavo::LabelAttr label;
  /// How the last operand was computed from `label`.
  LabelReference reference = LabelReference::None;
  /// Whether it is the `auipc` or `lui` that an `la` expands into, which
  /// the `addi` after it completes.
  bool startsLoadAddress = false;
};

/// The label that marks a program's entry, as linkers expect it: global in
/// standard assembly and objects, where every other label is local.
inline constexpr llvm::StringLiteral kEntryLabelName = "_start";

/// A label placed in the program.
struct PlacedLabel {
  vorlu::mavo::LabelAttr label;
  /// The address of the next instruction (the program's end address when
  /// no instruction follows); for a region's name or label, the region's
  /// address plus the label's offset.
  uint32_t address;
  /// The `mavo.label` operation that placed it, or the
  /// `mavo.memory_region` of a region's name or label; null once the unit
  /// that placed it is gone.
  mlir::Operation *placement;
  /// The section it is in, by position in the target's sections.
  unsigned section = 0;
  /// Whether other objects may refer to it: `mavo.label %l global`, a name
  /// in a region's `global [...]`, and `_start`.
  bool isGlobal = false;
};

/// A memory region of the program, placed in a data section.
struct LaidOutRegion {
  /// The region's name (also a label at its offset 0).
  std::string name;
  /// Where it starts.
  uint64_t address;
  /// The bytes it takes.
  uint64_t size;
  /// A power of two that `address` is a multiple of.
  uint64_t alignment;
  /// The initial bytes from its start; empty for zeros. Bytes past them
  /// are zero.
  std::vector<uint8_t> contents;
  /// Its section, by position in the target's sections: the data section
  /// when it has contents, else the zero-data section.
  unsigned section;
  /// Whether its name is global.
  bool isGlobal;
  /// The `mavo.memory_region` it comes from; null once it is gone.
  mlir::Operation *source;
  /// Whether it has an address of its own (`at`), which `address` is.
  bool hasFixedAddress = false;
  /// A label inside it: its name, its offset from the region's start,
  /// whether it is global.
  struct Label {
    std::string name;
    uint64_t offset;
    bool isGlobal;
  };
  /// Its labels but its name, as the region lists them.
  std::vector<Label> labels;
  /// Where it is reported once `source` is gone.
  std::optional<mlir::Location> location;

  /// The address after its last byte.
  uint64_t getEndAddress() const { return address + size; }
};

/// Begins an error at `region` as at its operation ("'mavo.memory_region'
/// op "): the operation's own while it lives, else at its location.
mlir::InFlightDiagnostic emitRegionError(const LaidOutRegion &region);
/// Where `region` is declared.
mlir::Location getRegionLocation(const LaidOutRegion &region);

/// Where a pending instruction of a unit is reported once its operation is
/// gone: what a diagnostic at it needs. The operation itself cannot be
/// printed into it ("see current operation"): printing one operation
/// numbers every value of its function, which for every pending
/// instruction would cost the square of a function's length.
struct PendingPlace {
  /// The instruction's location.
  mlir::Location location;
  /// Its label operand as diagnostics name it ("operand #2 (%far)").
  std::string operand;
};

/// How a program is laid out.
struct LayoutOptions {
  /// The machine and its sections.
  const TargetDescription *target = &getRV32ITarget();
  /// The address of the first instruction, the start of the text section;
  /// a multiple of its alignment.
  uint64_t textAddress = 0;
  /// Where the regions without an address of their own begin: the data
  /// section's regions in program order, each at the next multiple of its
  /// alignment, then the zero-data section's likewise. Without it, the
  /// first multiple of `kDefaultDataAlignment` at or after the end of the
  /// text.
  std::optional<uint64_t> dataAddress;
  /// The label the program starts at; empty for `kEntryLabelName`. A label
  /// named here must be placed; it is global, as `_start` is.
  std::string entry;
  /// Report what the words cannot hold (an odd branch offset, low bits of an
  /// upper immediate) as errors rather than warnings.
  bool fatalWarnings = false;
  /// Whether a label that is referenced but placed nowhere is another
  /// object's symbol (for an object) rather than an error: its
  /// instructions are laid out with its address taken as 0, whatever the
  /// reach of their offsets, and keep `label` and their `reference`, for
  /// the relocations that a linker completes them with.
  bool externalLabels = false;

  /// Whether `address` can start the text section of `target`: for RV32I a
  /// 32-bit address that is a multiple of 4.
  static bool isValidTextAddress(uint64_t address,
                                 const TargetDescription &target =
                                     getRV32ITarget()) {
    return target.isValidSectionAddress(target.getTextSection(), address);
  }
  bool hasValidTextAddress() const {
    return isValidTextAddress(textAddress, *target);
  }
};

/// A data section of a laid-out program as a file holds it: from a
/// multiple of the largest alignment of its regions (at or below the first)
/// to the end of its last region, zeros between the regions.
struct DataSectionImage {
  /// Its section, by position in the target's sections.
  unsigned section;
  uint64_t address;
  uint64_t size;
  /// The largest alignment of its regions, which `address` is a multiple
  /// of.
  uint64_t alignment;
  /// Its `size` bytes; empty for the zero-data section.
  std::vector<uint8_t> bytes;
  /// Its regions, in address order.
  llvm::SmallVector<const LaidOutRegion *, 4> regions;
};

/// Where a program goes and starts as a tool's flags say it: each part is
/// missing where no flag gave it.
struct PlacementFlags {
  std::optional<uint64_t> textAddress;
  std::optional<uint64_t> dataAddress;
  std::optional<std::string> entry;
};

/// `options` with the placement that `program` says of itself (the
/// attributes `mavo.text_address`, `mavo.data_address` and `mavo.entry` of
/// the module that is its only operation), each part replaced in turn by
/// the flag of `flags` that gives it: what a program is laid out with.
LayoutOptions applyProgramPlacement(LayoutOptions options, mlir::Block &program,
                                    const PlacementFlags &flags);
/// The same for a program held in `module` (none for null).
LayoutOptions applyProgramPlacement(LayoutOptions options,
                                    mlir::ModuleOp module,
                                    const PlacementFlags &flags);

/// Where the data begins by default: at the next page after the text, as
/// linkers put a writable segment after an executable one.
inline constexpr uint64_t kDefaultDataAlignment = 4096;

/// The most bytes the initialized regions of a program may take together;
/// standard assembly, the listing and objects hold the whole `.data`
/// section, from its first region to the end of its last, and that may not
/// take more either.
inline constexpr uint64_t kMaxDataSectionSize = uint64_t(64) << 20;

/// An instruction of a unit whose operation is gone, as the link step
/// reports it: its address from the unit's start, where it is and its
/// operation's name.
struct InstructionPlace {
  uint64_t address;
  mlir::Location location;
  std::string name;
};

/// Where the link step reports what it finds in one unit: at the unit's
/// operations while they live, at the places the unit kept once they are
/// gone. Every diagnostic begun here is an error that starts as an
/// operation's error does ("'<operation>' op ").
class UnitPlaces {
public:
  virtual ~UnitPlaces();
  /// At the placement of the unit's label `index`, and where that is.
  virtual mlir::InFlightDiagnostic atLabel(size_t index) = 0;
  virtual mlir::Location getLabelLocation(size_t index) = 0;
  /// At the label operand of the unit's pending instruction `index`
  /// (`instruction`), named as the input wrote it ("'<operation>' op
  /// operand #2 (%far)").
  virtual mlir::InFlightDiagnostic
  atPendingOperand(size_t index, const LaidOutInstruction &instruction) = 0;
  /// Begins a diagnostic at each of the unit's instructions (both halves of
  /// an `la` once) that starts at or past `offset` from the unit's start, in
  /// program order, and hands it to `describe`.
  virtual void
  atInstructionsFrom(uint64_t offset,
                     llvm::function_ref<void(mlir::InFlightDiagnostic &)>
                         describe) = 0;
};

/// The places a unit kept for the link step once its operations are gone.
class KeptUnitPlaces : public UnitPlaces {
public:
  /// `labels` are the unit's, placed at `labelPlaces`: a label of the text
  /// by a `mavo.label`, a region's name or label by its region.
  KeptUnitPlaces(llvm::ArrayRef<PlacedLabel> labels,
                 llvm::ArrayRef<mlir::Location> labelPlaces,
                 llvm::ArrayRef<PendingPlace> pending,
                 llvm::ArrayRef<InstructionPlace> instructions = {})
      : labels(labels), labelPlaces(labelPlaces), pending(pending),
        instructions(instructions) {}

  mlir::InFlightDiagnostic atLabel(size_t index) override;
  mlir::Location getLabelLocation(size_t index) override {
    return labelPlaces[index];
  }
  mlir::InFlightDiagnostic
  atPendingOperand(size_t index,
                   const LaidOutInstruction &instruction) override;
  void atInstructionsFrom(
      uint64_t offset,
      llvm::function_ref<void(mlir::InFlightDiagnostic &)> describe) override;

private:
  llvm::ArrayRef<PlacedLabel> labels;
  llvm::ArrayRef<mlir::Location> labelPlaces;
  llvm::ArrayRef<PendingPlace> pending;
  llvm::ArrayRef<InstructionPlace> instructions;
};

/// A program laid out from `LayoutOptions::textAddress` on, 4 bytes per
/// instruction (8 for `la`), and its memory regions in its data sections.
///
/// Every program is laid out as a list of units, each on its own
/// (`layOutUnit`), then put together by one link step (`ProgramLinker`),
/// which places the units and the data sections, gives every label its
/// address and resolves what waited; a program that is not cut into units
/// is one unit (`compute`).
class ProgramLayout {
public:
  /// Lays out every instruction and label nested in `program`, in program
  /// order (a pre-order walk), as one unit, then links it. Reports, at the
  /// instruction, every one that cannot be laid out (an operand that is not
  /// a constant of its type, a label that is never placed or out of reach,
  /// an instruction without a machine word), every label placed twice (a
  /// region's name and labels count as placed by the region), and, once the
  /// unit is laid out, every region that overlaps the text or another region
  /// or ends past the address space, at the region, then every instruction
  /// that refers to a region's label and cannot reach it; `names` names
  /// operands as the input wrote them. Fails when anything was reported as
  /// an error.
  static mlir::FailureOr<ProgramLayout> compute(mlir::MLIRContext *context,
                                                mlir::Block &program,
                                                const LayoutOptions &options,
                                                const SourceValueNames &names);

  /// Lays out one unit of a program (an isolated operation and what it
  /// holds) on its own. The program's only unit is laid out from
  /// `LayoutOptions::textAddress`; one of several (`isOneOfMany`) from
  /// address 0, since only the link step knows where it goes. An
  /// instruction whose label is a region's, or one of several units'
  /// instruction whose label the unit does not place or whose word holds a
  /// label's absolute address, is left `LabelReference::Pending` for the
  /// link step (`ProgramLinker::resolvePending`); the regions are listed, in
  /// program order, but not placed, and their names and labels are not
  /// among the unit's labels. Reports what the unit alone shows; in one of
  /// several, a label that is never placed, out of reach, or placed in two
  /// units is not known here. The text address is the link step's to check.
  static mlir::FailureOr<ProgramLayout>
  layOutUnit(mlir::MLIRContext *context, mlir::Block &unit,
             const LayoutOptions &options, const SourceValueNames &names,
             bool isOneOfMany);

  /// The machine instructions, in program order, `la` expanded (in a unit,
  /// a pending `la` is one instruction of 8 bytes).
  llvm::ArrayRef<LaidOutInstruction> getInstructions() const {
    return instructions;
  }
  /// The placed labels: those in the text in program order, then the
  /// regions' in the order of `getRegions()` (each region's name, then its
  /// labels by offset).
  llvm::ArrayRef<PlacedLabel> getLabels() const { return labels; }
  /// With `LayoutOptions::externalLabels`, the labels referenced and placed
  /// nowhere, in the order of their first use.
  llvm::ArrayRef<vorlu::mavo::LabelAttr> getExternalLabels() const {
    return externalLabels;
  }
  /// The memory regions, in address order (in a unit, in program order).
  llvm::ArrayRef<LaidOutRegion> getRegions() const { return regions; }
  /// The data sections that hold regions, in the target's order; without
  /// `withBytes`, their places and sizes only (`bytes` empty).
  std::vector<DataSectionImage> getDataSections(bool withBytes = true) const;
  /// The address of the first instruction.
  uint32_t getStartAddress() const { return startAddress; }
  /// The label the program starts at (`LayoutOptions::entry`, else
  /// `kEntryLabelName`), or null when it places none of that name.
  const PlacedLabel *getEntry() const {
    return entry ? &labels[*entry] : nullptr;
  }
  /// The address after the last instruction.
  uint64_t getEndAddress() const { return endAddress; }

private:
  friend class ProgramLinker;
  ProgramLayout() = default;

  std::vector<LaidOutInstruction> instructions;
  std::vector<PlacedLabel> labels;
  std::vector<vorlu::mavo::LabelAttr> externalLabels;
  std::vector<LaidOutRegion> regions;
  const TargetDescription *target = nullptr;
  /// The position of the entry's label in `labels`.
  std::optional<size_t> entry;
  uint32_t startAddress = 0;
  uint64_t endAddress = 0;
};

/// The link step of a program: places its units one after another from the
/// text address, then its regions in the data sections after the text;
/// gives every label its address; resolves the instructions that waited
/// for them; and reports what only the whole program shows, at the places
/// its units give (`UnitPlaces`), in program order.
class ProgramLinker {
public:
  /// Links a program laid out with (a copy of) `options`.
  ProgramLinker(mlir::MLIRContext *context, const LayoutOptions &options);
  ~ProgramLinker();

  /// Reports a text address that is none, at no place: nothing can be
  /// placed then.
  mlir::LogicalResult checkTextAddress() const;

  /// Places the next unit where the previous one ends (the first at the
  /// text address): `size` bytes laid out from `laidOutFrom`, its text
  /// labels at their addresses from there. Labels of another section are
  /// the names and labels of the unit's regions (`addRegions`), which get
  /// their addresses with the regions. Reports each label placed before, at
  /// its placement in `places`, with a note at the first one. Returns the
  /// unit's start. `places` must live as long as the linker.
  uint64_t addUnit(uint64_t laidOutFrom, uint64_t size,
                   llvm::ArrayRef<PlacedLabel> labels, UnitPlaces &places);

  /// Whether no label was placed twice so far.
  bool placedEveryLabelOnce() const;

  /// Adds the regions a unit declares, in program order, to be placed
  /// after the text. What is wrong with a region is reported at it
  /// (`emitRegionError`).
  void addRegions(llvm::ArrayRef<LaidOutRegion> regions);

  /// Once every unit is added: fails when a label was placed twice;
  /// reports every instruction at or past the end of the address space,
  /// then the first label placed there, which would stand for the end
  /// itself; places the regions in their sections (the data address, else
  /// the first multiple of `kDefaultDataAlignment` after the text; each
  /// section from a multiple of its largest alignment, each region at a
  /// multiple of its own, a region with an address of its own there) and
  /// reports every one that overlaps the text or another region, ends past
  /// the address space, or takes the initialized data past
  /// `kMaxDataSectionSize`; then places the regions' names and labels.
  mlir::LogicalResult placeSections();

  /// The address of a label placed in the program, once placed.
  std::optional<uint64_t> findLabel(vorlu::mavo::LabelAttr label) const;

  /// Lays out the pending instructions of unit `unit` (`pending`, the
  /// unit's from its `first` on) with the program's label addresses and
  /// the arithmetic and reach of a unit's own layout: appends each
  /// instruction (both halves of an `la`, the first with
  /// `startsLoadAddress`) to `out`, in order. Reports each that cannot be
  /// laid out (a label never placed, out of reach) with the text a unit's
  /// layout would give, at the unit's places, and goes on with the next.
  /// With `LayoutOptions::externalLabels` (or `externalLabels`), a label
  /// placed nowhere is external. Fails when anything could not be laid out.
  mlir::LogicalResult
  resolvePending(size_t unit, llvm::ArrayRef<LaidOutInstruction> pending,
                 llvm::SmallVectorImpl<LaidOutInstruction> &out,
                 size_t first = 0, bool externalLabels = false);

  /// The instructions of unit `unit` as its own layout left them, in
  /// program order, each at its address in the program, the pending ones
  /// resolved as `resolvePending` resolves them (an `la` into both halves).
  /// Fails when a pending one could not be resolved.
  mlir::FailureOr<std::vector<LaidOutInstruction>>
  linkInstructions(size_t unit, std::vector<LaidOutInstruction> instructions);

  /// Where unit `unit` starts, and where the text ends.
  uint64_t getUnitStart(size_t unit) const { return units[unit].start; }
  uint64_t getTextEnd() const { return textEnd; }

  /// The linked program: `instructions` (linked, in program order; none
  /// for a program whose units wrote theirs), the placed labels (the
  /// text's in program order, then the regions'), the placed regions (in
  /// address order), the text's start and end, and the entry among the
  /// labels: the label `LayoutOptions::entry` names, which must be placed
  /// (else it reports at `where`), or `kEntryLabelName`; the entry is
  /// global. Nothing else may be asked of the linker then.
  mlir::FailureOr<ProgramLayout>
  finish(mlir::Location where,
         std::vector<LaidOutInstruction> instructions = {});
  /// The placed labels, while the linker holds them.
  llvm::ArrayRef<PlacedLabel> getLabels() const;

private:
  struct Implementation;
  struct Unit {
    uint64_t start;
    uint64_t laidOutFrom;
    uint64_t size;
    UnitPlaces *places;
  };
  std::unique_ptr<Implementation> implementation;
  std::vector<Unit> units;
  uint64_t textEnd;
};

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_LAYOUT_H
