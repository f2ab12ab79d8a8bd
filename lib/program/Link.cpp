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

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using namespace vorlu::mavotest::program::detail;

std::optional<LogicalResult> vorlu::mavotest::program::detail::linkUnits(
    MLIRContext *context, const EmissionOptions &options,
    const SourceValueNames &names, std::vector<UnitOutput> &units,
    raw_ostream &output) {
  // Regions are placed after the whole text, by the whole program's layout.
  if (llvm::any_of(units, [](const UnitOutput &unit) {
        return unit.holdsRegions;
      }))
    return std::nullopt;
  // An object refers to the labels no unit places: another object defines
  // them.
  LayoutOptions layoutOptions = options.layout;
  layoutOptions.externalLabels |= options.format == OutputFormat::Object;
  ProgramLinker linker(context, layoutOptions);
  // Sizes first: each unit starts where the one before it ends, and each
  // label it places is at its offset from there. A label placed again is
  // reported at each later placement, and nothing is written then.
  std::vector<KeptUnitPlaces> places;
  places.reserve(units.size());
  for (UnitOutput &unit : units) {
    places.emplace_back(unit.labelPlaces, unit.pendingPlaces,
                        unit.instructionPlaces);
    linker.addUnit(/*laidOutFrom=*/0, unit.size, unit.labels, places.back());
  }
  if (!linker.placedEveryLabelOnce())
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
  if (failed(linker.placeSections()))
    return failure();

  // Then addresses: every pending instruction is resolved before anything
  // is written, and each that cannot be is reported at its place.
  bool resolvedAll = true;
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    SmallVector<LaidOutInstruction, 0> out;
    if (failed(linker.resolvePending(index, unit.pending, out))) {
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
  ArrayRef<PlacedLabel> labels = linker.getLabels();
  writer.writeHeader(labels);

  ObjectContents object(*options.layout.target, options.layout.textAddress);
  if (options.format == OutputFormat::Object) {
    object.reserve((linker.getTextEnd() - options.layout.textAddress) / 4);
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

