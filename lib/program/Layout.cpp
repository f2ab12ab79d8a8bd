//===- Layout.cpp - addresses and resolved labels of a program ------------===//
//
// A unit is laid out in two passes. The first gives every instruction its
// address (the bytes its record says it takes) and every placed label the
// address of the next instruction, and lists the memory regions. The
// second reads every instruction's operand constants and turns a label
// operand into the immediate its word holds, as the instruction's label
// fixup says; `la` becomes the two real instructions it stands for. What
// the unit cannot know waits for the link step (`ProgramLinker`), which
// places the units one after another and the regions after the text, gives
// their names and labels their addresses and resolves what waited with the
// same arithmetic. Words are never built here: the layout only hands each
// instruction class the immediates its own emitter encodes.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Layout.h"

#include "Operands.h"
#include "Units.h"

#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MathExtras.h"

#include <numeric>
#include <utility>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::LabelAttr;
using vorlu::mavo::MemoryRegionOp;

namespace {

/// The facts of one instruction class that layout needs, read once per
/// class through its MachineInstructionOpInterface.
struct InstructionFacts {
  /// False for an instruction operation that is not an instruction of
  /// this target.
  bool isMachineInstruction = false;
  unsigned sizeInBytes = 4;
  bool hasMachineWord = false;
  LabelFixup fixup = LabelFixup::None;
  InstructionFormat format = InstructionFormat::Pseudo;
  uint32_t droppedBits = 0;
};

/// The reach of a pc-relative offset of `width` bits whose bit 0 is not
/// encoded: an even number from -2^(width-1) to 2^(width-1) - 2.
struct OffsetRange {
  unsigned width;
  const char *what;

  int64_t lowest() const { return -(int64_t(1) << (width - 1)); }
  int64_t highest() const { return (int64_t(1) << (width - 1)) - 2; }
};

/// %hi and %pcrel_hi: the upper 20 bits of `value`, rounded so that the
/// lower 12 bits, read as a signed immediate, add back to `value`.
uint32_t upperPart(int64_t value) {
  return uint32_t((uint64_t(value) + 0x800) >> 12) & 0xFFFFF;
}

/// `value` as "0x" and `digits` hexadecimal digits, for diagnostics.
std::string hex(uint64_t value, unsigned digits = 8) {
  std::string text;
  llvm::raw_string_ostream(text) << llvm::format_hex(value, digits + 2);
  return text;
}

/// %lo and %pcrel_lo: the lower 12 bits of `value`, as a 12-bit pattern.
uint32_t lowerPart(int64_t value) { return uint32_t(value) & 0xFFF; }

/// Why a label operand cannot be turned into the immediate its word holds.
enum class TargetProblem { None, OddDistance, OutOfReach, NoWay };

struct TargetResolution {
  TargetProblem problem = TargetProblem::None;
  int64_t distance = 0;
  OffsetRange range = {0, ""};
};

/// Reports why a label operand could not be resolved, `resolution` or
/// (without a problem) a label that is never placed, on the diagnostic
/// `start` begins: "... operand #N (%name) is the label "name"".
LogicalResult
reportTargetProblem(llvm::function_ref<InFlightDiagnostic()> start,
                    const TargetResolution &resolution) {
  const OffsetRange &range = resolution.range;
  switch (resolution.problem) {
  case TargetProblem::None:
    return start() << ", which is never placed in the program";
  case TargetProblem::OddDistance:
    return start() << " at the odd distance of " << resolution.distance
                   << " bytes; " << range.what << " reaches even offsets only";
  case TargetProblem::OutOfReach:
    return start() << " at a distance of " << resolution.distance << " bytes; "
                   << range.what << " reaches " << range.lowest() << " to "
                   << range.highest() << " bytes";
  case TargetProblem::NoWay:
    break;
  }
  return start() << ", but the instruction has no way to resolve a label";
}

/// Turns an instruction's label operand, once the label has its address,
/// into the immediate its word holds, as the instruction's label fixup
/// says; `la` into the two instructions it stands for.
class TargetResolver {
public:
  TargetResolver(MLIRContext *context, const TargetDescription &target)
      : context(context),
        auipcName(RegisteredOperationName::lookup(
            target.loadAddressPcRelativeHigh, context)),
        luiName(RegisteredOperationName::lookup(target.loadAddressAbsoluteHigh,
                                                context)),
        addiName(RegisteredOperationName::lookup(target.loadAddressLow,
                                                 context)) {}

  /// Whether the classes `la` expands into are registered.
  bool canExpandLoadAddress() const { return auipcName && luiName && addiName; }

  /// Lays out `out`, whose last operand is `label` at address `target`, as
  /// `fixup` says, into `result`; or says why it cannot be.
  /// An `external` label's offsets are not checked: a linker computes
  /// them.
  TargetResolution resolve(LabelFixup fixup, LaidOutInstruction out,
                           vorlu::mavo::LabelAttr label, uint64_t target,
                           SmallVectorImpl<LaidOutInstruction> &result,
                           bool external = false) const;

  /// `la rd, value` (`label` null) or `la rd, label` at the distance
  /// `value`, for the `la` instruction `la`, into `result`.
  void expandLoadAddress(const LaidOutInstruction &la, int64_t value,
                         LabelAttr label,
                         SmallVectorImpl<LaidOutInstruction> &result) const;

private:
  /// The immediate of `width` bits whose pattern is the low bits of
  /// `value`.
  ImmediateAttr immediate(unsigned width, int64_t value) const {
    return ImmediateAttr::get(context,
                              APInt(width, uint64_t(value), /*isSigned=*/false,
                                    /*implicitTrunc=*/true));
  }

