//===- Outputs.h - what every output of a program is written by -*- C++ -*-===//
//
// The writers of the program's outputs, shared by the whole program's
// emission (Outputs.cpp), its units' (Units.cpp) and the link step that
// puts the units together (Link.cpp): one emitter per format, one object
// writer.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_PROGRAM_OUTPUTS_H
#define MAVOTEST_LIB_PROGRAM_OUTPUTS_H

#include "ListingWriter.h"
#include "Operands.h"
#include "Units.h"

#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/ExecutableFile.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/ObjectFile.h"
#include "mavotest/Program/SourceValueNames.h"
#include "mavotest/Program/Target.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/EndianStream.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/FormatVariadic.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorlu::mavotest::program::detail {

using namespace mlir;
using llvm::raw_ostream;
using llvm::StringRef;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;

/// A listing line's address: 8 columns of lower-case hexadecimal digits,
/// filled with zeros for a label and with blanks for an instruction, as
/// `objdump -d` writes them.
inline void formatListingAddress(char *field, uint32_t address, bool isLabel) {
  for (int i = 7; i >= 0; --i, address >>= 4)
    field[i] = llvm::hexdigit(address & 0xF, /*LowerCase=*/true);
  if (!isLabel)
    for (int i = 0; i < 7 && field[i] == '0'; ++i)
      field[i] = ' ';
}

inline void writeListingAddress(raw_ostream &os, uint64_t address, bool isLabel) {
  char field[8];
  formatListingAddress(field, uint32_t(address), isLabel);
  os.write(field, 8);
}

/// What an object holds, gathered in address order from a laid-out program
/// or from the outputs of its units, for the one object writer: every label
/// added before the first instruction.
class ObjectContents {
public:
  ObjectContents(const TargetDescription &target, uint64_t textStart)
      : target(target), textStart(textStart),
        textSection(unsigned(&target.getTextSection() - target.sections.data())) {}

  void reserve(size_t instructions) { words.reserve(instructions); }

  /// The data sections of a layout, before their labels: each region at
  /// its distance from its section's start, as standard assembly writes
  /// it. An object has no addresses: a linker places the sections, and a
  /// section placed at the layout's address puts every region back at its
  /// own, those with an address of their own included.
  void addDataSections(std::vector<DataSectionImage> images) {
    for (DataSectionImage &image : images) {
      for (const LaidOutRegion *region : image.regions)
        regionStarts.push_back({region->source, region->section,
                                region->address,
                                region->address - image.address});
      dataSections.push_back(
          {{image.section, image.alignment, image.size, {}},
           std::move(image.bytes)});
    }
  }

  /// A placed label, as a symbol: global where the program says so, local
  /// otherwise; in a region at its offset there.
  void addLabel(const PlacedLabel &label) {
    StringRef name = label.label.getName();
    uint64_t offset = label.address - textStart;
    if (label.section != textSection) {
      // The region that places it, or the last to start at or before it.
      const RegionStart *start = nullptr;
      for (const RegionStart &region : regionStarts) {
        if (label.placement && region.source == label.placement) {
          start = &region;
          break;
        }
        if (region.section == label.section &&
            region.address <= label.address)
          start = &region;
      }
      offset = start ? start->offset + (label.address - start->address) : 0;
    }
    symbols.push_back(
        {name, uint32_t(offset), label.isGlobal, label.section});
    sectionOf.try_emplace(name, label.section);
  }

  /// The word of a laid-out instruction, with the relocation its label
  /// operand needs; fails when its class writes no word.
  LogicalResult addInstruction(const LaidOutInstruction &instruction) {
    std::optional<uint32_t> word = getMachineWord(instruction);
    if (!word)
      return failure();
    words.push_back(*word);
    addRelocation(instruction);
    return success();
  }

  /// Words written before, as little-endian bytes.
  void addWords(StringRef bytes) {
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
      words.push_back(llvm::support::endian::read32le(bytes.data() + at));
    relocatesLowPart = false;
  }

