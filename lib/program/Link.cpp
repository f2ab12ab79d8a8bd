//===- Link.cpp - a program's units put together --------------------------===//
//
// The link step of a program's outputs: the units of a program, each laid
// out and emitted on its own from address 0, are linked by the layout's
// link step (`ProgramLinker`: their starts, their labels' addresses, the
// regions after the text, the instructions that waited) and the program is
// written in program order, its data after its text. What only the whole
// program shows (a label placed in two units, never placed or out of
// reach, a program past the end of the address space, a region that does
// not fit, an object the MC layer refuses) is reported here, at the places
// the units kept, in the whole program's layout's words.
//
//===----------------------------------------------------------------------===//

#include "Outputs.h"
#include "Units.h"

#include "llvm/ADT/STLExtras.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using namespace vorlu::mavotest::program::detail;

/// Gives each region of `unit` the place it is reported at: that of its
/// name, the first of its names and labels among the unit's labels of
/// other sections than the text.
static void locateRegions(UnitOutput &unit) {
  size_t next = 0;
  for (LaidOutRegion &region : unit.regions) {
    while (unit.labels[next].section == 0)
      ++next;
    region.location = unit.labelPlaces[next];
    next += 1 + region.labels.size();
  }
}

LogicalResult vorlu::mavotest::program::detail::linkUnits(
    MLIRContext *context, const EmissionOptions &options,
    const SourceValueNames &names, std::vector<UnitOutput> &units,
    raw_ostream &output) {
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
    places.emplace_back(unit.labels, unit.labelPlaces, unit.pendingPlaces,
                        unit.instructionPlaces);
    linker.addUnit(/*laidOutFrom=*/0, unit.size, unit.labels, places.back());
    locateRegions(unit);
    linker.addRegions(unit.regions);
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
  // is written, and each that cannot be is reported at its place. A
  // listing and an executable are written from the whole linked layout,
  // whose instructions the units kept.
  bool writesLayout = ProgramEmitter::writesLinkedLayout(options.format);
  std::vector<LaidOutInstruction> instructions;
  bool resolvedAll = true;
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    if (writesLayout) {
      FailureOr<std::vector<LaidOutInstruction>> linked =
          linker.linkInstructions(index, std::move(unit.pending));
      unit.pending = {};
      if (failed(linked)) {
        resolvedAll = false;
        continue;
      }
      if (instructions.empty())
        instructions = std::move(*linked);
      else
        llvm::append_range(instructions, *linked);
      continue;
    }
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
  // The entry of a program read unit by unit is reported at no place: the
  // module that names it is not among the units.
  FailureOr<ProgramLayout> linked =
      linker.finish(UnknownLoc::get(context), std::move(instructions));
  if (failed(linked))
    return failure();

  // What is written from here on is kept only if all of it is: the caller
  // drops `output` on failure.
  ProgramEmitter writer(context, options, names, output);
  if (options.format != OutputFormat::Binary &&
      options.format != OutputFormat::Executable &&
      failed(writer.checkDataSpan(*linked)))
    return failure();
  if (writesLayout)
    return writer.writeLaidOut(*linked);
  ArrayRef<PlacedLabel> labels = linked->getLabels();
  writer.writeHeader(labels);

  ObjectContents object(*options.layout.target, options.layout.textAddress);
  if (options.format == OutputFormat::Object) {
    object.reserve((linked->getEndAddress() - options.layout.textAddress) / 4);
    object.addDataSections(linked->getDataSections());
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
  writer.writeData(*linked);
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