  MLIRContext *context;
  /// The classes `la` expands into.
  std::optional<RegisteredOperationName> auipcName, luiName, addiName;
};

TargetResolution
TargetResolver::resolve(LabelFixup fixup, LaidOutInstruction out,
                        LabelAttr label, uint64_t target,
                        SmallVectorImpl<LaidOutInstruction> &result,
                        bool external) const {
  int64_t distance = int64_t(target) - int64_t(out.address);
  auto offset = [&](OffsetRange range) -> TargetResolution {
    if (distance % 2 != 0 && !external)
      return {TargetProblem::OddDistance, distance, range};
    if ((distance < range.lowest() || distance > range.highest()) &&
        !external)
      return {TargetProblem::OutOfReach, distance, range};
    out.operands.back() = immediate(range.width, distance);
    out.reference = LabelReference::PcRelative;
    result.push_back(std::move(out));
    return {};
  };
  out.label = label;
  switch (fixup) {
  case LabelFixup::BranchOffset:
    return offset({13, "a branch"});
  case LabelFixup::JumpOffset:
    return offset({21, "a jump"});
  case LabelFixup::PcRelativeHigh:
    out.operands.back() = immediate(32, int64_t(upperPart(distance)) << 12);
    out.reference = LabelReference::PcRelativeHigh;
    result.push_back(std::move(out));
    return {};
  case LabelFixup::AbsoluteHigh:
    out.operands.back() = immediate(32, int64_t(upperPart(target)) << 12);
    out.reference = LabelReference::AbsoluteHigh;
    result.push_back(std::move(out));
    return {};
  case LabelFixup::LoadAddress:
    expandLoadAddress(out, distance, label, result);
    return {};
  case LabelFixup::None:
    break;
  }
  return {TargetProblem::NoWay, distance, {0, ""}};
}

// `la rd, label` is `auipc rd, %pcrel_hi(label)` and
// `addi rd, rd, %pcrel_lo(label)`, position independent; `la rd, address`
// is `lui rd, %hi(address)` and `addi rd, rd, %lo(address)`.
void TargetResolver::expandLoadAddress(
    const LaidOutInstruction &la, int64_t value, LabelAttr label,
    SmallVectorImpl<LaidOutInstruction> &result) const {
  Attribute rd = la.operands.front();
  LaidOutInstruction high{la.address, *auipcName, la.source,
                          {rd, {}},   {},         LabelReference::None};
  LaidOutInstruction low{la.address + 4, *addiName, la.source, {rd, rd, {}},
                         {},             LabelReference::None};
  high.startsLoadAddress = true;
  if (label) {
    high.label = low.label = label;
    high.reference = LabelReference::PcRelativeHigh;
    low.reference = LabelReference::PcRelativeLow;
  } else {
    high.name = *luiName;
  }
  high.operands[1] = immediate(32, int64_t(upperPart(value)) << 12);
  low.operands[2] = immediate(12, lowerPart(value));
  result.push_back(std::move(high));
  result.push_back(std::move(low));
}

class LayoutBuilder {
public:
  LayoutBuilder(MLIRContext *context, const LayoutOptions &options,
                const SourceValueNames &names, bool isOneOfMany,
                std::vector<LaidOutInstruction> &instructions,
                std::vector<PlacedLabel> &labels,
                std::vector<LaidOutRegion> &regions,
                std::vector<LabelAttr> &externalLabels)
      : options(options), operands(names), instructions(instructions),
        labels(labels), regions(regions), externalLabels(externalLabels),
        isOneOfMany(isOneOfMany), context(context),
        resolver(context, *options.target) {}

  /// Lays out `program`; returns the address after its last instruction.
  FailureOr<uint64_t> run(Block &program);

private:
  struct Placed {
    Operation *op;
    uint64_t address;
  };

  const InstructionFacts &getFacts(Operation *op);
  LogicalResult placeAll(Block &program);
  bool declareRegion(MemoryRegionOp region);
  LogicalResult layOut(Operation *op, uint64_t address);
  LogicalResult layOutTarget(Operation *op, LabelFixup fixup,
                             LaidOutInstruction out, LabelAttr label);
  LogicalResult expandLoadAddress(Operation *op, uint64_t address,
                                  ArrayRef<Attribute> constants);
  LogicalResult checkWordHoldsImmediate(Operation *op,
                                        const InstructionFacts &facts,
                                        ArrayRef<Attribute> constants);
  InFlightDiagnostic emitLabelError(Operation *op, OpOperand &operand,
                                    LabelAttr label);
  std::optional<uint64_t> findLabel(LabelAttr label) const;

  const LayoutOptions &options;
  OperandReader operands;
  std::vector<LaidOutInstruction> &instructions;
  std::vector<PlacedLabel> &labels;
  std::vector<LaidOutRegion> &regions;
  std::vector<LabelAttr> &externalLabels;
  /// Whether the block is one of several units of a program, whose other
  /// units place labels too.
  bool isOneOfMany;
  MLIRContext *context;
  TargetResolver resolver;