  /// Writes the object into `output`; on failure writes nothing and says
  /// why in `error`.
  LogicalResult write(raw_ostream &output, std::string &error) const {
    SmallVector<char, 0> object;
    ObjectFileContents contents;
    contents.words = words;
    contents.symbols = symbols;
    contents.relocations = relocations;
    contents.undefinedSymbols = undefinedSymbols;
    // The sections in the target's order.
    std::vector<ObjectDataSection> data;
    for (const DataSection &section : dataSections) {
      data.push_back(section.header);
      data.back().bytes = section.bytes;
    }
    llvm::sort(data, [](const ObjectDataSection &a, const ObjectDataSection &b) {
      return a.section < b.section;
    });
    contents.dataSections = data;
    if (failed(writeObjectFile(target, contents, object, error)))
      return failure();
    output << StringRef(object.data(), object.size());
    return success();
  }

private:
  /// What a linker completes the word of `instruction` with: every
  /// absolute address, and every distance to a label outside the text
  /// section or outside the object. A distance within the text section is
  /// the same wherever a linker puts it, and stays as the layout wrote it.
  void addRelocation(const LaidOutInstruction &instruction) {
    bool lowPartFollows = relocatesLowPart;
    relocatesLowPart = false;
    if (!instruction.label)
      return;
    StringRef name = instruction.label.getName();
    auto defined = sectionOf.find(name);
    bool inText = defined != sectionOf.end() && defined->second == textSection;
    std::optional<RelocationKind> kind;
    switch (instruction.reference) {
    case LabelReference::AbsoluteHigh:
      kind = RelocationKind::AbsoluteHigh20;
      break;
    case LabelReference::PcRelative:
      if (!inText)
        kind = instruction.name.getInterface<MachineInstructionOpInterface>()
                           ->getFormat() == InstructionFormat::B
                   ? RelocationKind::Branch
                   : RelocationKind::Jump;
      break;
    case LabelReference::PcRelativeHigh:
      if (!inText) {
        kind = RelocationKind::PcRelativeHigh20;
        relocatesLowPart = instruction.startsLoadAddress;
      }
      break;
    case LabelReference::PcRelativeLow:
      if (lowPartFollows)
        kind = RelocationKind::PcRelativeLow12I;
      break;
    case LabelReference::None:
    case LabelReference::Pending:
      break;
    }
    if (!kind)
      return;
    relocations.push_back(
        {uint32_t(instruction.address - textStart), name, *kind, textSection});
    if (defined == sectionOf.end()) {
      sectionOf.try_emplace(name, kUndefined);
      undefinedSymbols.push_back(name);
    }
  }

  /// The section of a symbol that no section holds.
  static constexpr unsigned kUndefined = ~0u;

  const TargetDescription &target;
  uint64_t textStart;
  unsigned textSection;
  std::vector<uint32_t> words;
  std::vector<ObjectSymbol> symbols;
  std::vector<ObjectRelocation> relocations;
  std::vector<StringRef> undefinedSymbols;
  /// A data section that holds regions, and its bytes.
  struct DataSection {
    ObjectDataSection header;
    std::vector<uint8_t> bytes;
  };
  std::vector<DataSection> dataSections;
  /// Where each region starts, in the layout and in its section.
  struct RegionStart {
    Operation *source;
    unsigned section;
    uint64_t address;
    uint64_t offset;
  };
  std::vector<RegionStart> regionStarts;
  /// The section of each symbol, defined or not.
  llvm::DenseMap<StringRef, unsigned> sectionOf;
  /// Whether the instruction added last is the high part of an `la` whose
  /// low part is relocated too.
  bool relocatesLowPart = false;
};

/// What an executable holds, gathered from a laid-out program for the
/// executable writer: the words at the text address, the regions at theirs,
/// the labels as symbols, the entry.
class ExecutableContents {
public:
  ExecutableContents(const TargetDescription &target,
                     const ProgramLayout &layout)
      : target(target), layout(layout) {}

  /// The machine words of the instructions; stops at the first whose class
  /// writes none and returns it, else null.
  const LaidOutInstruction *addInstructions() {
    text.reserve(4 * layout.getInstructions().size());
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      std::optional<uint32_t> word = getMachineWord(instruction);
      if (!word)
        return &instruction;
      char bytes[4];
      llvm::support::endian::write32le(bytes, *word);
      text.insert(text.end(), bytes, bytes + 4);
    }
    return nullptr;
  }

  /// The regions, each in its section. Regions of one section that follow
  /// each other with less than a page between them are one section of the
  /// file (the gaps zeros), named as the target's section; a region further
  /// away, or after one of another section, starts another, named after the
  /// section and the region (".data.table"), so that regions placed far
  /// apart do not fill the file with the zeros between them.
  void addRegions() {
    const LaidOutRegion *previous = nullptr;
    for (const LaidOutRegion &region : layout.getRegions()) {
      if (!previous || previous->section != region.section ||
          region.address - previous->getEndAddress() >= kExecutablePageSize)
        startData(region);
      DataSection &data = this->data.back();
      data.end = region.getEndAddress();
      data.alignment = std::max(data.alignment, region.alignment);
      if (!region.contents.empty()) {
        data.bytes.resize(data.end - data.address);
        llvm::copy(region.contents,
                   data.bytes.begin() + (region.address - data.address));
      }
      previous = &region;
    }
  }

  /// The image to write, starting at `entry`.
  ExecutableImage getImage(uint64_t entry) const {
    ExecutableImage image;
    image.entry = entry;
    const SectionDescription &textSection = target.getTextSection();
    image.sections.push_back({textSection.name, textSection.kind,
                              layout.getStartAddress(), text.size(),
                              uint64_t(1) << textSection.alignmentLog2, text});
    for (const DataSection &section : data)
      image.sections.push_back(
          {section.name, target.sections[section.section].kind,
           section.address, section.end - section.address, section.alignment,
           section.bytes});
    for (const PlacedLabel &label : layout.getLabels())
      image.symbols.push_back({label.label.getName(), label.address,
                               findSection(label), label.isGlobal});
    return image;
  }

