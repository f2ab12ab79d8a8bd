//===- Import.cpp - machine words and ELF files read as programs ----------===//

#include "mavotest/Program/Import.h"

#include "mavotest/Decoder.h"
#include "mavotest/Program/ElfFile.h"
#include "mavotest/Program/FileKind.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"
#include "mavotest/MAVOTestDialect.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/BinaryFormat/ELF.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <tuple>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;

namespace {
/// Builds an imported program in program order: what is declared ahead of
/// the instructions (memory regions, then one constant per distinct operand
/// value in the order of first use), then the instructions and the labels
/// placed among them.
class ImportedProgramBuilder {
public:
  ImportedProgramBuilder(MLIRContext *context, Location loc)
      : builder(context), module(ModuleOp::create(loc)) {}

  ModuleOp getModule() { return *module; }
  OwningOpRef<ModuleOp> takeModule() { return std::move(module); }

  /// Appends the instruction `decoded`.
  void appendInstruction(const DecodedInstruction &decoded, Location loc) {
    operands.clear();
    for (Attribute operand : decoded.operands)
      operands.push_back(getConstant(operand));
    builder.setInsertionPointToEnd(module->getBody());
    OperationState state(loc, decoded.name);
    state.addOperands(operands);
    builder.create(state);
  }

  /// Places the label `name` at the next instruction appended.
  void placeLabel(StringRef name, bool isGlobal, Location loc) {
    Value label =
        getConstant(vorlu::mavo::LabelAttr::get(builder.getContext(), name));
    builder.setInsertionPointToEnd(module->getBody());
    vorlu::mavo::LabelOp::create(builder, loc, label, isGlobal);
  }

  /// Sets the builder to declare something ahead of every instruction, after
  /// what is declared so far; `declared` is to be given what it made.
  OpBuilder &declareAhead() {
    if (lastAhead)
      builder.setInsertionPointAfter(lastAhead);
    else
      builder.setInsertionPointToStart(module->getBody());
    return builder;
  }
  void declared(Operation *op) { lastAhead = op; }

private:
  /// Constants are located at the module: they stand for no place of the
  /// input.
  Value getConstant(Attribute value) {
    Value &constant = constants[value];
    if (!constant) {
      Operation *op = vorlu::mavo::ConstantOp::create(
          declareAhead(), module->getLoc(), cast<TypedAttr>(value));
      declared(op);
      constant = op->getResult(0);
    }
    return constant;
  }

  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  llvm::DenseMap<Attribute, Value> constants;
  Operation *lastAhead = nullptr;
  SmallVector<Value, 3> operands;
};
} // namespace

/// An address or word as a message names it: 0x and 8 hexadecimal digits.
static std::string hex32(uint64_t value) {
  std::string text;
  llvm::raw_string_ostream(text) << llvm::format_hex(value, 10);
  return text;
}

/// The place of a whole file in diagnostics: its name, with no line to echo.
static Location getFileLocation(MLIRContext *context, StringRef fileName) {
  return FileLineColLoc::get(context, fileName, /*line=*/0, /*column=*/0);
}

/// Writes `module` as MLIR text, when there is one.
static LogicalResult printImported(OwningOpRef<ModuleOp> module,
                                   llvm::raw_ostream &output) {
  if (!module)
    return failure();
  module->print(output);
  output << "\n";
  return success();
}

//===----------------------------------------------------------------------===//
// Machine words
//===----------------------------------------------------------------------===//

/// The word a line holds: its hex digits, with an optional `0x`, once the
/// comment and the blanks around are gone. Nothing for a line without one.
static std::optional<StringRef> getWordText(StringRef line) {
  line = line.take_until([](char c) { return c == '#'; }).trim();
  if (line.empty())
    return std::nullopt;
  return line;
}