  /// Instructions in program order with their addresses.
  std::vector<Placed> placed;
  uint64_t endAddress = 0;
  LabelPlacements placements;
  /// The names and labels of the unit's regions, which the link step
  /// places.
  llvm::DenseSet<LabelAttr> regionLabels;
  /// Each placed label's position in `labels`.
  llvm::DenseMap<LabelAttr, size_t> labelPositions;
  llvm::DenseMap<OperationName, InstructionFacts> factsByName;
  SmallVector<Attribute, 3> constants;
};

const InstructionFacts &LayoutBuilder::getFacts(Operation *op) {
  auto [it, inserted] = factsByName.try_emplace(op->getName());
  if (inserted) {
    if (auto machine = dyn_cast<MachineInstructionOpInterface>(op)) {
      InstructionFacts &facts = it->second;
      facts.isMachineInstruction = true;
      facts.sizeInBytes = machine.getSizeInBytes();
      facts.hasMachineWord = machine.hasMachineWord();
      facts.fixup = machine.getLabelFixup();
      facts.format = machine.getFormat();
      facts.droppedBits = machine.getDroppedBits();
    }
  }
  return it->second;
}

FailureOr<uint64_t> LayoutBuilder::run(Block &program) {
  if (failed(placeAll(program)))
    return failure();

  bool laidOutAll = true;
  instructions.reserve(placed.size());
  for (const Placed &instruction : placed)
    if (failed(layOut(instruction.op, instruction.address)))
      laidOutAll = false;
  if (!laidOutAll)
    return failure();
  return endAddress;
}

LogicalResult LayoutBuilder::placeAll(Block &program) {
  const TargetDescription &target = *options.target;
  uint64_t address = options.textAddress;
  const uint64_t end = target.getAddressLimit();
  // Labels placed since the last instruction stand for the next one.
  size_t firstPending = 0;
  auto settlePending = [&] {
    for (; firstPending < labels.size(); ++firstPending)
      labels[firstPending].address = uint32_t(address);
  };
  bool placedAll = true;
  for (Operation &topLevel : program)
    topLevel.walk<WalkOrder::PreOrder>([&](Operation *op) {
      if (auto placement = dyn_cast<vorlu::mavo::LabelOp>(op)) {
        LabelAttr label = placements.place(op);
        if (!label) {
          placedAll = false;
          return;
        }
        labelPositions.try_emplace(label, labels.size());
        labels.push_back(
            {label, 0, op, 0,
             placement.getGlobal() || label.getName() == kEntryLabelName});
        return;
      }
      if (auto region = dyn_cast<MemoryRegionOp>(op)) {
        placedAll &= declareRegion(region);
        return;
      }
      if (!isa<vorlu::mavo::InstructionOpInterface>(op))
        return;
      if (address >= end) {
        op->emitOpError() << program::detail::describeInstructionPastLimit(
            options);
        placedAll = false;
        return;
      }
      settlePending();
      placed.push_back({op, address});
      address += getFacts(op).sizeInBytes;
    });
  // Labels after the last instruction stand for the end of the program; an
  // end at 2^32 itself has no 32-bit address.
  if (firstPending < labels.size() && address >= end) {
    labels[firstPending].placement->emitOpError()
        << program::detail::describeLabelPastLimit(options);
    placedAll = false;
  }
  settlePending();
  endAddress = address;
  return success(placedAll);
}

/// Records `region` in program order, its name and labels placed by it.
bool LayoutBuilder::declareRegion(MemoryRegionOp region) {
  const TargetDescription &target = *options.target;
  auto placeName = [&](StringRef name) {
    auto label = LabelAttr::get(context, name);
    regionLabels.insert(label);
    return placements.placeName(label, region);
  };
  bool placedNames = placeName(region.getRegionName());
  std::vector<LaidOutRegion::Label> labels;
  for (const MemoryRegionOp::RegionLabel &label : region.getRegionLabels()) {
    placedNames &= placeName(label.name);
    labels.push_back({label.name.str(), uint64_t(label.offset),
                      label.isGlobal});
  }
  ArrayRef<uint8_t> contents = region.getInitialContents();
  std::optional<int64_t> fixed = region.getAddress();
  regions.push_back({region.getRegionName().str(),
                     fixed ? uint64_t(*fixed) : 0,
                     uint64_t(region.getSize()),
                     uint64_t(region.getAlignment()),
                     std::vector<uint8_t>(contents.begin(), contents.end()),
                     target.getSection(contents.empty() ? SectionKind::ZeroData
                                                        : SectionKind::Data),
                     region.isRegionNameGlobal(), region, fixed.has_value(),
                     std::move(labels), /*location=*/std::nullopt});
  return placedNames;
}

std::optional<uint64_t> LayoutBuilder::findLabel(LabelAttr label) const {
  auto it = labelPositions.find(label);
  if (it == labelPositions.end())
    return std::nullopt;
  return labels[it->second].address;
}

InFlightDiagnostic LayoutBuilder::emitLabelError(Operation *op,
                                                 OpOperand &operand,
                                                 LabelAttr label) {
  return operands.emitOperandDiagnostic(op, operand)
         << " is the label \"" << label.getName() << "\"";
}

LogicalResult LayoutBuilder::layOut(Operation *op, uint64_t address) {
  const InstructionFacts &facts = getFacts(op);
  if (!facts.isMachineInstruction)
    return op->emitOpError() << "is not an instruction of this target; it "
                                "has no machine word or size";
  if (failed(operands.read(op, constants)))
    return failure();
  if (facts.fixup == LabelFixup::LoadAddress)
    return expandLoadAddress(op, address, constants);
  if (!facts.hasMachineWord)
    return op->emitOpError() << "has no machine encoding";

  LaidOutInstruction out{uint32_t(address),
                         *op->getRegisteredInfo(),
                         op,
                         SmallVector<Attribute, 3>(constants),
                         {},
                         LabelReference::None};
  auto label =
      constants.empty() ? LabelAttr() : dyn_cast<LabelAttr>(constants.back());
  if (!label) {
    if (failed(checkWordHoldsImmediate(op, facts, constants)))
      return failure();
    instructions.push_back(std::move(out));
    return success();
  }
  return layOutTarget(op, facts.fixup, std::move(out), label);
}

/// Lays out `out`, the instruction `op` whose last operand is `label`.
LogicalResult LayoutBuilder::layOutTarget(Operation *op, LabelFixup fixup,
                                          LaidOutInstruction out,
                                          LabelAttr label) {
  std::optional<uint64_t> target = findLabel(label);
  // A unit leaves to the link step what it cannot know: the address of a
  // region's label; in one of several units, the address of a label placed
  // elsewhere, and every absolute address.
  bool waits = !target && (isOneOfMany || regionLabels.contains(label));
  if (waits || (isOneOfMany && fixup == LabelFixup::AbsoluteHigh)) {
    out.label = label;
    out.reference = LabelReference::Pending;
    instructions.push_back(std::move(out));
    return success();
  }
  OpOperand &operand = op->getOpOperands().back();
  auto report = [&] { return emitLabelError(op, operand, label); };
  bool external = !target && options.externalLabels;
  if (external) {
    if (!llvm::is_contained(externalLabels, label))
      externalLabels.push_back(label);
    target = 0;
  }
  if (!target)
    return reportTargetProblem(report, TargetResolution());
  SmallVector<LaidOutInstruction, 2> resolved;
  TargetResolution resolution = resolver.resolve(
      fixup, std::move(out), label, *target, resolved, external);
  if (resolution.problem != TargetProblem::None)
    return reportTargetProblem(report, resolution);
  for (LaidOutInstruction &instruction : resolved)
    instructions.push_back(std::move(instruction));
  return success();
}

LogicalResult LayoutBuilder::expandLoadAddress(Operation *op, uint64_t address,
                                               ArrayRef<Attribute> constants) {
  OpOperand &operand = op->getOpOperands().back();
  if (isa<vorlu::mavo::MemoryType>(operand.get().getType()) &&
      !operand.get().getDefiningOp<MemoryRegionOp>())
    return operands.emitOperandDiagnostic(op, operand)
           << " is a memory, which the program does not place; only a label "
              "or a number has an address to load";
  if (!resolver.canExpandLoadAddress())
    return op->emitOpError() << "expands into auipc, lui and addi, which are "
                                "not registered";
  LaidOutInstruction la{uint32_t(address),
                        *op->getRegisteredInfo(),
                        op,
                        SmallVector<Attribute, 3>(constants),
                        {},
                        LabelReference::None};
  if (auto label = dyn_cast<LabelAttr>(constants.back()))
    return layOutTarget(op, LabelFixup::LoadAddress, std::move(la), label);
  SmallVector<LaidOutInstruction, 2> halves;
  resolver.expandLoadAddress(
      la, cast<ImmediateAttr>(constants.back()).getValue().getZExtValue(),
      LabelAttr(), halves);
  for (LaidOutInstruction &half : halves)
    instructions.push_back(std::move(half));
  return success();
}

// A B- or J-type word drops bit 0 of the offset, a U-type word the low 12
// bits of the value: what the program says there is lost.
LogicalResult
LayoutBuilder::checkWordHoldsImmediate(Operation *op,
                                       const InstructionFacts &facts,
                                       ArrayRef<Attribute> constants) {
  uint64_t droppedBits = facts.droppedBits;
  if (droppedBits == 0)
    return success();
  auto value = dyn_cast<ImmediateAttr>(constants.back());
  if (!value || (value.getValue().getZExtValue() & droppedBits) == 0)
    return success();
  const APInt &bits = value.getValue();
  uint64_t held = bits.getZExtValue() & ~droppedBits;
  auto severity = options.fatalWarnings ? DiagnosticSeverity::Error
                                        : DiagnosticSeverity::Warning;
  InFlightDiagnostic diagnostic =
      operands.emitOperandDiagnostic(op, op->getOpOperands().back(), severity);
  if (droppedBits == 0x1)
    diagnostic << " is the odd offset " << bits.getSExtValue()
               << "; the machine word holds "
               << APInt(bits.getBitWidth(), held).getSExtValue();
  else
    diagnostic << " is " << hex(bits.getZExtValue())
               << ", whose low 12 bits the machine word does not hold; it "
                  "holds "
               << hex(held);
  return success(!options.fatalWarnings);
}

} // namespace