private:
  /// A section of the file that holds regions of one section of the
  /// target.
  struct DataSection {
    std::string name;
    unsigned section;
    uint64_t address, end, alignment;
    std::vector<uint8_t> bytes;
  };

  void startData(const LaidOutRegion &region) {
    const SectionDescription &section = target.sections[region.section];
    bool first = llvm::none_of(data, [&](const DataSection &other) {
      return other.section == region.section;
    });
    data.push_back({first ? section.name.str()
                          : (section.name + "." + region.name).str(),
                    region.section, region.address, region.address,
                    uint64_t(1) << section.alignmentLog2, {}});
  }

  /// The image's section of a label: the text, or the one that holds the
  /// label's address among those of its section (a label at a region's
  /// end belongs to the region).
  unsigned findSection(const PlacedLabel &label) const {
    for (size_t i = 0; i < data.size(); ++i)
      if (data[i].section == label.section &&
          data[i].address <= label.address && label.address <= data[i].end)
        return i + 1;
    return 0;
  }

  const TargetDescription &target;
  const ProgramLayout &layout;
  std::vector<uint8_t> text;
  std::vector<DataSection> data;
};

/// Writes a program in one of the formats into a buffer; or one unit of a
/// program, with the instructions that wait for the whole program's labels
/// left out.
class ProgramEmitter {
public:
  ProgramEmitter(MLIRContext *context, const EmissionOptions &options,
                 const SourceValueNames &names, raw_ostream &text,
                 UnitOutput *unit = nullptr)
      : context(context), options(options), names(names), operands(names),
        text(text), unit(unit) {}

  /// Standard assembly, the listing and an object hold the initialized data
  /// section from its first region to the end of its last, the distances
  /// between regions as zeros: regions placed far apart would make them
  /// gigabytes. (An executable gives a far region a section of its own.)
  LogicalResult checkDataSpan(const ProgramLayout &layout) {
    unsigned data = options.layout.target->getSection(SectionKind::Data);
    for (const DataSectionImage &image :
         layout.getDataSections(/*withBytes=*/false)) {
      if (image.section != data || image.size <= kMaxDataSectionSize)
        continue;
      for (const LaidOutRegion *region : image.regions)
        if (region->getEndAddress() - image.address > kMaxDataSectionSize)
          return emitRegionError(*region)
                 << "ends .data " << (region->getEndAddress() - image.address)
                 << " bytes after its start at "
                 << llvm::formatv("{0:x8}", image.address).str()
                 << ", more than the " << (kMaxDataSectionSize >> 20)
                 << " MiB this output holds it in; an executable gives a "
                    "region far from the others a section of its own";
    }
    return success();
  }

  LogicalResult emit(Block &program) {
    this->program = &program;
    if (options.format == OutputFormat::Assembly &&
        options.syntax == AssemblySyntax::Default)
      return emitDefaultAssembly(program);
    // An object refers to what it does not place; another object defines
    // it.
    LayoutOptions layoutOptions = options.layout;
    layoutOptions.externalLabels |= options.format == OutputFormat::Object;
    FailureOr<ProgramLayout> layout =
        unit ? ProgramLayout::layOutUnit(context, program, layoutOptions,
                                         names, /*isOneOfMany=*/true)
             : ProgramLayout::compute(context, program, layoutOptions, names);
    if (failed(layout))
      return failure();
    if (options.format != OutputFormat::Binary &&
        options.format != OutputFormat::Executable &&
        failed(checkDataSpan(*layout)))
      return failure();
    // One line per instruction and label, and for machine words at most
    // eight digits and a newline per instruction: made once, not grown.
    lines.reserve(lines.size() + layout->getInstructions().size() +
                  layout->getLabels().size());
    if (options.format == OutputFormat::Binary)
      text.reserveExtraSpace(9 * layout->getInstructions().size());
    LogicalResult emitted = emitLaidOut(*layout);
    if (unit) {
      unit->size = layout->getEndAddress();
      for (const PlacedLabel &label : layout->getLabels()) {
        unit->labels.push_back({label.label, label.address, nullptr,
                                label.section, label.isGlobal});
        unit->labelPlaces.push_back(label.placement->getLoc());
      }
      keepRegions(layout->getRegions());
      keepInstructionPlaces(layout->getInstructions());
    }
    return emitted;
  }