OwningOpRef<ModuleOp>
vorlu::mavotest::program::importMachineWords(const llvm::SourceMgr &sourceMgr,
                                             MLIRContext *context) {
  context->loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef fileName = input.getBufferIdentifier();
  if (!looksLikeText(input.getMemBufferRef())) {
    emitError(getFileLocation(context, fileName))
        << "the input is " << describeFileContents(input.getMemBufferRef())
        << ", not machine words in hexadecimal text"
        << (looksLikeElf(input.getMemBufferRef())
                ? "; --import-elf reads ELF files"
                : "");
    return nullptr;
  }
  ImportedProgramBuilder program(context,
                                 FileLineColLoc::get(context, fileName, 1, 1));

  bool allRead = true;
  SmallVector<StringRef> lines;
  input.getBuffer().split(lines, '\n');
  for (auto [index, line] : llvm::enumerate(lines)) {
    std::optional<StringRef> text = getWordText(line.rtrim('\r'));
    if (!text)
      continue;
    unsigned column = text->data() - line.data() + 1;
    Location loc = FileLineColLoc::get(context, fileName, index + 1, column);
    StringRef digits = *text;
    digits.consume_front_insensitive("0x");
    uint64_t word = 0;
    if (digits.empty() || digits.size() > 8 ||
        !llvm::all_of(digits, llvm::isHexDigit) ||
        digits.getAsInteger(16, word)) {
      emitError(loc) << "'" << *text
                     << "' is not a machine word: expected 1 to 8 "
                        "hexadecimal digits";
      allRead = false;
      continue;
    }
    std::optional<DecodedInstruction> decoded =
        decodeInstruction(context, uint32_t(word));
    if (!decoded) {
      emitError(loc) << "the word " << *text
                     << " is not an instruction of this target";
      allRead = false;
      continue;
    }
    if (allRead)
      program.appendInstruction(*decoded, loc);
  }
  if (!allRead)
    return nullptr;
  return program.takeModule();
}

LogicalResult
vorlu::mavotest::program::importBinaryProgram(const llvm::SourceMgr &sourceMgr,
                                              MLIRContext *context,
                                              llvm::raw_ostream &output) {
  return printImported(importMachineWords(sourceMgr, context), output);
}

//===----------------------------------------------------------------------===//
// ELF files
//===----------------------------------------------------------------------===//

namespace {
using ELFT = llvm::object::ELF32LE;

/// A label the file's symbols give: its name, where it goes in its section,
/// and whether other objects may refer to it.
struct ImportedLabel {
  StringRef name;
  uint64_t offset;
  bool isGlobal;
};

/// An allocated section that becomes part of the program: text, or a data
/// region.
struct ImportedSection {
  /// Its index in the section table, which symbols name.
  unsigned index;
  StringRef name;
  /// In an object, 0: its symbols' values are offsets into it.
  uint64_t address;
  uint64_t size;
  uint64_t alignment;
  /// Empty for a section without contents (`.bss`).
  ArrayRef<uint8_t> bytes;
  /// For a data region: its name in the program, and the labels inside it.
  std::string regionName;
  SmallVector<ImportedLabel> labels;

  uint64_t end() const { return address + size; }
};

/// Reads one RISC-V ELF32 file into a program; see `importElf`.
class ElfImporter {
public:
  ElfImporter(MLIRContext *context, const llvm::MemoryBuffer &input)
      : context(context), fileName(input.getBufferIdentifier()),
        fileLoc(getFileLocation(context, fileName)),
        contents(input.getMemBufferRef()) {}

  OwningOpRef<ModuleOp> run();

private:
  InFlightDiagnostic error() { return emitError(fileLoc); }
  InFlightDiagnostic warning() { return emitWarning(fileLoc); }
  /// Reports a fault in the file that LLVM's reader found.
  LogicalResult damaged(llvm::Error fault) {
    return error() << "the input is a damaged ELF file: "
                   << llvm::toString(std::move(fault));
  }

  LogicalResult readSections();
  LogicalResult decodeText();
  LogicalResult readSymbols();
  void placeSymbol(StringRef name, const ELFT::Sym &symbol);
  LogicalResult chooseEntry();
  void nameRegions();
  std::string getUniqueName(StringRef base);
  OwningOpRef<ModuleOp> build();

  MLIRContext *context;
  StringRef fileName;
  Location fileLoc;
  llvm::MemoryBufferRef contents;
  std::optional<llvm::object::ELF32LEObjectFile> file;
  bool isExecutable = false;

  /// The text sections by address, which follow one another.
  SmallVector<ImportedSection> text;
  SmallVector<ImportedSection> data;
  std::vector<DecodedInstruction> instructions;
  /// The labels before each instruction; the last entry holds those after
  /// the last instruction.
  std::vector<SmallVector<ImportedLabel, 1>> textLabels;
  /// Every name a label or region of the program has, with the address of
  /// labels (for a second symbol of the same name).
  llvm::StringMap<uint64_t> labelAddresses;
  llvm::StringSet<> takenNames;
  std::string entryName;

  uint64_t textStart() const { return text.empty() ? 0 : text.front().address; }
  uint64_t textEnd() const { return text.empty() ? 0 : text.back().end(); }
};
} // namespace

