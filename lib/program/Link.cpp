//===- Link.cpp - a program's units put together --------------------------===//
//
// The link step: the units of a program, each laid out on its own from
// address 0, get their starts and their labels' addresses; the
// instructions that waited for other units' labels are resolved and the
// program is written in program order. What only the whole program shows
// (a label placed in two units, never placed or out of reach, a program
// past the end of the address space, an object the MC layer refuses) is
// reported here, at the places the units kept, in the whole program's
// layout's words.
//
//===----------------------------------------------------------------------===//

#include "Outputs.h"
#include "Units.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using namespace vorlu::mavotest::program::detail;

/// Reports, as the whole program's layout does, every instruction that
/// starts at or past the end of the address space, then the first label
/// placed from there on, which would stand for the end itself. Units keep
/// their instructions' places when the program may get there
/// (`UnitOutput::keepsInstructionPlaces`).
static LogicalResult checkAddressLimit(const EmissionOptions &options,
                                       ArrayRef<UnitOutput> units,
                                       ArrayRef<uint64_t> starts,
                                       uint64_t end) {
  const uint64_t limit = options.layout.target->getAddressLimit();
  if (end < limit)
    return success();
  bool fits = true;
  for (auto [unit, start] : llvm::zip_equal(units, starts))
    for (const UnitOutput::InstructionPlace &place : unit.instructionPlaces)
      if (start + place.address >= limit) {
        emitError(place.location)
            << "'" << place.name << "' op "
            << describeInstructionPastLimit(options.layout);
        fits = false;
      }
  for (auto [unit, start] : llvm::zip_equal(units, starts))
    for (auto [label, place] : llvm::zip_equal(unit.labels, unit.labelPlaces))
      if (start + label.address >= limit) {
        emitError(place) << "'" << vorlu::mavo::LabelOp::getOperationName()
                         << "' op " << describeLabelPastLimit(options.layout);
        return failure();
      }
  return success(fits);
}

std::optional<LogicalResult> vorlu::mavotest::program::detail::linkUnits(
    MLIRContext *context, const EmissionOptions &options,
    const SourceValueNames &names, std::vector<UnitOutput> &units,
    raw_ostream &output) {
  // Regions are placed after the whole text, by the whole program's layout.
  if (llvm::any_of(units, [](const UnitOutput &unit) {
        return unit.holdsRegions;
      }))
    return std::nullopt;
  // Sizes first: each unit starts where the one before it ends, and each
  // label it places is at its offset from there. A label placed again is
  // reported at each later placement, as the whole program's layout does,
  // which then lays out nothing.
  std::vector<uint64_t> starts;
  starts.reserve(units.size());
  llvm::DenseMap<vorlu::mavo::LabelAttr, std::pair<uint64_t, Location>>
      placed;
  uint64_t address = options.layout.textAddress;
  bool placedOnce = true;
  for (UnitOutput &unit : units) {
    starts.push_back(address);
    for (auto [label, place] : llvm::zip_equal(unit.labels, unit.labelPlaces)) {
      auto [first, inserted] = placed.try_emplace(
          label.label, std::make_pair(address + label.address, place));
      if (inserted)
        continue;
      placedOnce = false;
      InFlightDiagnostic diagnostic =
          emitError(place) << "'" << vorlu::mavo::LabelOp::getOperationName()
                           << "' op places the label \""
                           << label.label.getName() << "\" a second time";
      diagnostic.attachNote(first->second.second) << "first placed here";
    }
    address += unit.size;
  }
  if (!placedOnce)
    return failure();
  bool defaultSyntax = options.format == OutputFormat::Assembly &&
                       options.syntax == AssemblySyntax::Default;
  if (defaultSyntax) {
    for (UnitOutput &unit : units) {
      output << unit.text;
      unit = UnitOutput();
    }
    return success();
  }
  if (failed(checkAddressLimit(options, units, starts, address)))
    return failure();

  // Then addresses: every pending instruction is resolved before anything
  // is written, and each that cannot be is reported at its place.
  auto findLabel = [&](vorlu::mavo::LabelAttr label) -> std::optional<uint64_t> {
    auto it = placed.find(label);
    if (it == placed.end())
      return std::nullopt;
    return it->second.first;
  };
  // An object refers to the labels no unit places: another object defines
  // them.
  bool externalLabels = options.layout.externalLabels ||
                        options.format == OutputFormat::Object;
  bool resolvedAll = true;
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    SmallVector<LaidOutInstruction, 0> out;
    if (failed(ProgramLayout::resolvePending(
            context, unit.pending, starts[index], findLabel, out,
            *options.layout.target, unit.pendingPlaces, externalLabels))) {
      resolvedAll = false;
      continue;
    }
    unit.pending.assign(std::make_move_iterator(out.begin()),
                        std::make_move_iterator(out.end()));
  }
  if (!resolvedAll)
    return failure();

  // What is written from here on is kept only if all of it is: the caller
  // drops `output` on failure.
  ProgramEmitter writer(context, options, names, output);
  std::vector<PlacedLabel> labels;
  for (size_t index = 0; index < units.size(); ++index)
    for (const PlacedLabel &label : units[index].labels)
      labels.push_back({label.label, uint32_t(starts[index] + label.address),
                        nullptr, label.section, label.isGlobal});
  writer.writeHeader(labels);

  ObjectContents object(*options.layout.target, options.layout.textAddress);
  if (options.format == OutputFormat::Object) {
    object.reserve((address - options.layout.textAddress) / 4);
    for (const PlacedLabel &label : labels)
      object.addLabel(label);
  }
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    StringRef text = unit.text;
    auto writeText = [&](size_t begin, size_t end) {
      StringRef piece = text.slice(begin, end);
      if (options.format == OutputFormat::Object)
        object.addWords(piece);
      else
        output << piece;
    };
    size_t written = 0, next = 0;
    for (size_t hole : unit.holes) {
      writeText(written, hole);
      written = hole;
      // An `la` is two instructions.
      size_t count = unit.pending[next].startsLoadAddress ? 2 : 1;
      for (size_t i = 0; i < count; ++i, ++next) {
        const LaidOutInstruction &instruction = unit.pending[next];
        bool wroteWord = options.format == OutputFormat::Object
                             ? succeeded(object.addInstruction(instruction))
                             : succeeded(writer.writeInstruction(instruction));
        if (!wroteWord) {
          const PendingPlace &place = unit.pendingPlaces[next];
          emitError(place.location)
              << "'" << instruction.name.getStringRef()
              << "' op wrote no machine word for its operands";
          return failure();
        }
      }
    }
    writeText(written, text.size());
    unit.text.clear();
    unit.text.shrink_to_fit();
  }
  if (options.format == OutputFormat::Object) {
    // An object the MC layer refuses, at the program's first instruction.
    std::string error;
    if (failed(object.write(output, error))) {
      Location location = UnknownLoc::get(context);
      for (const UnitOutput &unit : units)
        if (unit.firstInstructionPlace) {
          location = *unit.firstInstructionPlace;
          break;
        }
      return emitError(location) << "cannot write an object file: " << error;
    }
  }
  return success();
}