  /// Writes the program's first lines, which depend on every label it
  /// places.
  void writeHeader(ArrayRef<PlacedLabel> labels) {
    if (options.format != OutputFormat::Assembly)
      return;
    const TargetDescription &target = *options.layout.target;
    const SectionDescription &section = target.getTextSection();
    text << target.assemblyPrologue << '\t' << section.name << "\n\t.p2align "
         << section.alignmentLog2 << '\n';
    for (const PlacedLabel &label : labels)
      if (label.isGlobal)
        text << "\t.globl " << label.label.getName() << "\n";
    endFixedLines();
  }

  /// Writes what follows the text: in standard assembly each data section
  /// with its regions, their labels and bytes; in a listing the contents of
  /// the data section.
  void writeData(const ProgramLayout &layout) {
    if (layout.getRegions().empty())
      return;
    if (options.format == OutputFormat::Assembly)
      writeDataAssembly(layout);
    else if (options.format == OutputFormat::Listing)
      writeDataListing(layout);
  }

  /// Writes the line of a placed label, if the format has one.
  void writeLabel(const PlacedLabel &label) {
    switch (options.format) {
    case OutputFormat::Assembly:
      text << label.label.getName() << ':';
      endLine(label.placement);
      return;
    case OutputFormat::Listing:
      if (!listing->hasSymbolLine(label))
        return;
      writeListingAddress(text, label.address, /*isLabel=*/true);
      text << " <" << label.label.getName() << ">:";
      endLine(label.placement);
      return;
    case OutputFormat::Binary:
    case OutputFormat::Object:
    case OutputFormat::Executable:
      return;
    }
  }

  /// Writes the line of a laid-out instruction; for an object its word.
  LogicalResult writeInstruction(const LaidOutInstruction &instruction) {
    switch (options.format) {
    case OutputFormat::Binary: {
      // The emitters write straight into the output, one word per line.
      uint64_t start = text.tell();
      instruction.name.getInterface<InstructionOpInterface>()
          ->printInstructionBinary(text, instruction.operands);
      if (text.tell() == start)
        return reportNoWord(instruction);
      endLine(instruction.source);
      return success();
    }
    case OutputFormat::Assembly:
      // `%pcrel_lo(1b)` of the next instruction refers to this one.
      if (instruction.reference == LabelReference::PcRelativeHigh &&
          instruction.startsLoadAddress)
        text << "1:";
      text << '\t';
      writeStandardAssembly(text, instruction);
      endLine(instruction.source);
      return success();
    case OutputFormat::Listing: {
      // What `objdump -d` shows: address, word and text per instruction.
      std::optional<uint32_t> word = getMachineWord(instruction);
      if (!word)
        return reportNoWord(instruction);
      if (listing->needsStartLine(instruction.address)) {
        writeListingAddress(text, instruction.address, /*isLabel=*/true);
        text << " <";
        listing->writeSymbolic(text, instruction.address);
        text << ">:";
        endLine(instruction.source);
      }
      writeListingAddress(text, instruction.address, /*isLabel=*/false);
      text << ":\t" << llvm::format_hex_no_prefix(*word, 8) << '\t';
      listing->writeInstruction(text, instruction);
      endLine(instruction.source);
      return success();
    }
    // An executable is written from the linked layout; its words are these.
    case OutputFormat::Executable:
    case OutputFormat::Object: {
      std::optional<uint32_t> word = getMachineWord(instruction);
      if (!word)
        return reportNoWord(instruction);
      char bytes[4];
      llvm::support::endian::write32le(bytes, *word);
      text.write(bytes, 4);
      return success();
    }
    }
    llvm_unreachable("unknown output format");
  }

private:
  /// The instructions' own texts, one line each, and a `name:` line where a
  /// label is placed; label operands are written by name, so nothing needs
  /// an address.
  LogicalResult emitDefaultAssembly(Block &program) {
    bool emittedAll = true;
    LabelPlacements placements;
    SmallVector<Attribute, 3> constants;
    for (Operation &topLevel : program)
      topLevel.walk<WalkOrder::PreOrder>([&](Operation *op) {
        if (isa<vorlu::mavo::LabelOp>(op)) {
          if (vorlu::mavo::LabelAttr label = placements.place(op)) {
            text << label.getName() << ':';
            endLine(op);
            // Other units must not place it again.
            if (unit) {
              unit->labels.push_back({label, 0, nullptr});
              unit->labelPlaces.push_back(op->getLoc());
            }
            return;
          }
          emittedAll = false;
          return;
        }
        if (auto region = dyn_cast<vorlu::mavo::MemoryRegionOp>(op)) {
          if (!writeDialectRegion(region, placements))
            emittedAll = false;
          return;
        }
        auto instruction = dyn_cast<InstructionOpInterface>(op);
        if (!instruction)
          return;
        if (failed(operands.read(op, constants))) {
          emittedAll = false;
          return;
        }
        uint64_t start = text.tell();
        instruction.printInstructionAssembly(text, constants);
        // Emitters write nothing for operands they cannot encode; an empty
        // line would silently shift every later instruction.
        if (text.tell() == start) {
          op->emitOpError() << "wrote no assembly text for its operands";
          emittedAll = false;
          return;
        }
        endLine(op);
      });
    return success(emittedAll);
  }