/// The kind of file `--import-elf` reads, as the ELF type says.
static bool isImportedType(unsigned type) {
  return type == llvm::ELF::ET_EXEC || type == llvm::ELF::ET_REL;
}

LogicalResult ElfImporter::readSections() {
  const llvm::object::ELFFile<ELFT> &elf = file->getELFFile();
  auto sections = cantFail(elf.sections());
  for (auto [index, section] : llvm::enumerate(sections)) {
    llvm::Expected<StringRef> name = elf.getSectionName(section);
    if (!name)
      return damaged(name.takeError());
    bool isRelocation = section.sh_type == llvm::ELF::SHT_REL ||
                        section.sh_type == llvm::ELF::SHT_RELA;
    // An object's relocations say what its words do not hold yet; an
    // executable's (ld --emit-relocs) are applied already.
    if (isRelocation && !isExecutable && section.sh_size != 0)
      return error() << "the input holds relocations ('" << *name
                     << "'), which --import-elf does not apply; link the "
                        "object into an executable first";
    if (!(section.sh_flags & llvm::ELF::SHF_ALLOC) || section.sh_size == 0)
      continue;
    ImportedSection imported;
    imported.index = index;
    imported.name = *name;
    imported.address = isExecutable ? section.sh_addr : 0;
    imported.size = section.sh_size;
    imported.alignment = std::max<uint64_t>(section.sh_addralign, 1);
    if (section.sh_type != llvm::ELF::SHT_NOBITS) {
      llvm::Expected<ArrayRef<uint8_t>> bytes = elf.getSectionContents(section);
      if (!bytes)
        return damaged(bytes.takeError());
      imported.bytes = *bytes;
    }
    if (section.sh_flags & llvm::ELF::SHF_EXECINSTR)
      text.push_back(std::move(imported));
    else
      data.push_back(std::move(imported));
  }

  // Sections at one address keep the order of the section table.
  auto byAddress = [](const ImportedSection &a, const ImportedSection &b) {
    return std::tie(a.address, a.index) < std::tie(b.address, b.index);
  };
  llvm::sort(text, byAddress);
  if (isExecutable)
    llvm::sort(data, byAddress);
  if (!isExecutable && text.size() > 1)
    return error() << "the input is an object with several sections of "
                      "instructions ('"
                   << text[0].name << "', '" << text[1].name
                   << "'), which only linking places; --import-elf reads "
                      "objects with one";
  for (const ImportedSection &section : text) {
    if (section.bytes.empty())
      return error() << "the section '" << section.name
                     << "' holds instructions but no contents";
    if (section.address % 4 != 0 || section.size % 4 != 0)
      return error() << "the section '" << section.name << "' at "
                     << hex32(section.address) << " holds " << section.size
                     << " bytes, not whole 4-byte words at a multiple of 4";
  }
  for (auto [before, after] : llvm::zip(text, llvm::drop_begin(text)))
    if (after.address != before.end())
      return error() << "the sections of instructions '" << before.name << "' ("
                     << hex32(before.address) << " to " << hex32(before.end())
                     << ") and '" << after.name << "' (at "
                     << hex32(after.address)
                     << ") do not follow one another; a program's text is one "
                        "run of instructions";
  return success();
}

LogicalResult ElfImporter::decodeText() {
  bool allDecoded = true;
  for (const ImportedSection &section : text) {
    for (size_t offset = 0; offset < section.size; offset += 4) {
      uint32_t word = llvm::support::endian::read32le(&section.bytes[offset]);
      std::optional<DecodedInstruction> decoded =
          decodeInstruction(context, word);
      if (!decoded) {
        error() << "the word " << hex32(word) << " at "
                << hex32(section.address + offset) << " in '" << section.name
                << "' is not an instruction of this target";
        allDecoded = false;
        continue;
      }
      instructions.push_back(std::move(*decoded));
    }
  }
  textLabels.resize(instructions.size() + 1);
  return success(allDecoded);
}

/// Whether `name` is a mapping symbol, which marks where code or data
/// starts for disassemblers: `$x`, `$x<ISA string>`, `$d`.
static bool isMappingSymbol(StringRef name) {
  return name == "$d" || name.starts_with("$x") || name.starts_with("$d.");
}

