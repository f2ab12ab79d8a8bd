//===- ListingWriter.h - listing lines as objdump writes them ---*- C++ -*-===//
//
// What a listing line holds beyond its own instruction: the symbol a target
// follows, the label lines objdump writes, and the addresses objdump works
// out from an earlier `lui` or `auipc`.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_PROGRAM_LISTINGWRITER_H
#define MAVOTEST_LIB_PROGRAM_LISTINGWRITER_H

#include "mavotest/MAVOTestOps.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Layout.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorlu::mavotest::program::detail {

using namespace mlir;
using llvm::raw_ostream;
using llvm::StringRef;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;

/// Writes a laid-out program's instructions as `objdump -d -M no-aliases`
/// disassembles the program once GNU ld has linked it at its text address:
/// operands joined by "," alone, branch and jump targets as absolute
/// addresses with the symbol they follow, shift amounts and upper
/// immediates in hexadecimal, and as a comment the address that objdump
/// works out for an access or `addi` from the `lui` or `auipc` of its base,
/// so that the two diff line for line.
class ListingWriter {
public:
  ListingWriter(ArrayRef<PlacedLabel> labels, ArrayRef<LaidOutRegion> regions,
                uint32_t textAddress, uint64_t endAddress)
      : regions(regions), textAddress(textAddress), endAddress(endAddress) {
    // objdump names an address in the text by the text's symbols and one
    // in data by the data's; the regions' labels follow the text's.
    for (const PlacedLabel &label : labels)
      (label.section == 0 ? symbols : dataSymbols).push_back(label);
    prepareSymbols(symbols);
    prepareSymbols(dataSymbols);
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

  /// `loop+0x8`, `loop-0x4` or `loop`: `address` by its nearest symbol,
  /// one of its region's for an address in a region.
  void writeSymbolic(raw_ostream &os, uint32_t address) const {
    StringRef name = ".text";
    uint32_t base = textAddress;
    bool inData = llvm::any_of(regions, [&](const LaidOutRegion &region) {
      return region.address <= address && address < region.getEndAddress();
    });
    if (const PlacedLabel *symbol =
            nearestSymbol(inData ? dataSymbols : symbols, address)) {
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

  /// Leaves out of `symbols` what objdump never names and puts the rest in
  /// objdump's order.
  static void prepareSymbols(std::vector<PlacedLabel> &symbols) {
    // GNU as keeps labels named `.L...` (assembler-local on ELF) out of the
    // symbol table, so objdump never names them.
    llvm::erase_if(symbols, [](const PlacedLabel &label) {
      return label.label.getName().starts_with(".L");
    });
    // objdump's order among symbols of one address, whose first it names:
    // the global entry label before local ones, then by name.
    llvm::sort(symbols, [](const PlacedLabel &a, const PlacedLabel &b) {
      if (a.address != b.address)
        return a.address < b.address;
      bool aEntry = a.label.getName() == kEntryLabelName;
      bool bEntry = b.label.getName() == kEntryLabelName;
      if (aEntry != bEntry)
        return aEntry;
      return a.label.getName() < b.label.getName();
    });
  }

  /// The text's symbol objdump names at exactly `address`, if any.
  const PlacedLabel *symbolAt(uint32_t address) const {
    return symbolAt(symbols, address);
  }

  static const PlacedLabel *symbolAt(ArrayRef<PlacedLabel> symbols,
                                     uint32_t address) {
    auto it = llvm::partition_point(symbols, [&](const PlacedLabel &symbol) {
      return symbol.address < address;
    });
    return it != symbols.end() && it->address == address ? &*it : nullptr;
  }

  /// The first of `symbols` at the highest address not above `address`, or
  /// the first of all when every symbol lies above it; null without
  /// symbols.
  static const PlacedLabel *nearestSymbol(ArrayRef<PlacedLabel> symbols,
                                          uint32_t address) {
    if (symbols.empty())
      return nullptr;
    auto above = llvm::partition_point(symbols, [&](const PlacedLabel &symbol) {
      return symbol.address <= address;
    });
    if (above == symbols.begin())
      return &symbols.front();
    return symbolAt(symbols, std::prev(above)->address);
  }

  std::vector<PlacedLabel> symbols;
  std::vector<PlacedLabel> dataSymbols;
  ArrayRef<LaidOutRegion> regions;
  uint32_t textAddress;
  uint64_t endAddress;
  /// What `lui` or `auipc` last left in each register, until used.
  std::optional<uint32_t> upperParts[32];
};

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_LISTINGWRITER_H
