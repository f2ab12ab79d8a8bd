//===- Emission.cpp - a whole test program as text, words or an object ----===//
//
// Every output is emitted into memory first and written only when every
// instruction could be emitted, so a failing run leaves no partial program.
// Each instruction's text and word come from its operation class's own
// static emitters; this file adds what belongs to the program: label lines,
// addresses, the standard file's directives and the target operands as
// assemblers read them.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"

#include "mavotest/Program/Contents.h"

#include "Operands.h"

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/ObjectFile.h"
#include "mavotest/Program/SourceValueNames.h"

#include "Streaming.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/EndianStream.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstring>
#include <string>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;
using vorlu::mavotest::program::detail::UnitOutput;

void vorlu::mavotest::program::registerProgramDialects(
    DialectRegistry &registry) {
  registry.insert<func::FuncDialect, arith::ArithDialect,
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();
}

//===----------------------------------------------------------------------===//
// One laid-out instruction
//===----------------------------------------------------------------------===//

std::optional<uint32_t> vorlu::mavotest::program::getMachineWord(
    const LaidOutInstruction &instruction) {
  SmallString<8> hex;
  llvm::raw_svector_ostream os(hex);
  instruction.name.getInterface<InstructionOpInterface>()
      ->printInstructionBinary(os, instruction.operands);
  uint32_t word;
  if (hex.empty() || StringRef(hex).getAsInteger(16, word))
    return std::nullopt;
  return word;
}

/// `.+N` or `.-N`: an offset from the instruction's own address.
static void writePcRelative(raw_ostream &os, int64_t offset) {
  os << (offset < 0 ? ".-" : ".+") << (offset < 0 ? -offset : offset);
}

void vorlu::mavotest::program::writeStandardAssembly(
    raw_ostream &os, const LaidOutInstruction &instruction, bool forListing) {
  SmallString<48> text;
  llvm::raw_svector_ostream textStream(text);
  instruction.name.getInterface<InstructionOpInterface>()
      ->printInstructionAssembly(textStream, instruction.operands);
  InstructionFormat format =
      instruction.name.getInterface<MachineInstructionOpInterface>()
          ->getFormat();

  // Only the last operand, the target, is written otherwise; it follows the
  // text's last ", ".
  size_t targetStart = StringRef(text).rfind(", ");
  if (targetStart == StringRef::npos) {
    os << text;
    return;
  }
  os << StringRef(text).take_front(targetStart + 2);
  StringRef name = instruction.label ? instruction.label.getName() : "";
  switch (instruction.reference) {
  case LabelReference::PcRelative:
    // Assemblers turn a branch or jump to a symbol they cannot prove near
    // enough into a longer sequence, which they do well inside the reach
    // (GNU as and llvm-mc both expand a branch 4092 bytes ahead when other
    // branches lie between): the offset is written as a number, which
    // leaves them nothing to decide, and the label as a comment.
    if (forListing) {
      os << name;
      return;
    }
    writePcRelative(
        os, cast<ImmediateAttr>(instruction.operands.back()).getValue()
                .getSExtValue());
    os << " # " << name;
    return;
  case LabelReference::PcRelativeHigh:
    os << "%pcrel_hi(" << name << ")";
    return;
  case LabelReference::PcRelativeLow:
    os << "%pcrel_lo(" << (forListing ? name : StringRef("1b")) << ")";
    return;
  case LabelReference::AbsoluteHigh:
    os << "%hi(" << name << ")";
    return;
  case LabelReference::None:
  // Never written: resolved first.
  case LabelReference::Pending:
    break;
  }

  auto value = dyn_cast<ImmediateAttr>(instruction.operands.back());
  if (value &&
      (format == InstructionFormat::B || format == InstructionFormat::J)) {
    // What the word holds: bit 0 is not encoded.
    writePcRelative(os, value.getValue().getSExtValue() & ~int64_t(1));
    return;
  }
  if (value && format == InstructionFormat::U) {
    os << (value.getValue().getZExtValue() >> 12);
    return;
  }
  os << StringRef(text).drop_front(targetStart + 2);
}