std::string vorlu::mavotest::program::detail::describeInstructionPastLimit(
    const LayoutOptions &options) {
  return "does not fit below address " +
         hex(options.target->getAddressLimit()) + ": the program starts at " +
         hex(options.textAddress);
}

std::string vorlu::mavotest::program::detail::describeLabelPastLimit(
    const LayoutOptions &options) {
  return "places a label at " + hex(options.target->getAddressLimit()) +
         ", past the " + std::to_string(options.target->xlen) +
         "-bit address space";
}

std::vector<DataSectionImage>
ProgramLayout::getDataSections(bool withBytes) const {
  std::vector<DataSectionImage> images;
  for (unsigned section = 0; section < target->sections.size(); ++section) {
    DataSectionImage image{section, 0, 0, 1, {}, {}};
    for (const LaidOutRegion &region : regions)
      if (region.section == section) {
        image.regions.push_back(&region);
        image.alignment = std::max(image.alignment, region.alignment);
      }
    if (image.regions.empty())
      continue;
    image.address =
        llvm::alignDown(image.regions.front()->address, image.alignment);
    image.size = image.regions.back()->getEndAddress() - image.address;
    if (withBytes && target->sections[section].kind != SectionKind::ZeroData) {
      image.bytes.resize(image.size);
      for (const LaidOutRegion *region : image.regions)
        llvm::copy(region->contents,
                   image.bytes.begin() + (region->address - image.address));
    }
    images.push_back(std::move(image));
  }
  return images;
}

