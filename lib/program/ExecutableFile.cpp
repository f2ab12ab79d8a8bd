//===- ExecutableFile.cpp - a laid-out program as an ELF executable -------===//
//
// The executable is described as an `ELFYAML::Object`, the in-memory form of
// what yaml2obj reads, and written by LLVM's ELF emitter for it. What is
// decided here is what a linker would decide: the segments, and the file
// offset of every section, so that each page of a segment is one page of
// the file. Everything else (headers, string tables, the symbol table,
// the section header table) is laid out by LLVM.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/ExecutableFile.h"

#include "mavotest/Program/ObjectFile.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/Twine.h"
#include "llvm/BinaryFormat/ELF.h"
#include "llvm/ObjectYAML/ELFYAML.h"
#include "llvm/ObjectYAML/yaml2obj.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/TargetParser/Triple.h"

#include <algorithm>
#include <memory>

using namespace mlir;
using namespace vorlu::mavotest::program;
namespace ELF = llvm::ELF;
namespace ELFYAML = llvm::ELFYAML;

namespace {

/// The ELF header flags of `target`'s ABI: the floating-point calling
/// convention its name ends in (none for the soft-float `ilp32`), RVE for
/// the embedded ABI, RVC when compressed instructions are enabled.
unsigned getHeaderFlags(const TargetDescription &target) {
  llvm::StringRef abi = target.abi;
  unsigned flags = ELF::EF_RISCV_FLOAT_ABI_SOFT;
  if (abi.ends_with("f"))
    flags = ELF::EF_RISCV_FLOAT_ABI_SINGLE;
  else if (abi.ends_with("d"))
    flags = ELF::EF_RISCV_FLOAT_ABI_DOUBLE;
  else if (abi.ends_with("q"))
    flags = ELF::EF_RISCV_FLOAT_ABI_QUAD;
  else if (abi.ends_with("e"))
    flags |= ELF::EF_RISCV_RVE;
  llvm::SmallVector<llvm::StringRef> features;
  llvm::StringRef(target.features).split(features, ',');
  if (llvm::is_contained(features, "+c"))
    flags |= ELF::EF_RISCV_RVC;
  return flags;
}

/// How a section of `kind` is loaded: instructions readable and
/// executable, everything else readable and writable.
unsigned getSegmentFlags(SectionKind kind) {
  return ELF::PF_R | (kind == SectionKind::Text ? ELF::PF_X : ELF::PF_W);
}

unsigned getSectionFlags(SectionKind kind) {
  return ELF::SHF_ALLOC |
         (kind == SectionKind::Text ? ELF::SHF_EXECINSTR : ELF::SHF_WRITE);
}

bool takesFileSpace(const ExecutableSection &section) {
  return section.kind != SectionKind::ZeroData;
}

uint64_t pageOf(uint64_t address) {
  return address & ~(kExecutablePageSize - 1);
}

/// A `PT_LOAD` segment: sections `first` to `last` (positions in address
/// order) from `address` on.
struct Segment {
  size_t first, last;
  uint64_t address;
  /// The end of the last section that takes file space, and of the last.
  uint64_t fileEnd, memoryEnd;
  unsigned flags;
  uint64_t offset = 0;
};

std::string hex(uint64_t value) { return "0x" + llvm::utohexstr(value, true); }

} // namespace