//===----------------------------------------------------------------------===//
// Listing lines, as objdump disassembles the linked program
//===----------------------------------------------------------------------===//

namespace {

/// Writes a laid-out program's instructions as `objdump -d -M no-aliases`
/// disassembles the program once GNU ld has linked it at its text address:
/// operands joined by "," alone, branch and jump targets as absolute
/// addresses with the symbol they follow, shift amounts and upper
/// immediates in hexadecimal, and as a comment the address that objdump
/// works out for an access or `addi` from the `lui` or `auipc` of its base,
/// so that the two diff line for line.
class ListingWriter {
public:
  ListingWriter(ArrayRef<PlacedLabel> labels, uint32_t textAddress,
                uint64_t endAddress)
      : symbols(labels.begin(), labels.end()), textAddress(textAddress),
        endAddress(endAddress) {
    // GNU as keeps labels named `.L...` (assembler-local on ELF) out of the
    // symbol table, so objdump never names them.
    llvm::erase_if(symbols, [](const PlacedLabel &label) {
      return label.label.getName().starts_with(".L");
    });
    // objdump's order among symbols of one address, whose first it names:
    // the global entry label before local ones, then by name.
    llvm::stable_sort(symbols, [](const PlacedLabel &a, const PlacedLabel &b) {
      if (a.address != b.address)
        return a.address < b.address;
      bool aEntry = a.label.getName() == kEntryLabelName;
      bool bEntry = b.label.getName() == kEntryLabelName;
      if (aEntry != bEntry)
        return aEntry;
      return a.label.getName() < b.label.getName();
    });
  }

  /// Whether objdump writes `label`'s line: it names one symbol per
  /// address, and none past the last instruction.
  bool hasSymbolLine(const PlacedLabel &label) const {
    const PlacedLabel *named = symbolAt(label.address);
    return label.address < endAddress && named &&
           named->label == label.label;
  }

  /// Whether the instruction at `address` opens the listing without a label
  /// of its own, where objdump writes a line for the symbol nearest to it.
  bool needsStartLine(uint32_t address) const {
    return address == textAddress && !symbolAt(address);
  }

  /// `10080 <loop+0x8>`: an address and the symbol it follows (or, before
  /// the first, precedes); `.text` in a program without labels.
  void writeAddress(raw_ostream &os, uint32_t address) const {
    os << llvm::format("%x", address) << " <";
    writeSymbolic(os, address);
    os << '>';
  }

  /// `loop+0x8`, `loop-0x4` or `loop`: `address` by its nearest symbol.
  void writeSymbolic(raw_ostream &os, uint32_t address) const {
    StringRef name = ".text";
    uint32_t base = textAddress;
    if (const PlacedLabel *symbol = nearestSymbol(address)) {
      name = symbol->label.getName();
      base = symbol->address;
    }
    os << name;
    if (address > base)
      os << "+0x" << llvm::utohexstr(address - base, /*LowerCase=*/true);
    else if (address < base)
      os << "-0x" << llvm::utohexstr(base - address, /*LowerCase=*/true);
  }