LayoutOptions vorlu::mavotest::program::applyProgramPlacement(
    LayoutOptions options, Block &program, const PlacementFlags &flags) {
  ModuleOp module;
  if (program.getOperations().size() == 1)
    module = dyn_cast<ModuleOp>(program.front());
  return applyProgramPlacement(std::move(options), module, flags);
}

LayoutOptions vorlu::mavotest::program::applyProgramPlacement(
    LayoutOptions options, ModuleOp module, const PlacementFlags &flags) {
  if (module) {
    vorlu::mavo::ProgramPlacement placement =
        vorlu::mavo::getProgramPlacement(module);
    if (placement.textAddress)
      options.textAddress = *placement.textAddress;
    if (placement.dataAddress)
      options.dataAddress = placement.dataAddress;
    if (placement.entry)
      options.entry = placement.entry.getName().str();
  }
  if (flags.textAddress)
    options.textAddress = *flags.textAddress;
  if (flags.dataAddress)
    options.dataAddress = flags.dataAddress;
  if (flags.entry)
    options.entry = *flags.entry;
  return options;
}


//===----------------------------------------------------------------------===//
// Units
//===----------------------------------------------------------------------===//

FailureOr<ProgramLayout>
ProgramLayout::layOutUnit(MLIRContext *context, Block &unit,
                          const LayoutOptions &options,
                          const SourceValueNames &names, bool isOneOfMany) {
  // One of several units does not know where it goes: it is laid out from
  // 0, and the link step moves it.
  LayoutOptions from = options;
  if (isOneOfMany)
    from.textAddress = 0;
  ProgramLayout layout;
  layout.target = options.target;
  layout.startAddress = uint32_t(from.textAddress);
  LayoutBuilder builder(context, from, names, isOneOfMany, layout.instructions,
                        layout.labels, layout.regions, layout.externalLabels);
  FailureOr<uint64_t> end = builder.run(unit);
  if (failed(end))
    return failure();
  layout.endAddress = *end;
  return layout;
}

UnitPlaces::~UnitPlaces() = default;

InFlightDiagnostic KeptUnitPlaces::atLabel(size_t index) {
  StringRef placement = labels[index].section == 0
                            ? vorlu::mavo::LabelOp::getOperationName()
                            : MemoryRegionOp::getOperationName();
  return emitError(labelPlaces[index]) << "'" << placement << "' op ";
}

InFlightDiagnostic vorlu::mavotest::program::emitRegionError(
    const LaidOutRegion &region) {
  if (region.source)
    return region.source->emitOpError();
  return emitError(*region.location)
         << "'" << MemoryRegionOp::getOperationName() << "' op ";
}

Location
vorlu::mavotest::program::getRegionLocation(const LaidOutRegion &region) {
  return region.source ? region.source->getLoc() : *region.location;
}

InFlightDiagnostic
KeptUnitPlaces::atPendingOperand(size_t index,
                                 const LaidOutInstruction &instruction) {
  const PendingPlace &place = pending[index];
  return emitError(place.location) << "'" << instruction.name.getStringRef()
                                   << "' op " << place.operand;
}

void KeptUnitPlaces::atInstructionsFrom(
    uint64_t offset, function_ref<void(InFlightDiagnostic &)> describe) {
  for (const InstructionPlace &place : instructions)
    if (place.address >= offset) {
      InFlightDiagnostic diagnostic = emitError(place.location)
                                      << "'" << place.name << "' op ";
      describe(diagnostic);
    }
}

namespace {

/// The places of a unit whose operations live: diagnostics are the
/// operations' own.
class LiveUnitPlaces : public UnitPlaces {
public:
  LiveUnitPlaces(const ProgramLayout &layout, const SourceValueNames &names)
      : layout(layout), operands(names) {}

  InFlightDiagnostic atLabel(size_t index) override {
    return layout.getLabels()[index].placement->emitOpError();
  }
  Location getLabelLocation(size_t index) override {
    return layout.getLabels()[index].placement->getLoc();
  }
  InFlightDiagnostic
  atPendingOperand(size_t, const LaidOutInstruction &instruction) override {
    Operation *op = instruction.source;
    return operands.emitOperandDiagnostic(op, op->getOpOperands().back());
  }
  void atInstructionsFrom(
      uint64_t offset,
      function_ref<void(InFlightDiagnostic &)> describe) override {
    Operation *previous = nullptr;
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      if (instruction.address - layout.getStartAddress() < offset ||
          instruction.source == previous)
        continue;
      previous = instruction.source;
      InFlightDiagnostic diagnostic = previous->emitOpError();
      describe(diagnostic);
    }
  }

private:
  const ProgramLayout &layout;
  OperandReader operands;
};

} // namespace