  /// Each data section: `.p2align` of its largest alignment, so that a
  /// linker puts it at such a multiple, then each region at its distance
  /// from the section's start (`.zero` between regions), its labels at
  /// their offsets, its initial bytes as `.byte` and the zeros after them
  /// as `.zero`: what GNU as and llvm-mc both assemble into exactly the
  /// section's bytes.
  void writeDataAssembly(const ProgramLayout &layout) {
    const TargetDescription &target = *options.layout.target;
    // The regions' labels follow the text's: each region's name, then its
    // labels, region after region in address order.
    llvm::DenseMap<const LaidOutRegion *, ArrayRef<PlacedLabel>> regionLabels;
    ArrayRef<PlacedLabel> labels = layout.getLabels().drop_while(
        [](const PlacedLabel &label) { return label.section == 0; });
    for (const LaidOutRegion &region : layout.getRegions()) {
      size_t count = std::min(labels.size(), 1 + region.labels.size());
      regionLabels[&region] = labels.take_front(count);
      labels = labels.drop_front(count);
    }
    for (const DataSectionImage &image : layout.getDataSections()) {
      text << '\t' << target.sections[image.section].name << "\n\t.p2align "
           << llvm::Log2_64(image.alignment) << '\n';
      uint64_t address = image.address;
      for (const LaidOutRegion *region : image.regions) {
        writeZeros(region->address - address);
        uint64_t offset = 0;
        for (const PlacedLabel &label : regionLabels.lookup(region)) {
          writeRegionBytes(*region, offset, label.address - region->address);
          offset = label.address - region->address;
          text << label.label.getName() << ':';
          endLine(region->source);
        }
        writeRegionBytes(*region, offset, region->size);
        address = region->getEndAddress();
      }
    }
  }

  /// The bytes of `region` from offset `begin` to `end`: its initial bytes
  /// as `.byte`, 16 a line, the zeros after them as `.zero`.
  void writeRegionBytes(const LaidOutRegion &region, uint64_t begin,
                        uint64_t end) {
    uint64_t given = std::min<uint64_t>(end, region.contents.size());
    for (uint64_t at = begin; at < given; at += 16) {
      text << "\t.byte ";
      for (uint64_t i = at; i < std::min(given, at + 16); ++i)
        text << (i == at ? "" : ", ") << unsigned(region.contents[i]);
      text << '\n';
    }
    writeZeros(end - std::max(begin, given));
    endFixedLines();
  }

  void writeZeros(uint64_t count) {
    if (count > 0)
      text << "\t.zero " << count << '\n';
    endFixedLines();
  }

  /// The data section as `objdump -s -j .data` shows it: after a blank
  /// line and the section's title, 16 bytes a line, its address (at least
  /// 4 digits, as many as its last address needs), the bytes in groups of
  /// 4, and the printable ones as text. The zero-data section holds no
  /// contents to show, as in objdump.
  void writeDataListing(const ProgramLayout &layout) {
    const TargetDescription &target = *options.layout.target;
    for (const DataSectionImage &image : layout.getDataSections()) {
      if (target.sections[image.section].kind == SectionKind::ZeroData)
        continue;
      text << "\nContents of section " << target.sections[image.section].name
           << ":\n";
      uint64_t last = image.address + image.size - 1;
      unsigned width = std::max(4u, unsigned(llvm::utohexstr(last).size()));
      for (uint64_t line = 0; line < image.size; line += 16) {
        text << ' ' << llvm::format_hex_no_prefix(image.address + line, width)
             << ' ';
        for (uint64_t i = line; i < line + 16; ++i) {
          if (i < image.size)
            text << llvm::format_hex_no_prefix(image.bytes[i], 2);
          else
            text << "  ";
          if (i % 4 == 3)
            text << ' ';
        }
        text << ' ';
        for (uint64_t i = line; i < line + 16; ++i)
          text << (i >= image.size                 ? ' '
                   : llvm::isPrint(image.bytes[i]) ? char(image.bytes[i])
                                                   : '.');
        text << '\n';
      }
    }
    endFixedLines();
  }