  /// Writes the instruction's mnemonic and operands, and notes what a later
  /// instruction's comment depends on.
  void writeInstruction(raw_ostream &os,
                        const LaidOutInstruction &instruction) {
    SmallString<48> text;
    llvm::raw_svector_ostream textStream(text);
    instruction.name.getInterface<InstructionOpInterface>()
        ->printInstructionAssembly(textStream, instruction.operands);
    auto machine =
        instruction.name.getInterface<MachineInstructionOpInterface>();
    InstructionFormat format = machine->getFormat();

    auto [mnemonic, operandText] = StringRef(text).split(' ');
    os << mnemonic;
    if (operandText.empty())
      return;
    os << '\t';
    SmallVector<StringRef, 3> pieces;
    operandText.split(pieces, ", ");
    // Registers, decimal immediates and `offset(base)` are as the
    // instruction writes them; only the last operand differs.
    for (StringRef piece : ArrayRef<StringRef>(pieces).drop_back())
      os << piece << ',';
    auto last = dyn_cast<ImmediateAttr>(instruction.operands.back());
    // Offsets are signed; shift amounts and upper immediates as unsigned
    // as their fields.
    uint32_t lastValue = 0;
    if (last)
      lastValue = format == InstructionFormat::B || format == InstructionFormat::J
                      ? uint32_t(last.getValue().getSExtValue())
                      : uint32_t(last.getValue().getZExtValue());
    switch (last ? format : InstructionFormat::Pseudo) {
    case InstructionFormat::B:
    case InstructionFormat::J:
      // What the word holds: bit 0 is not encoded.
      writeAddress(os, instruction.address + (lastValue & ~uint32_t(1)));
      break;
    case InstructionFormat::U:
      os << "0x" << llvm::utohexstr(lastValue >> 12, /*LowerCase=*/true);
      break;
    case InstructionFormat::IShift:
      os << "0x" << llvm::utohexstr(lastValue, /*LowerCase=*/true);
      break;
    default:
      os << pieces.back();
      break;
    }

    if (std::optional<uint32_t> address =
            trackAddress(instruction, format, operandText.contains('('))) {
      os << " # ";
      writeAddress(os, *address);
    }
  }

private:
  static unsigned registerNumber(Attribute operand) {
    return cast<vorlu::mavo::RegisterAttrInterface>(operand).getClassIndex();
  }

  /// Follows objdump's reading of addresses: `lui` and `auipc` leave the
  /// upper part of an address in their register, which the next access
  /// through it (a load, store or `jalr`) or `addi` from it completes and
  /// forgets; an access through `zero` or `tp` without one is at its offset.
  /// Returns the address of the instruction's comment, if it has one.
  std::optional<uint32_t> trackAddress(const LaidOutInstruction &instruction,
                                       InstructionFormat format,
                                       bool offsetAndBase) {
    ArrayRef<Attribute> operands = instruction.operands;
    auto machine =
        instruction.name.getInterface<MachineInstructionOpInterface>();
    if (format == InstructionFormat::U) {
      auto value = dyn_cast<ImmediateAttr>(operands.back());
      if (!value)
        return std::nullopt;
      uint32_t high = uint32_t(value.getValue().getZExtValue()) & ~0xFFFu;
      if (machine->getLabelFixup() == LabelFixup::PcRelativeHigh)
        high += instruction.address;
      upperParts[registerNumber(operands[0])] = high;
      return std::nullopt;
    }
    bool access = format == InstructionFormat::S ||
                  (format == InstructionFormat::I && offsetAndBase);
    TypeID op = instruction.name.getTypeID();
    bool addImmediate = op == TypeID::get<ADDI>();
    if ((!access && !addImmediate) || operands.size() != 3)
      return std::nullopt;
    auto offset = dyn_cast<ImmediateAttr>(operands[2]);
    if (!offset)
      return std::nullopt;
    unsigned base = registerNumber(operands[1]);
    uint32_t offsetValue = uint32_t(offset.getValue().getSExtValue());
    if (addImmediate && !access)
      return base == 0 ? std::nullopt : completeAddress(base, offsetValue);
    std::optional<uint32_t> address = completeAddress(base, offsetValue);
    // objdump reads a `jalr`'s offset a second time, as it reads an
    // `addi`'s: through `zero` or `tp` that second reading is the one shown.
    if (op == TypeID::get<JALROp>())
      if (std::optional<uint32_t> again = completeAddress(base, offsetValue))
        address = again;
    return address;
  }

  std::optional<uint32_t> completeAddress(unsigned base, uint32_t offset) {
    constexpr unsigned kThreadPointer = 4;
    if (std::optional<uint32_t> &upper = upperParts[base]) {
      uint32_t address = (base == 0 ? 0 : *upper) + offset;
      upper.reset();
      return address;
    }
    if (base == 0 || base == kThreadPointer)
      return offset;
    return std::nullopt;
  }