LogicalResult ElfImporter::readSymbols() {
  const llvm::object::ELFFile<ELFT> &elf = file->getELFFile();
  auto sections = cantFail(elf.sections());
  for (const ELFT::Shdr &table : sections) {
    if (table.sh_type != llvm::ELF::SHT_SYMTAB)
      continue;
    llvm::Expected<ELFT::SymRange> symbols = elf.symbols(&table);
    if (!symbols)
      return damaged(symbols.takeError());
    llvm::Expected<StringRef> names =
        elf.getStringTableForSymtab(table, sections);
    if (!names)
      return damaged(names.takeError());
    for (const ELFT::Sym &symbol : llvm::drop_begin(*symbols)) {
      llvm::Expected<StringRef> name = symbol.getName(*names);
      if (!name)
        return damaged(name.takeError());
      unsigned type = symbol.getType();
      if (name->empty() || type == llvm::ELF::STT_SECTION ||
          type == llvm::ELF::STT_FILE || type == llvm::ELF::STT_TLS ||
          symbol.isUndefined() || symbol.isCommon() || isMappingSymbol(*name))
        continue;
      placeSymbol(*name, symbol);
    }
  }
  return success();
}

void ElfImporter::placeSymbol(StringRef name, const ELFT::Sym &symbol) {
  uint64_t value = symbol.st_value;
  // In an executable the value is an address; in an object, an offset into
  // the symbol's own section.
  auto addressIn = [&](const ImportedSection &section) {
    return isExecutable ? value : section.address + value;
  };
  auto holds = [&](const ImportedSection &section, bool ownSectionOnly,
                   bool atEnd) {
    if (ownSectionOnly && symbol.st_shndx != section.index)
      return false;
    uint64_t address = addressIn(section);
    return address >= section.address &&
           (atEnd ? address <= section.end() : address < section.end());
  };
  // Its own section first; in an executable, for a symbol of a section not
  // imported or an absolute one, the section that holds its address. At
  // each step a section that holds the address comes before one that ends
  // there.
  ImportedSection *home = nullptr;
  for (bool ownSectionOnly : {true, false}) {
    if (!ownSectionOnly && !isExecutable)
      break;
    for (bool atEnd : {false, true})
      for (ImportedSection &section : llvm::concat<ImportedSection>(text, data))
        if (!home && holds(section, ownSectionOnly, atEnd))
          home = &section;
  }
  if (!home)
    return;
  bool inText = home >= text.begin() && home < text.end();
  uint64_t address = addressIn(*home);

  if (!vorlu::mavo::LabelAttr::isValidName(name)) {
    warning() << "the symbol \"" << name << "\" at " << hex32(address)
              << " is no label name; it is left out";
    return;
  }
  auto [first, inserted] = labelAddresses.try_emplace(name, address);
  if (!inserted) {
    if (first->second != address)
      warning() << "the symbol \"" << name << "\" at " << hex32(address)
                << " is defined again; its label stays at "
                << hex32(first->second);
    return;
  }
  takenNames.insert(name);
  bool isGlobal = symbol.getBinding() == llvm::ELF::STB_GLOBAL ||
                  symbol.getBinding() == llvm::ELF::STB_WEAK;
  if (inText) {
    uint64_t offset = address - textStart();
    if (offset % 4 != 0) {
      warning() << "the symbol \"" << name << "\" at " << hex32(address)
                << " is inside an instruction; it is left out";
      labelAddresses.erase(name);
      takenNames.erase(name);
      return;
    }
    textLabels[offset / 4].push_back({name, offset, isGlobal});
    return;
  }
  home->labels.push_back({name, address - home->address, isGlobal});
}

std::string ElfImporter::getUniqueName(StringRef base) {
  std::string name = base.str();
  for (unsigned suffix = 1; takenNames.contains(name); ++suffix)
    name = (base + "_" + Twine(suffix)).str();
  takenNames.insert(name);
  return name;
}

/// A label name for the section `name`: without its leading dots, every
/// character a label may not hold as `_`.
static std::string getRegionBaseName(StringRef name) {
  std::string base;
  for (char c : name.ltrim('.'))
    base += llvm::isAlnum(c) || c == '_' || c == '.' || c == '$' ? c : '_';
  if (base.empty() || llvm::isDigit(base.front()))
    base = "section" + base;
  return base;
}

void ElfImporter::nameRegions() {
  for (ImportedSection &section : data)
    section.regionName = getUniqueName(getRegionBaseName(section.name));
}