  /// A region in dialect syntax: its operation as the host dialect prints
  /// it, without its result and type (`mavo.memory_region @table size 16
  /// ...`), on one line. Its name and labels are placed like labels.
  bool writeDialectRegion(vorlu::mavo::MemoryRegionOp region,
                          LabelPlacements &placements) {
    SmallVector<vorlu::mavo::LabelAttr> names = {
        vorlu::mavo::LabelAttr::get(context, region.getRegionName())};
    for (const auto &label : region.getRegionLabels())
      names.push_back(vorlu::mavo::LabelAttr::get(context, label.name));
    bool placedAll = true;
    for (vorlu::mavo::LabelAttr name : names) {
      if (!placements.placeName(name, region)) {
        placedAll = false;
        continue;
      }
      // Other units must not place it again.
      if (unit) {
        unit->labels.push_back({name, 0, nullptr});
        unit->labelPlaces.push_back(region.getLoc());
      }
    }
    if (!placedAll)
      return false;
    // Written part by part: printing the operation would number every
    // value of its function first.
    text << region->getName() << " @" << region.getRegionName() << " size "
         << region.getSize();
    if (region.getAlignment() != 1)
      text << " align " << region.getAlignment();
    if (std::optional<int64_t> address = region.getAddress())
      text << " at " << *address;
    if (StringAttr bytes = region.getInitialBytesAttr())
      text << " bytes " << bytes;
    if (DictionaryAttr labels = region.getLabelsAttr())
      text << " labels " << labels;
    if (ArrayAttr globals = region.getGlobalLabelsAttr())
      text << " global " << globals;
    endLine(region);
    return true;
  }

  LogicalResult reportNoWord(const LaidOutInstruction &instruction) {
    // Written after its unit is gone, it is reported at no place: its unit
    // wrote the word of every instruction it laid out, so only one that
    // waited for the program's labels gets here.
    if (!instruction.source)
      return emitError(UnknownLoc::get(context))
             << "'" << instruction.name.getStringRef()
             << "' op wrote no machine word for its operands";
    return instruction.source->emitOpError()
           << "wrote no machine word for its operands";
  }

  /// Visits the text's labels and instructions in program order: each label
  /// before the instruction at its address.
  template <typename LabelFn, typename InstructionFn>
  static LogicalResult walkInOrder(const ProgramLayout &layout, LabelFn onLabel,
                                   InstructionFn onInstruction) {
    // The regions' labels follow the text's.
    ArrayRef<PlacedLabel> labels = layout.getLabels().take_while(
        [](const PlacedLabel &label) { return label.section == 0; });
    size_t nextLabel = 0;
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      for (; nextLabel < labels.size() &&
             labels[nextLabel].address <= instruction.address;
           ++nextLabel)
        onLabel(labels[nextLabel]);
      if (failed(onInstruction(instruction)))
        return failure();
    }
    for (; nextLabel < labels.size(); ++nextLabel)
      onLabel(labels[nextLabel]);
    return success();
  }

  /// Standard assembly (a file that GNU as and llvm-mc assemble into the
  /// binary output's words: no compressed instructions and no relaxation,
  /// so that every instruction stays the one word written here), binary
  /// text, a listing, or an object.
  LogicalResult emitLaidOut(const ProgramLayout &layout) {
    bool writesSymbols = options.format == OutputFormat::Object ||
                         options.format == OutputFormat::Executable ||
                         options.format == OutputFormat::Assembly;
    if (writesSymbols && failed(checkSymbols(layout)))
      return failure();
    if (unit && writesLinkedLayout(options.format))
      return keepInstructions(layout);
    if (!unit)
      return writeLaidOut(layout);
    return walkInOrder(
        layout, [&](const PlacedLabel &label) { writeLabel(label); },
        [&](const LaidOutInstruction &instruction) {
          if (instruction.reference == LabelReference::Pending)
            return hold(instruction);
          return writeInstruction(instruction);
        });
  }