  /// The symbol objdump names at exactly `address`, if any.
  const PlacedLabel *symbolAt(uint32_t address) const {
    auto it = llvm::partition_point(symbols, [&](const PlacedLabel &symbol) {
      return symbol.address < address;
    });
    return it != symbols.end() && it->address == address ? &*it : nullptr;
  }

  /// The first symbol at the highest address not above `address`, or the
  /// first of all when every symbol lies above it; null without symbols.
  const PlacedLabel *nearestSymbol(uint32_t address) const {
    if (symbols.empty())
      return nullptr;
    auto above = llvm::partition_point(symbols, [&](const PlacedLabel &symbol) {
      return symbol.address <= address;
    });
    if (above == symbols.begin())
      return &symbols.front();
    return symbolAt(std::prev(above)->address);
  }

  std::vector<PlacedLabel> symbols;
  uint32_t textAddress;
  uint64_t endAddress;
  /// What `lui` or `auipc` last left in each register, until used.
  std::optional<uint32_t> upperParts[32];
};

} // namespace

//===----------------------------------------------------------------------===//
// Programs
//===----------------------------------------------------------------------===//

namespace {

/// A listing line's address: 8 columns of lower-case hexadecimal digits,
/// filled with zeros for a label and with blanks for an instruction, as
/// `objdump -d` writes them.
void formatListingAddress(char *field, uint32_t address, bool isLabel) {
  for (int i = 7; i >= 0; --i, address >>= 4)
    field[i] = llvm::hexdigit(address & 0xF, /*LowerCase=*/true);
  if (!isLabel)
    for (int i = 0; i < 7 && field[i] == '0'; ++i)
      field[i] = ' ';
}

void writeListingAddress(raw_ostream &os, uint64_t address, bool isLabel) {
  char field[8];
  formatListingAddress(field, uint32_t(address), isLabel);
  os.write(field, 8);
}

/// Moves listing lines laid out from address 0 to where they are in a
/// program that places them from `start` on, in place: every line begins
/// with its address in 8 columns, followed by " <" on a label's line and by
/// ":" on an instruction's.
void moveListingLines(std::string &lines, uint64_t start) {
  char *line = lines.data(), *end = lines.data() + lines.size();
  while (line + 8 < end) {
    uint32_t address = 0;
    for (int i = 0; i < 8; ++i)
      if (line[i] != ' ')
        address = address * 16 + llvm::hexDigitValue(line[i]);
    formatListingAddress(line, uint32_t(start + address), line[8] != ':');
    line = static_cast<char *>(std::memchr(line, '\n', end - line));
    if (!line)
      return;
    ++line;
  }
}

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