LogicalResult ElfImporter::chooseEntry() {
  uint64_t entry = file->getELFFile().getHeader().e_entry;
  if (entry < textStart() || entry >= textEnd() || entry % 4 != 0)
    return error() << "the entry " << hex32(entry)
                   << " is not an instruction of the text ("
                   << hex32(textStart()) << " to " << hex32(textEnd()) << ")";
  SmallVector<ImportedLabel, 1> &there = textLabels[(entry - textStart()) / 4];
  const ImportedLabel *chosen = nullptr;
  for (const ImportedLabel &label : there)
    if (label.name == "_start")
      chosen = &label;
  for (const ImportedLabel &label : there)
    if (!chosen && label.isGlobal)
      chosen = &label;
  if (!chosen && !there.empty())
    chosen = &there.front();
  if (chosen) {
    entryName = chosen->name.str();
    return success();
  }
  // No symbol marks the entry (a stripped file): a label of its own does.
  entryName = getUniqueName("_start");
  there.push_back({entryName, entry - textStart(), /*isGlobal=*/true});
  labelAddresses.try_emplace(entryName, entry);
  return success();
}

OwningOpRef<ModuleOp> ElfImporter::build() {
  ImportedProgramBuilder program(context, fileLoc);
  ModuleOp module = program.getModule();
  if (isExecutable) {
    vorlu::mavo::ProgramPlacement placement;
    if (!text.empty())
      placement.textAddress = textStart();
    if (!data.empty())
      placement.dataAddress = data.front().address;
    placement.entry = vorlu::mavo::LabelAttr::get(context, entryName);
    vorlu::mavo::setProgramPlacement(module, placement, /*addressWidth=*/32);
  }

  Builder attributes(context);
  auto memoryType = vorlu::mavo::MemoryType::get(context, 32);
  for (const ImportedSection &section : data) {
    SmallVector<NamedAttribute> labels;
    SmallVector<Attribute> globals;
    for (const ImportedLabel &label : section.labels) {
      labels.push_back(attributes.getNamedAttr(
          label.name, attributes.getI64IntegerAttr(label.offset)));
      if (label.isGlobal)
        globals.push_back(attributes.getStringAttr(label.name));
    }
    OpBuilder &builder = program.declareAhead();
    auto region = vorlu::mavo::MemoryRegionOp::create(
        builder, fileLoc, memoryType,
        attributes.getStringAttr(section.regionName),
        attributes.getI64IntegerAttr(section.size),
        attributes.getI64IntegerAttr(section.alignment),
        isExecutable ? attributes.getI64IntegerAttr(section.address)
                     : IntegerAttr(),
        section.bytes.empty()
            ? StringAttr()
            : attributes.getStringAttr(StringRef(
                  reinterpret_cast<const char *>(section.bytes.data()),
                  section.bytes.size())),
        labels.empty() ? DictionaryAttr()
                       : attributes.getDictionaryAttr(labels),
        globals.empty() ? ArrayAttr() : attributes.getArrayAttr(globals));
    program.declared(region);
  }

  for (auto [index, labels] : llvm::enumerate(textLabels)) {
    for (const ImportedLabel &label : labels)
      program.placeLabel(label.name, label.isGlobal, fileLoc);
    if (index < instructions.size())
      program.appendInstruction(instructions[index], fileLoc);
  }
  return program.takeModule();
}

OwningOpRef<ModuleOp> ElfImporter::run() {
  llvm::Expected<llvm::object::ELF32LEObjectFile> opened =
      openRiscv32Elf(contents);
  if (!opened) {
    error() << "the input " << llvm::toString(opened.takeError());
    return nullptr;
  }
  file.emplace(std::move(*opened));
  unsigned type = file->getELFFile().getHeader().e_type;
  if (!isImportedType(type)) {
    error() << "the input is " << describeFileContents(contents)
            << "; --import-elf reads executables and relocatable objects";
    return nullptr;
  }
  isExecutable = type == llvm::ELF::ET_EXEC;
  if (failed(readSections()) || failed(decodeText()) || failed(readSymbols()))
    return nullptr;
  nameRegions();
  if (isExecutable && failed(chooseEntry()))
    return nullptr;
  OwningOpRef<ModuleOp> module = build();
  if (failed(verify(*module)))
    return nullptr;
  return module;
}

OwningOpRef<ModuleOp>
vorlu::mavotest::program::importElf(const llvm::SourceMgr &sourceMgr,
                                    MLIRContext *context) {
  context->loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
  return ElfImporter(context,
                     *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID()))
      .run();
}

LogicalResult
vorlu::mavotest::program::importElfProgram(const llvm::SourceMgr &sourceMgr,
                                           MLIRContext *context,
                                           llvm::raw_ostream &output) {
  return printImported(importElf(sourceMgr, context), output);
}