FailureOr<ProgramLayout> ProgramLayout::compute(MLIRContext *context,
                                                Block &program,
                                                const LayoutOptions &options,
                                                const SourceValueNames &names) {
  ProgramLinker linker(context, options);
  if (failed(linker.checkTextAddress()))
    return failure();
  FailureOr<ProgramLayout> layout =
      layOutUnit(context, program, options, names, /*isOneOfMany=*/false);
  if (failed(layout))
    return failure();
  LiveUnitPlaces places(*layout, names);
  linker.addUnit(options.textAddress,
                 layout->endAddress - options.textAddress, layout->labels,
                 places);
  linker.addRegions(layout->regions);
  if (failed(linker.placeSections()))
    return failure();
  FailureOr<std::vector<LaidOutInstruction>> instructions =
      linker.linkInstructions(0, std::move(layout->instructions));
  if (failed(instructions))
    return failure();
  Location where = program.empty() ? Location(UnknownLoc::get(context))
                                   : program.front().getLoc();
  FailureOr<ProgramLayout> linked =
      linker.finish(where, std::move(*instructions));
  if (failed(linked))
    return failure();
  linked->externalLabels = std::move(layout->externalLabels);
  return linked;
}

//===----------------------------------------------------------------------===//
// The link step
//===----------------------------------------------------------------------===//

struct ProgramLinker::Implementation {
  Implementation(MLIRContext *context, const LayoutOptions &options)
      : context(context), options(options),
        resolver(context, *options.target) {}

  LogicalResult placeRegions(uint64_t textEnd);
  LogicalResult checkRegionOverlaps(uint64_t textEnd);
  LogicalResult checkDataSize();
  LogicalResult placeRegionLabels();

  MLIRContext *context;
  LayoutOptions options;
  TargetResolver resolver;
  /// Every placed label at its address in the program, and its position
  /// there.
  std::vector<PlacedLabel> labels;
  llvm::DenseMap<LabelAttr, size_t> positions;
  /// Each text label's unit and position among the unit's labels, and
  /// where the first placed at or past the end of the address space is.
  std::vector<std::pair<unsigned, size_t>> origins;
  std::optional<size_t> firstLabelPastLimit;
  /// The regions' names and labels that units list, with where.
  llvm::DenseMap<LabelAttr, std::pair<unsigned, size_t>> regionNames;
  bool placedOnce = true;
  std::vector<LaidOutRegion> regions;
};

ProgramLinker::ProgramLinker(MLIRContext *context, const LayoutOptions &options)
    : implementation(std::make_unique<Implementation>(context, options)),
      textEnd(options.textAddress) {}

ProgramLinker::~ProgramLinker() = default;

LogicalResult ProgramLinker::checkTextAddress() const {
  const LayoutOptions &options = implementation->options;
  if (options.hasValidTextAddress())
    return success();
  const TargetDescription &target = *options.target;
  return emitError(UnknownLoc::get(implementation->context))
         << "text address " << hex(options.textAddress) << " is not a "
         << target.xlen << "-bit address that is a multiple of "
         << (1u << target.getTextSection().alignmentLog2);
}

uint64_t ProgramLinker::addUnit(uint64_t laidOutFrom, uint64_t size,
                                ArrayRef<PlacedLabel> labels,
                                UnitPlaces &places) {
  Implementation &linked = *implementation;
  uint64_t start = textEnd;
  const uint64_t limit = linked.options.target->getAddressLimit();
  auto unit = unsigned(units.size());
  units.push_back({start, laidOutFrom, size, &places});
  linked.labels.reserve(linked.labels.size() + labels.size());
  for (auto [index, label] : llvm::enumerate(labels)) {
    // Where the label was placed first, if it was.
    std::optional<std::pair<unsigned, size_t>> first;
    auto text = linked.positions.find(label.label);
    if (text != linked.positions.end())
      first = linked.origins[text->second];
    else if (auto region = linked.regionNames.find(label.label);
             region != linked.regionNames.end())
      first = region->second;
    if (first) {
      // Reported at each later placement; nothing is laid out then.
      linked.placedOnce = false;
      InFlightDiagnostic diagnostic =
          places.atLabel(index) << "places the label \""
                                << label.label.getName()
                                << "\" a second time";
      diagnostic.attachNote(
          units[first->first].places->getLabelLocation(first->second))
          << "first placed here";
      continue;
    }
    // A region's name or label gets its address with the region.
    if (label.section != 0) {
      linked.regionNames.try_emplace(label.label, unit, index);
      continue;
    }
    uint64_t address = start + (label.address - laidOutFrom);
    if (address >= limit && !linked.firstLabelPastLimit)
      linked.firstLabelPastLimit = linked.labels.size();
    linked.positions.try_emplace(label.label, linked.labels.size());
    linked.labels.push_back(label);
    linked.labels.back().address = uint32_t(address);
    linked.origins.push_back({unit, index});
  }
  textEnd = start + size;
  return start;
}

bool ProgramLinker::placedEveryLabelOnce() const {
  return implementation->placedOnce;
}

void ProgramLinker::addRegions(ArrayRef<LaidOutRegion> regions) {
  llvm::append_range(implementation->regions, regions);
}