  LogicalResult emit(Block &program) {
    if (options.format == OutputFormat::Assembly &&
        options.syntax == AssemblySyntax::Default)
      return emitDefaultAssembly(program);
    FailureOr<ProgramLayout> layout =
        unit ? ProgramLayout::computeUnit(context, program, options.layout,
                                          names)
             : ProgramLayout::compute(context, program, options.layout, names);
    if (failed(layout))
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
      for (const PlacedLabel &label : layout->getLabels())
        unit->labels.push_back({label.label, label.address, nullptr});
    }
    return emitted;
  }

  /// Writes the program's first lines, which depend on every label it
  /// places.
  void writeHeader(ArrayRef<PlacedLabel> labels) {
    if (options.format != OutputFormat::Assembly)
      return;
    text << "\t.option norvc\n\t.option norelax\n\t.text\n\t.p2align 2\n";
    for (const PlacedLabel &label : labels)
      if (label.label.getName() == kEntryLabelName)
        text << "\t.globl " << kEntryLabelName << "\n";
    endFixedLines();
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
            if (unit)
              unit->labels.push_back({label, 0, nullptr});
            return;
          }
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

  LogicalResult reportNoWord(const LaidOutInstruction &instruction) {
    // Without its operation (written after its unit is gone) the whole
    // program's run reports it.
    if (!instruction.source)
      return failure();
    return instruction.source->emitOpError()
           << "wrote no machine word for its operands";
  }

  /// Visits labels and instructions in program order: each label before
  /// the instruction at its address.
  template <typename LabelFn, typename InstructionFn>
  static LogicalResult walkInOrder(const ProgramLayout &layout, LabelFn onLabel,
                                   InstructionFn onInstruction) {
    ArrayRef<PlacedLabel> labels = layout.getLabels();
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
    if (options.format == OutputFormat::Object && failed(checkSymbols(layout)))
      return failure();
    if (!unit)
      writeHeader(layout.getLabels());
    if (options.format == OutputFormat::Listing)
      listing.emplace(layout.getLabels(), layout.getStartAddress(),
                      layout.getEndAddress());
    if (options.format == OutputFormat::Object && !unit)
      return emitObject(layout);
    return walkInOrder(
        layout, [&](const PlacedLabel &label) { writeLabel(label); },
        [&](const LaidOutInstruction &instruction) {
          if (instruction.reference == LabelReference::Pending)
            return hold(instruction);
          return writeInstruction(instruction);
        });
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
    return success();
  }

  /// A symbol's name ends at its first NUL in the object's string table;
  /// line breaks are refused as in every other output.
  LogicalResult checkSymbols(const ProgramLayout &layout) {
    bool namesFit = true;
    for (const PlacedLabel &label : layout.getLabels())
      if (holdsLineBreak(label.label.getName()))
        namesFit = reportLineBreak(label.placement, label.label.getName());
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (instruction.label && holdsLineBreak(instruction.label.getName()))
        namesFit = reportLineBreak(instruction.source,
                                   instruction.label.getName());
    return success(namesFit);
  }

  LogicalResult emitObject(const ProgramLayout &layout) {
    std::vector<uint32_t> words;
    words.reserve(layout.getInstructions().size());
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      std::optional<uint32_t> word = getMachineWord(instruction);
      if (!word)
        return reportNoWord(instruction);
      words.push_back(*word);
    }
    std::vector<ObjectSymbol> symbols;
    std::vector<ObjectHighRelocation> relocations;
    uint32_t start = layout.getStartAddress();
    for (const PlacedLabel &label : layout.getLabels())
      symbols.push_back({label.label.getName(), label.address - start});
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (instruction.reference == LabelReference::AbsoluteHigh)
        relocations.push_back(
            {instruction.address - start, instruction.label.getName()});
    SmallVector<char, 0> object;
    std::string error;
    if (failed(writeObjectFile(words, symbols, relocations, object, error))) {
      Location location =
          layout.getInstructions().empty()
              ? Location(UnknownLoc::get(context))
              : layout.getInstructions().front().source->getLoc();
      return emitError(location) << "cannot write an object file: " << error;
    }
    text << StringRef(object.data(), object.size());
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
  std::vector<WrittenLine> lines;
  /// What a listing's lines depend on beyond their own instruction.
  std::optional<ListingWriter> listing;
  /// Where the line being written starts.
  uint64_t lineStart = 0;
};

/// Emits `program` whole into `output`, or as one unit into `unit`.
LogicalResult emitProgramOrUnit(MLIRContext *context, Block &program,
                                const EmissionOptions &options,
                                const SourceValueNames &names,
                                raw_ostream *output, UnitOutput *unit) {
  // Reported beside whatever emission finds, so one run shows every fault.
  bool holdsOnlyProgram = succeeded(verifyProgramContents(program));
  // One buffered stream for the whole program: the emitters' many small
  // writes are copies into the buffer, not calls into the string.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  textStream.SetBuffered();
  ProgramEmitter emitter(context, options, names, textStream, unit);
  LogicalResult emitted = emitter.emit(program);
  textStream.flush();
  // Every line is checked even when emission failed, so that each fault is
  // reported at once.
  bool linesClean = succeeded(emitter.checkLines(text));
  if (!holdsOnlyProgram || failed(emitted) || !linesClean)
    return failure();
  if (unit)
    unit->text = std::move(text);
  else
    *output << text;
  return success();
}

} // namespace