LogicalResult vorlu::mavotest::program::writeExecutableFile(
    const TargetDescription &target, const ExecutableImage &image,
    llvm::SmallVectorImpl<char> &out, std::string &error) {
  const std::vector<ExecutableSection> &sections = image.sections;
  for (const ExecutableSection &section : sections)
    if (section.bytes.size() > section.size ||
        (!takesFileSpace(section) && !section.bytes.empty())) {
      error = "section " + section.name.str() + " holds " +
              std::to_string(section.bytes.size()) +
              " bytes of contents, more than it can (" +
              std::to_string(takesFileSpace(section) ? section.size : 0) + ")";
      return failure();
    }
  for (const ExecutableSymbol &symbol : image.symbols)
    if (symbol.section >= sections.size()) {
      error = "symbol " + symbol.name.str() + " is in no section";
      return failure();
    }

  // The loaded sections in address order; sections of no size take no
  // memory and are in no segment.
  std::vector<size_t> order;
  for (size_t i = 0; i < sections.size(); ++i)
    if (sections[i].size)
      order.push_back(i);
  // A total order, so that no stable sort is needed (libstdc++ 12's
  // buffer for one is deprecated for clang).
  llvm::sort(order, [&](size_t a, size_t b) {
    return std::pair(sections[a].address, a) < std::pair(sections[b].address, b);
  });
  for (size_t i = 1; i < order.size(); ++i) {
    const ExecutableSection &before = sections[order[i - 1]];
    const ExecutableSection &after = sections[order[i]];
    if (before.address + before.size > after.address) {
      error = "sections " + before.name.str() + " and " + after.name.str() +
              " overlap at " + hex(after.address);
      return failure();
    }
  }

  // A section joins the segment before it when it starts in the segment's
  // last page, which is mapped once with the access of both; or when it is
  // accessed alike and starts no further than the next page, so that zero
  // data follows the data it belongs to. Anything else starts a segment.
  std::vector<Segment> segments;
  for (size_t position = 0; position < order.size(); ++position) {
    const ExecutableSection &section = sections[order[position]];
    uint64_t end = section.address + section.size;
    unsigned flags = getSegmentFlags(section.kind);
    if (!segments.empty()) {
      Segment &last = segments.back();
      bool sharesPage = pageOf(section.address) == pageOf(last.memoryEnd - 1);
      bool follows = flags == last.flags &&
                     section.address - last.memoryEnd <= kExecutablePageSize;
      if (sharesPage || follows) {
        last.last = position;
        last.flags |= flags;
        last.memoryEnd = end;
        if (takesFileSpace(section))
          last.fileEnd = end;
        continue;
      }
    }
    segments.push_back({position, position, section.address,
                        takesFileSpace(section) ? end : section.address, end,
                        flags});
  }

  // The target's attributes, as its objects record them and as linkers
  // carry them into executables: a section that is not loaded, which a
  // program header of its own points at.
  AttributesSection attributes;
  if (failed(buildAttributesSection(target, attributes, error)))
    return failure();

  // Each segment's file offset agrees with its address modulo a page, as
  // the loaders map it, after the headers and the segment before.
  bool is64 = target.xlen == 64;
  size_t programHeaderCount = 1 + segments.size();
  uint64_t fileEnd =
      (is64 ? sizeof(ELF::Elf64_Ehdr) : sizeof(ELF::Elf32_Ehdr)) +
      programHeaderCount *
          (is64 ? sizeof(ELF::Elf64_Phdr) : sizeof(ELF::Elf32_Phdr));
  for (Segment &segment : segments) {
    segment.offset = llvm::alignDown(fileEnd, kExecutablePageSize) +
                     segment.address % kExecutablePageSize;
    if (segment.offset < fileEnd)
      segment.offset += kExecutablePageSize;
    fileEnd = segment.offset + (segment.fileEnd - segment.address);
  }

  ELFYAML::Object object;
  ELFYAML::FileHeader &header = object.Header;
  header.Class = ELFYAML::ELF_ELFCLASS(is64 ? ELF::ELFCLASS64 : ELF::ELFCLASS32);
  header.Data = ELFYAML::ELF_ELFDATA(ELF::ELFDATA2LSB);
  // Every field that yaml2obj's reader would fill in: the description is
  // not read from text, and nothing else initialises them.
  header.OSABI = ELFYAML::ELF_ELFOSABI(ELF::ELFOSABI_NONE);
  header.ABIVersion = 0;
  header.Type = ELFYAML::ELF_ET(ELF::ET_EXEC);
  header.Machine = ELFYAML::ELF_EM(ELF::EM_RISCV);
  header.Flags = ELFYAML::ELF_EF(getHeaderFlags(target));
  header.Entry = image.entry;

  // The sections, each at the offset its segment gives it. Zero data
  // takes none and is placed by LLVM after what comes before, unless it
  // starts its segment.
  std::vector<std::optional<uint64_t>> offsets(sections.size());
  for (const Segment &segment : segments)
    for (size_t position = segment.first; position <= segment.last; ++position) {
      const ExecutableSection &section = sections[order[position]];
      if (takesFileSpace(section) || position == segment.first)
        offsets[order[position]] =
            segment.offset + (section.address - segment.address);
    }
  // Written in address order, which the offsets increase with.
  std::vector<size_t> fileOrder = order;
  for (size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].size)
      fileOrder.push_back(i);
  std::vector<std::vector<uint8_t>> contents(sections.size());
  for (size_t index : fileOrder) {
    const ExecutableSection &section = sections[index];
    std::unique_ptr<ELFYAML::Section> chunk;
    if (takesFileSpace(section)) {
      auto raw = std::make_unique<ELFYAML::RawContentSection>();
      raw->Type = ELFYAML::ELF_SHT(ELF::SHT_PROGBITS);
      contents[index].assign(section.bytes.begin(), section.bytes.end());
      contents[index].resize(section.size);
      raw->Content = llvm::yaml::BinaryRef(contents[index]);
      chunk = std::move(raw);
    } else {
      chunk = std::make_unique<ELFYAML::NoBitsSection>();
      chunk->Type = ELFYAML::ELF_SHT(ELF::SHT_NOBITS);
      chunk->Size = section.size;
    }
    chunk->Name = section.name;
    chunk->Flags = ELFYAML::ELF_SHF(getSectionFlags(section.kind));
    chunk->Address = section.address;
    chunk->AddressAlign = std::max<uint64_t>(section.alignment, 1);
    if (offsets[index])
      chunk->Offset = *offsets[index];
    object.Chunks.push_back(std::move(chunk));
  }

  // After the loaded sections in the file, where its header leads readers.
  auto attributesChunk = std::make_unique<ELFYAML::RawContentSection>();
  attributesChunk->Name = attributes.name;
  attributesChunk->Type = ELFYAML::ELF_SHT(attributes.type);
  attributesChunk->AddressAlign = 1;
  attributesChunk->Content = llvm::yaml::BinaryRef(attributes.bytes);
  object.Chunks.push_back(std::move(attributesChunk));

  // The attributes' header first, as GNU ld writes it.
  ELFYAML::ProgramHeader &attributesHeader =
      object.ProgramHeaders.emplace_back();
  attributesHeader.Type = ELFYAML::ELF_PT(ELF::PT_RISCV_ATTRIBUTES);
  attributesHeader.Flags = ELFYAML::ELF_PF(ELF::PF_R);
  attributesHeader.VAddr = 0;
  attributesHeader.PAddr = 0;
  attributesHeader.Align = 1;
  attributesHeader.FileSize = attributes.bytes.size();
  attributesHeader.MemSize = 0;
  attributesHeader.FirstSec = attributes.name;
  attributesHeader.LastSec = attributes.name;
  for (const Segment &segment : segments) {
    ELFYAML::ProgramHeader &load = object.ProgramHeaders.emplace_back();
    load.Type = ELFYAML::ELF_PT(ELF::PT_LOAD);
    load.Flags = ELFYAML::ELF_PF(segment.flags);
    load.VAddr = segment.address;
    load.PAddr = segment.address;
    load.Align = kExecutablePageSize;
    load.Offset = segment.offset;
    load.FileSize = segment.fileEnd - segment.address;
    load.MemSize = segment.memoryEnd - segment.address;
    load.FirstSec = sections[order[segment.first]].name;
    load.LastSec = sections[order[segment.last]].name;
  }

  // Local symbols first: ELF counts them in the symbol table's header.
  std::vector<ELFYAML::Symbol> &symbols = object.Symbols.emplace();
  for (bool global : {false, true})
    for (const ExecutableSymbol &symbol : image.symbols) {
      if (symbol.isGlobal != global)
        continue;
      ELFYAML::Symbol &entry = symbols.emplace_back();
      entry.Name = symbol.name;
      entry.Type = ELFYAML::ELF_STT(ELF::STT_NOTYPE);
      entry.Section = sections[symbol.section].name;
      entry.Binding =
          ELFYAML::ELF_STB(global ? ELF::STB_GLOBAL : ELF::STB_LOCAL);
      entry.Value = symbol.address;
    }

  std::string messages;
  llvm::raw_svector_ostream os(out);
  size_t start = out.size();
  bool written = llvm::yaml::yaml2elf(
      object, os,
      [&](const llvm::Twine &message) {
        if (messages.empty())
          messages = message.str();
      },
      /*MaxSize=*/UINT64_MAX);
  if (!written || !messages.empty()) {
    out.truncate(start);
    error = messages.empty() ? "LLVM's ELF writer failed" : messages;
    return failure();
  }
  return success();
}