LogicalResult ProgramLinker::placeSections() {
  Implementation &linked = *implementation;
  if (!linked.placedOnce)
    return failure();
  const uint64_t limit = linked.options.target->getAddressLimit();
  if (textEnd >= limit) {
    // Every instruction at or past the end, then the first label there,
    // which would stand for the end itself.
    std::string past =
        program::detail::describeInstructionPastLimit(linked.options);
    bool reported = false;
    for (const Unit &unit : units)
      if (unit.start + unit.size > limit) {
        uint64_t offset = unit.start >= limit ? 0 : limit - unit.start;
        unit.places->atInstructionsFrom(
            unit.laidOutFrom + offset, [&](InFlightDiagnostic &diagnostic) {
              diagnostic << past;
              reported = true;
            });
      }
    if (linked.firstLabelPastLimit) {
      auto [unit, index] = linked.origins[*linked.firstLabelPastLimit];
      units[unit].places->atLabel(index)
          << program::detail::describeLabelPastLimit(linked.options);
      return failure();
    }
    if (reported)
      return failure();
  }
  return linked.placeRegions(textEnd);
}

std::optional<uint64_t> ProgramLinker::findLabel(LabelAttr label) const {
  auto it = implementation->positions.find(label);
  if (it == implementation->positions.end())
    return std::nullopt;
  return implementation->labels[it->second].address;
}

LogicalResult ProgramLinker::resolvePending(
    size_t unit, ArrayRef<LaidOutInstruction> pending,
    SmallVectorImpl<LaidOutInstruction> &out, size_t first,
    bool externalLabels) {
  const Unit &placed = units[unit];
  const TargetResolver &resolver = implementation->resolver;
  externalLabels |= implementation->options.externalLabels;
  bool resolvedAll = true;
  for (auto [index, instruction] : llvm::enumerate(pending)) {
    // What the instruction's own layout would have said, at its place.
    auto report = [&, &instruction = instruction,
                   index = index](const TargetResolution &resolution) {
      resolvedAll = false;
      (void)reportTargetProblem(
          [&] {
            return placed.places->atPendingOperand(first + index, instruction)
                   << " is the label \"" << instruction.label.getName()
                   << "\"";
          },
          resolution);
    };
    std::optional<uint64_t> target = findLabel(instruction.label);
    bool external = !target && externalLabels;
    if (external)
      target = 0;
    if (!target) {
      report(TargetResolution());
      continue;
    }
    LaidOutInstruction moved = instruction;
    moved.address =
        uint32_t(placed.start + (instruction.address - placed.laidOutFrom));
    moved.reference = LabelReference::None;
    LabelFixup fixup =
        instruction.name.getInterface<MachineInstructionOpInterface>()
            ->getLabelFixup();
    if (fixup == LabelFixup::LoadAddress && !resolver.canExpandLoadAddress())
      return failure();
    TargetResolution resolution = resolver.resolve(
        fixup, std::move(moved), instruction.label, *target, out, external);
    if (resolution.problem != TargetProblem::None)
      report(resolution);
  }
  return success(resolvedAll);
}

FailureOr<std::vector<LaidOutInstruction>>
ProgramLinker::linkInstructions(size_t unit,
                                std::vector<LaidOutInstruction> instructions) {
  const Unit &placed = units[unit];
  std::vector<LaidOutInstruction> pending;
  for (const LaidOutInstruction &instruction : instructions)
    if (instruction.reference == LabelReference::Pending)
      pending.push_back(instruction);
  uint64_t shift = placed.start - placed.laidOutFrom;
  if (pending.empty() && shift == 0)
    return instructions;
  SmallVector<LaidOutInstruction, 0> resolved;
  if (failed(resolvePending(unit, pending, resolved)))
    return failure();
  // Each pending instruction in its place, both halves of an `la`.
  std::vector<LaidOutInstruction> linked;
  linked.reserve(instructions.size() + pending.size());
  size_t next = 0;
  for (LaidOutInstruction &instruction : instructions) {
    if (instruction.reference != LabelReference::Pending) {
      instruction.address += uint32_t(shift);
      linked.push_back(std::move(instruction));
      continue;
    }
    size_t count = resolved[next].startsLoadAddress ? 2 : 1;
    for (size_t i = 0; i < count; ++i)
      linked.push_back(std::move(resolved[next++]));
  }
  return linked;
}

ArrayRef<PlacedLabel> ProgramLinker::getLabels() const {
  return implementation->labels;
}

FailureOr<ProgramLayout>
ProgramLinker::finish(Location where,
                      std::vector<LaidOutInstruction> instructions) {
  Implementation &linked = *implementation;
  const LayoutOptions &options = linked.options;
  ProgramLayout layout;
  layout.instructions = std::move(instructions);
  layout.target = options.target;
  layout.startAddress = uint32_t(options.textAddress);
  layout.endAddress = textEnd;
  layout.labels = std::move(linked.labels);
  layout.regions = std::move(linked.regions);
  StringRef entry = options.entry.empty() ? StringRef(kEntryLabelName)
                                          : StringRef(options.entry);
  auto found = llvm::find_if(layout.labels, [&](const PlacedLabel &label) {
    return label.label.getName() == entry;
  });
  if (found != layout.labels.end()) {
    found->isGlobal = true;
    layout.entry = found - layout.labels.begin();
  } else if (!options.entry.empty()) {
    return emitError(where)
           << "the program's entry \"" << entry << "\" is never placed in it";
  }
  return layout;
}