LogicalResult vorlu::mavotest::program::emitProgram(
    MLIRContext *context, Block &program, const EmissionOptions &options,
    const SourceValueNames &names, raw_ostream &output) {
  return emitProgramOrUnit(context, program, options, names, &output,
                           /*unit=*/nullptr);
}

LogicalResult vorlu::mavotest::program::detail::emitUnit(
    MLIRContext *context, Block &unit, const EmissionOptions &options,
    const SourceValueNames &names, UnitOutput &output) {
  return emitProgramOrUnit(context, unit, options, names, /*output=*/nullptr,
                           &output);
}

LogicalResult vorlu::mavotest::program::detail::writeUnits(
    MLIRContext *context, const EmissionOptions &options,
    const SourceValueNames &names, std::vector<UnitOutput> &units,
    raw_ostream &output) {
  // Sizes first: each unit starts where the one before it ends, and each
  // label it places is at its offset from there.
  std::vector<uint64_t> starts;
  starts.reserve(units.size());
  llvm::DenseMap<vorlu::mavo::LabelAttr, uint64_t> addresses;
  uint64_t address = options.layout.textAddress;
  for (UnitOutput &unit : units) {
    starts.push_back(address);
    for (PlacedLabel &label : unit.labels)
      if (!addresses.try_emplace(label.label, address + label.address).second)
        return failure();
    address += unit.size;
  }
  bool defaultSyntax = options.format == OutputFormat::Assembly &&
                       options.syntax == AssemblySyntax::Default;
  if (defaultSyntax) {
    for (UnitOutput &unit : units) {
      output << unit.text;
      unit = UnitOutput();
    }
    return success();
  }
  // Past the end of the address space the whole program's layout says
  // where.
  if (!LayoutOptions::isValidTextAddress(options.layout.textAddress) ||
      address >= (uint64_t(1) << 32))
    return failure();

  // Then addresses: every pending instruction is resolved before anything
  // is written, since one that cannot be sends the program to its whole
  // layout.
  auto findLabel = [&](vorlu::mavo::LabelAttr label) -> std::optional<uint64_t> {
    auto it = addresses.find(label);
    if (it == addresses.end())
      return std::nullopt;
    return it->second;
  };
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    SmallVector<LaidOutInstruction, 0> out;
    if (failed(ProgramLayout::resolvePending(context, unit.pending,
                                             starts[index], findLabel, out)))
      return failure();
    unit.pending.assign(std::make_move_iterator(out.begin()),
                        std::make_move_iterator(out.end()));
  }

  // What is written from here on is kept only if all of it is: the caller
  // drops `output` on failure.
  ProgramEmitter writer(context, options, names, output);
  std::vector<PlacedLabel> labels;
  for (size_t index = 0; index < units.size(); ++index)
    for (const PlacedLabel &label : units[index].labels)
      labels.push_back({label.label, uint32_t(starts[index] + label.address),
                        nullptr});
  writer.writeHeader(labels);

  std::vector<uint32_t> words;
  if (options.format == OutputFormat::Object)
    words.reserve((address - options.layout.textAddress) / 4);
  std::vector<ObjectHighRelocation> relocations;
  for (size_t index = 0; index < units.size(); ++index) {
    UnitOutput &unit = units[index];
    if (options.format == OutputFormat::Listing)
      moveListingLines(unit.text, starts[index]);
    StringRef text = unit.text;
    auto writeText = [&](size_t begin, size_t end) {
      StringRef piece = text.slice(begin, end);
      if (options.format == OutputFormat::Object)
        for (size_t at = 0; at + 4 <= piece.size(); at += 4)
          words.push_back(llvm::support::endian::read32le(piece.data() + at));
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
        if (options.format == OutputFormat::Object) {
          std::optional<uint32_t> word = getMachineWord(instruction);
          if (!word)
            return failure();
          words.push_back(*word);
          if (instruction.reference == LabelReference::AbsoluteHigh)
            relocations.push_back(
                {uint32_t(instruction.address - options.layout.textAddress),
                 instruction.label.getName()});
        } else if (failed(writer.writeInstruction(instruction))) {
          return failure();
        }
      }
    }
    writeText(written, text.size());
    unit.text.clear();
    unit.text.shrink_to_fit();
  }
  if (options.format == OutputFormat::Object) {
    std::vector<ObjectSymbol> symbols;
    symbols.reserve(labels.size());
    for (const PlacedLabel &label : labels)
      symbols.push_back(
          {label.label.getName(),
           uint32_t(label.address - options.layout.textAddress)});
    // LLVM without its RISC-V target: the whole program's run says so.
    SmallVector<char, 0> object;
    std::string error;
    if (failed(writeObjectFile(words, symbols, relocations, object, error)))
      return failure();
    output << StringRef(object.data(), object.size());
  }
  return success();
}