public:
  /// Whether a program in `format` is written from its linked layout
  /// whole: a listing line names the nearest label and follows addresses
  /// across instructions, and an executable's entry and segments are the
  /// whole program's. Its units keep their instructions for the link step
  /// and write nothing.
  static bool writesLinkedLayout(OutputFormat format) {
    return format == OutputFormat::Listing ||
           format == OutputFormat::Executable;
  }

  /// Writes a whole laid-out program, its names checked: the header, the
  /// text, then the data.
  LogicalResult writeLaidOut(const ProgramLayout &layout) {
    writeHeader(layout.getLabels());
    if (options.format == OutputFormat::Listing)
      listing.emplace(layout.getLabels(), layout.getRegions(),
                      layout.getStartAddress(), layout.getEndAddress());
    if (options.format == OutputFormat::Object)
      return emitObject(layout);
    if (options.format == OutputFormat::Executable)
      return emitExecutable(layout);
    if (failed(walkInOrder(
            layout, [&](const PlacedLabel &label) { writeLabel(label); },
            [&](const LaidOutInstruction &instruction) {
              return writeInstruction(instruction);
            })))
      return failure();
    writeData(layout);
    return success();
  }

private:
  /// Keeps every instruction of a unit for the link step, which writes them
  /// from the linked layout; those that wait for the program's labels with
  /// where they are reported. What the unit knows to write no word is
  /// reported here.
  LogicalResult keepInstructions(const ProgramLayout &layout) {
    unit->pending.reserve(layout.getInstructions().size());
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      if (instruction.reference == LabelReference::Pending) {
        if (failed(hold(instruction)))
          return failure();
        continue;
      }
      if (!getMachineWord(instruction))
        return reportNoWord(instruction);
      unit->pending.push_back(instruction);
      unit->pending.back().source = nullptr;
    }
    return success();
  }

  /// Keeps a unit's regions for the link step, which places them: each
  /// without its operation, its name and labels among the unit's labels
  /// (at their offsets in the region), placed where the region is.
  void keepRegions(ArrayRef<LaidOutRegion> regions) {
    for (const LaidOutRegion &region : regions) {
      Location place = region.source->getLoc();
      unit->labels.push_back(
          {vorlu::mavo::LabelAttr::get(context, region.name), 0, nullptr,
           region.section, region.isGlobal});
      unit->labelPlaces.push_back(place);
      for (const LaidOutRegion::Label &label : region.labels) {
        unit->labels.push_back(
            {vorlu::mavo::LabelAttr::get(context, label.name),
             uint32_t(label.offset), nullptr, region.section, label.isGlobal});
        unit->labelPlaces.push_back(place);
      }
      unit->regions.push_back(region);
      unit->regions.back().source = nullptr;
    }
  }

  /// Keeps what the link step reports a unit's instructions by: the first
  /// one's place for an object, and every one's when the unit is asked to.
  void keepInstructionPlaces(ArrayRef<LaidOutInstruction> instructions) {
    if (instructions.empty())
      return;
    if (options.format == OutputFormat::Object)
      unit->firstInstructionPlace = instructions.front().source->getLoc();
    if (!unit->keepsInstructionPlaces)
      return;
    Operation *previous = nullptr;
    for (const LaidOutInstruction &instruction : instructions) {
      // Both halves of an `la` are one operation, reported once.
      if (instruction.source == previous)
        continue;
      previous = instruction.source;
      unit->instructionPlaces.push_back(
          {instruction.address, previous->getLoc(),
           previous->getName().getStringRef().str()});
    }
  }

  /// Leaves an instruction of a unit to the whole program's labels: what it
  /// writes goes here, between what is written before and after it.
  LogicalResult hold(const LaidOutInstruction &instruction) {
    // Its label is written into its line once resolved.
    if (holdsLineBreak(instruction.label.getName()))
      return success(reportLineBreak(instruction.source,
                                     instruction.label.getName()));
    unit->holes.push_back(text.tell());
    unit->pending.push_back(instruction);
    unit->pending.back().source = nullptr;
    // What the link step needs to report it as its own layout would have,
    // once its operation is gone.
    Operation *op = instruction.source;
    unit->pendingPlaces.push_back(
        {op->getLoc(), operands.describeOperand(op->getOpOperands().back())});
    return success();
  }

  /// Objects and standard assembly hold labels as symbols. A label made in
  /// C++ without the name rule's check (`LabelAttr::get`) is refused here: a
  /// line break or NUL as in every other output (a symbol's name would end
  /// at its first NUL in the object's string table), any other name the
  /// rule refuses in the rule's own words, at the operation that uses it.
  LogicalResult checkSymbols(const ProgramLayout &layout) {
    bool namesFit = true;
    auto check = [&](Operation *op, vorlu::mavo::LabelAttr label) {
      StringRef name = label.getName();
      if (holdsLineBreak(name)) {
        namesFit = reportLineBreak(op, name);
      } else if (!vorlu::mavo::LabelAttr::isValidName(name)) {
        (void)vorlu::mavo::LabelAttr::verify(
            [&] { return op->emitOpError(); }, name);
        namesFit = false;
      }
    };
    for (const PlacedLabel &label : layout.getLabels())
      check(label.placement, label.label);
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (instruction.label)
        check(instruction.source, instruction.label);
    return success(namesFit);
  }

  LogicalResult emitObject(const ProgramLayout &layout) {
    ObjectContents object(*options.layout.target, layout.getStartAddress());
    object.reserve(layout.getInstructions().size());
    object.addDataSections(layout.getDataSections());
    for (const PlacedLabel &label : layout.getLabels())
      object.addLabel(label);
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (failed(object.addInstruction(instruction)))
        return reportNoWord(instruction);
    std::string error;
    if (failed(object.write(text, error))) {
      Location location =
          layout.getInstructions().empty()
              ? Location(UnknownLoc::get(context))
              : layout.getInstructions().front().source->getLoc();
      return emitError(location) << "cannot write an object file: " << error;
    }
    return success();
  }

  LogicalResult emitExecutable(const ProgramLayout &layout) {
    ExecutableContents executable(*options.layout.target, layout);
    if (const LaidOutInstruction *noWord = executable.addInstructions())
      return reportNoWord(*noWord);
    executable.addRegions();
    // The entry label, which the layout has checked is placed, else the
    // first instruction.
    const PlacedLabel *entry = layout.getEntry();
    SmallVector<char, 0> file;
    std::string error;
    if (failed(writeExecutableFile(
            *options.layout.target,
            executable.getImage(entry ? entry->address
                                      : layout.getStartAddress()),
            file, error)))
      return emitError(program && !program->empty()
                           ? program->front().getLoc()
                           : Location(UnknownLoc::get(context)))
             << "cannot write an executable file: " << error;
    text << StringRef(file.data(), file.size());
    return success();
  }