// The regions without an address of their own follow one another from the
// data address: those with contents first, then those of zeros, each in
// program order, as a linker puts .data before .bss.
LogicalResult ProgramLinker::Implementation::placeRegions(uint64_t textEnd) {
  if (regions.empty())
    return success();
  const TargetDescription &target = *options.target;
  uint64_t next = options.dataAddress
                      ? *options.dataAddress
                      : llvm::alignTo(textEnd, kDefaultDataAlignment);
  auto isPlacedHere = [&](const LaidOutRegion &region, SectionKind kind) {
    return region.section == target.getSection(kind) &&
           !region.hasFixedAddress;
  };
  for (SectionKind kind : {SectionKind::Data, SectionKind::ZeroData}) {
    // A linker starts a section at a multiple of the largest alignment of
    // what it holds; so does the layout, so that the regions are where a
    // linker puts them.
    uint64_t sectionAlignment = 1;
    for (const LaidOutRegion &region : regions)
      if (isPlacedHere(region, kind))
        sectionAlignment = std::max(sectionAlignment, region.alignment);
    next = llvm::alignTo(next, sectionAlignment);
    for (LaidOutRegion &region : regions) {
      if (!isPlacedHere(region, kind))
        continue;
      region.address = llvm::alignTo(next, region.alignment);
      next = region.getEndAddress();
    }
  }
  // In address order; regions at one address (an overlap, reported next)
  // stay in program order, so the report names them in that order.
  std::vector<size_t> order(regions.size());
  std::iota(order.begin(), order.end(), size_t(0));
  llvm::sort(order, [&](size_t a, size_t b) {
    return std::make_pair(regions[a].address, a) <
           std::make_pair(regions[b].address, b);
  });
  std::vector<LaidOutRegion> sorted;
  sorted.reserve(regions.size());
  for (size_t index : order)
    sorted.push_back(std::move(regions[index]));
  regions = std::move(sorted);
  if (failed(checkRegionOverlaps(textEnd)))
    return failure();
  return placeRegionLabels();
}

/// "0x00001000 to 0x0000100f": the bytes from `address` on, `size` of them.
static std::string describeBytes(uint64_t address, uint64_t size) {
  return hex(address) + " to " + hex(address + size - 1);
}

LogicalResult ProgramLinker::Implementation::checkRegionOverlaps(uint64_t textEnd) {
  const TargetDescription &target = *options.target;
  const uint64_t limit = target.getAddressLimit();
  uint64_t textStart = options.textAddress;
  bool fits = true;
  // The region that reaches furthest of those before, in address order.
  const LaidOutRegion *furthest = nullptr;
  for (const LaidOutRegion &region : regions) {
    auto report = [&] {
      fits = false;
      return emitRegionError(region)
             << "places the region \"" << region.name << "\" at "
             << describeBytes(region.address, region.size);
    };
    if (region.getEndAddress() > limit)
      report() << ", past the " << target.xlen << "-bit address space";
    else if (region.address < textEnd && textStart < region.getEndAddress())
      report() << ", which overlaps the text at "
               << describeBytes(textStart, textEnd - textStart);
    else if (furthest && region.address < furthest->getEndAddress()) {
      InFlightDiagnostic diagnostic = report();
      diagnostic << ", which overlaps the region \"" << furthest->name
                 << "\" at "
                 << describeBytes(furthest->address, furthest->size);
      diagnostic.attachNote(getRegionLocation(*furthest))
          << "the region \"" << furthest->name << "\" is declared here";
    }
    if (!furthest || region.getEndAddress() > furthest->getEndAddress())
      furthest = &region;
  }
  if (!fits)
    return failure();
  return checkDataSize();
}

// Every output and the model hold each initialized region whole, its zeros
// after the initial bytes included: the region that takes them past the
// limit is an error, not a file or a memory image of gigabytes.
LogicalResult ProgramLinker::Implementation::checkDataSize() {
  unsigned data = options.target->getSection(SectionKind::Data);
  uint64_t total = 0;
  for (const LaidOutRegion &region : regions) {
    if (region.section != data)
      continue;
    total += region.size;
    if (total > kMaxDataSectionSize)
      return emitRegionError(region)
             << "takes the program's initialized data to " << total
             << " bytes, more than the " << (kMaxDataSectionSize >> 20)
             << " MiB it may take; a region of zeros (without `bytes`) goes "
                "into .bss, which takes no room";
  }
  return success();
}

LogicalResult ProgramLinker::Implementation::placeRegionLabels() {
  const TargetDescription &target = *options.target;
  bool placedAll = true;
  auto place = [&](const LaidOutRegion &region, StringRef name, uint64_t offset,
                   bool isGlobal) {
    uint64_t address = region.address + offset;
    // The end of a region that ends at the top of the address space has no
    // address.
    if (address >= target.getAddressLimit()) {
      emitRegionError(region)
          << "places the label \"" << name << "\" at " << hex(address)
          << ", past the " << target.xlen << "-bit address space";
      placedAll = false;
      return;
    }
    auto label = LabelAttr::get(context, name);
    positions.try_emplace(label, labels.size());
    labels.push_back({label, uint32_t(address), region.source, region.section,
                      isGlobal || name == kEntryLabelName});
  };
  for (const LaidOutRegion &region : regions) {
    place(region, region.name, 0, region.isGlobal);
    for (const LaidOutRegion::Label &label : region.labels)
      place(region, label.name, label.offset, label.isGlobal);
  }
  return success(placedAll);
}