/// Registers the program dialects in `context` and refuses bytecode input
/// unless it is trusted.
static LogicalResult prepareInput(const llvm::SourceMgr &sourceMgr,
                                  MLIRContext *context, bool trustBytecode) {
  DialectRegistry registry;
  registerProgramDialects(registry);
  context->appendDialectRegistry(registry);
  // Loaded before any thread parses: dialects are not loaded concurrently.
  if (context->isMultithreadingEnabled())
    context->loadAllAvailableDialects();

  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  if (!trustBytecode && isBytecode(input.getMemBufferRef()))
    return emitError(FileLineColLoc::get(context, input.getBufferIdentifier(),
                                         /*line=*/0, /*column=*/0))
           << "the input is MLIR bytecode, which is read only when it is "
              "trusted (--trust-bytecode): MLIR's bytecode reader does not "
              "check its input and can crash, hang or exhaust memory on a "
              "damaged or hostile file";
  return success();
}

LogicalResult vorlu::mavotest::program::parseProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    bool trustBytecode, Block &program) {
  if (failed(prepareInput(*sourceMgr, context, trustBytecode)))
    return failure();
  // Parsing verifies; errors are MLIR's own diagnostics.
  return parseSourceFile(sourceMgr, &program, ParserConfig(context));
}

LogicalResult vorlu::mavotest::program::translateProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, raw_ostream &output) {
  if (failed(prepareInput(*sourceMgr, context, options.trustBytecode)))
    return failure();

  if (detail::canTranslateByUnits(options))
    if (std::optional<LogicalResult> byUnits =
            detail::translateByUnits(sourceMgr, context, options, output)) {
      if (options.translatedByUnits)
        *options.translatedByUnits = true;
      return *byUnits;
    }

  Block program;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(context))))
    return failure();
  SourceValueNames names(*sourceMgr);
  return detail::emitParsedProgram(*sourceMgr, context, program, options,
                                   names, output);
}

LogicalResult vorlu::mavotest::program::detail::emitParsedProgram(
    const llvm::SourceMgr &sourceMgr, MLIRContext *context, Block &program,
    const EmissionOptions &options, const SourceValueNames &names,
    raw_ostream &output) {
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  if (!isBytecode(input.getMemBufferRef()))
    return emitProgram(context, program, options, names, output);

  // Bytecode may have been written without locations. Its diagnostics are
  // held: when one has no place, the operations are located by position
  // and the program emitted again, for the same diagnostics at places a
  // user can find.
  std::vector<Diagnostic> held;
  LogicalResult emitted = failure();
  {
    ScopedDiagnosticHandler hold(context, [&](Diagnostic &diagnostic) {
      held.push_back(std::move(diagnostic));
      return success();
    });
    emitted = emitProgram(context, program, options, names, output);
  }
  if (failed(emitted) && detail::anyWithoutPlace(held)) {
    Block *located = &program;
    if (program.getOperations().size() == 1)
      if (auto module = dyn_cast<ModuleOp>(program.front()))
        located = module.getBody();
    detail::locateByPosition(*located, input.getBufferIdentifier());
    return emitProgram(context, program, options, names, output);
  }
  for (Diagnostic &diagnostic : held)
    context->getDiagEngine().emit(std::move(diagnostic));
  return emitted;
}