public:
  /// Checks that each line written, now all of `written`, holds no line
  /// break or NUL but the newline that ends it: whatever reaches the
  /// emitters from outside the verifiers (a C++ caller, another host's
  /// attributes) must not turn one instruction into several lines. Reports
  /// every operation whose line does.
  LogicalResult checkLines(StringRef written) const {
    bool clean = true;
    Operation *reported = nullptr;
    for (const WrittenLine &line : lines) {
      StringRef content = written.slice(line.begin, line.end - 1);
      // Both halves of an `la` report once.
      if (line.op && line.op != reported && holdsLineBreak(content)) {
        clean = reportLineBreak(line.op, content);
        reported = line.op;
      }
    }
    return success(clean);
  }

private:
  /// Ends the line that `op` (an instruction or a label placement) wrote.
  /// Lines written for the whole program's labels, after their units are
  /// gone, have no operation and were checked before.
  void endLine(Operation *op) {
    text << '\n';
    uint64_t end = text.tell();
    if (op)
      lines.push_back({lineStart, end, op});
    lineStart = end;
  }

  /// Ends the lines of fixed text written since the last line.
  void endFixedLines() { lineStart = text.tell(); }

  static bool holdsLineBreak(StringRef text) {
    return llvm::any_of(
        text, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
  }

  /// Reports that `op` would write `text` with a line break or NUL in it.
  static bool reportLineBreak(Operation *op, StringRef text) {
    std::string escaped;
    llvm::raw_string_ostream os(escaped);
    llvm::printEscapedString(text, os);
    op->emitOpError() << "would write a line break or NUL into the output "
                         "(\""
                      << escaped
                      << "\"); every instruction and label must be one line";
    return false;
  }

  /// Where a line starts and ends in the text (past its newline) and which
  /// operation wrote it.
  struct WrittenLine {
    uint64_t begin;
    uint64_t end;
    Operation *op;
  };

  MLIRContext *context;
  const EmissionOptions &options;
  const SourceValueNames &names;
  OperandReader operands;
  raw_ostream &text;
  /// The unit being emitted, when the program is emitted unit by unit.
  UnitOutput *unit;
  /// The program or unit being emitted.
  Block *program = nullptr;
  std::vector<WrittenLine> lines;
  /// What a listing's lines depend on beyond their own instruction.
  std::optional<ListingWriter> listing;
  /// Where the line being written starts.
  uint64_t lineStart = 0;
};

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_OUTPUTS_H
