//===- ExecutableFileTest.cpp - executables as a loader maps them ---------===//
//
// Each executable written is read back through LLVM's Object library and
// loaded as the kernel would load it, segment by segment, page-aligned:
// every section's bytes must be at its address, zero data zero, each
// segment's offset and address equal modulo the page, and the segments the
// ones expected for the layout of its sections. The target's attributes are
// in the file too, for readers, but in no loaded segment.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/ExecutableFile.h"

#include "llvm/BinaryFormat/ELF.h"
#include "llvm/Object/ELF.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/RISCVAttributeParser.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vorlu::mavotest::program;
namespace ELF = llvm::ELF;

namespace {

const std::vector<uint8_t> kWords = {0x13, 0x05, 0xa0, 0x02, 0x73, 0x00,
                                     0x00, 0x00};
const std::vector<uint8_t> kData = {1, 2, 3, 4, 5};

ExecutableSection text(uint64_t address) {
  return {".text", SectionKind::Text, address, kWords.size(), 4, kWords};
}
ExecutableSection data(uint64_t address, uint64_t size = 16) {
  return {".data", SectionKind::Data, address, size, 8, kData};
}
ExecutableSection bss(uint64_t address, uint64_t size = 64) {
  return {".bss", SectionKind::ZeroData, address, size, 16, {}};
}

/// What a loaded segment is expected to be.
struct ExpectedSegment {
  uint64_t address;
  uint64_t memorySize;
  unsigned flags;
};

struct Layout {
  const char *name;
  std::vector<ExecutableSection> sections;
  std::vector<ExpectedSegment> segments;
};

void PrintTo(const Layout &layout, std::ostream *os) { *os << layout.name; }

/// The memory the segments of `file` give, byte by byte, as the loader maps
/// it; fails the test on a segment the loader would refuse.
std::map<uint64_t, uint8_t> load(const llvm::object::ELF32LEFile &file,
                                 std::vector<ExpectedSegment> &segments) {
  std::map<uint64_t, uint8_t> memory;
  // The loader maps whole pages: two segments on one page would replace
  // each other's.
  std::set<uint64_t> pages;
  auto headers = file.program_headers();
  EXPECT_TRUE(bool(headers)) << llvm::toString(headers.takeError());
  if (!headers)
    return memory;
  llvm::StringRef bytes(reinterpret_cast<const char *>(file.base()),
                        file.getBufSize());
  for (const auto &header : *headers) {
    if (header.p_type != ELF::PT_LOAD)
      continue;
    EXPECT_EQ(header.p_offset % kExecutablePageSize,
              header.p_vaddr % kExecutablePageSize);
    EXPECT_EQ(header.p_align, kExecutablePageSize);
    EXPECT_LE(header.p_filesz, header.p_memsz);
    EXPECT_LE(header.p_offset + header.p_filesz, bytes.size());
    segments.push_back({header.p_vaddr, header.p_memsz, header.p_flags});
    for (uint64_t page = header.p_vaddr / kExecutablePageSize;
         page <= (header.p_vaddr + header.p_memsz - 1) / kExecutablePageSize;
         ++page)
      EXPECT_TRUE(pages.insert(page).second)
          << "two segments map the page at " << page * kExecutablePageSize;
    for (uint64_t i = 0; i < header.p_memsz; ++i) {
      uint8_t byte =
          i < header.p_filesz ? uint8_t(bytes[header.p_offset + i]) : 0;
      EXPECT_TRUE(memory.emplace(header.p_vaddr + i, byte).second)
          << "two segments load " << header.p_vaddr + i;
    }
  }
  return memory;
}

class ExecutableLayoutTest : public testing::TestWithParam<Layout> {};

TEST_P(ExecutableLayoutTest, LoadsEverySectionAtItsAddress) {
  const Layout &layout = GetParam();
  ExecutableImage image;
  image.entry = layout.sections.front().address + 4;
  image.sections = layout.sections;
  image.symbols = {{"_start", image.entry, 0, true},
                   {"here", layout.sections.front().address, 0, false}};
  llvm::SmallVector<char, 0> out;
  std::string error;
  ASSERT_TRUE(succeeded(
      writeExecutableFile(getRV32ITarget(), image, out, error)))
      << error;

  auto file = llvm::object::ELF32LEFile::create(
      llvm::StringRef(out.data(), out.size()));
  ASSERT_TRUE(bool(file)) << llvm::toString(file.takeError());
  const auto &header = file->getHeader();
  EXPECT_EQ(header.e_ident[ELF::EI_OSABI], ELF::ELFOSABI_NONE);
  EXPECT_EQ(header.e_ident[ELF::EI_ABIVERSION], 0);
  EXPECT_EQ(header.e_type, ELF::ET_EXEC);
  EXPECT_EQ(header.e_machine, ELF::EM_RISCV);
  EXPECT_EQ(header.e_flags, 0u);
  EXPECT_EQ(header.e_entry, image.entry);

  std::vector<ExpectedSegment> segments;
  std::map<uint64_t, uint8_t> memory = load(*file, segments);
  ASSERT_EQ(segments.size(), layout.segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    EXPECT_EQ(segments[i].address, layout.segments[i].address) << i;
    EXPECT_EQ(segments[i].memorySize, layout.segments[i].memorySize) << i;
    EXPECT_EQ(segments[i].flags, layout.segments[i].flags) << i;
  }
  for (const ExecutableSection &section : layout.sections)
    for (uint64_t i = 0; i < section.size; ++i) {
      auto byte = memory.find(section.address + i);
      ASSERT_NE(byte, memory.end())
          << section.name.str() << " + " << i << " is not loaded";
      EXPECT_EQ(byte->second, i < section.bytes.size() ? section.bytes[i] : 0)
          << section.name.str() << " + " << i;
    }

  auto sections = file->sections();
  ASSERT_TRUE(bool(sections));
  auto programHeaders = file->program_headers();
  ASSERT_TRUE(bool(programHeaders));

  // One attributes section, not allocated, that the first program header
  // and no loaded one covers; LLVM's parser reads the architecture and the
  // stack alignment of the ABI from it.
  std::vector<const llvm::object::ELF32LE::Shdr *> attributes;
  for (const auto &section : *sections)
    if (section.sh_type == ELF::SHT_RISCV_ATTRIBUTES)
      attributes.push_back(&section);
  ASSERT_EQ(attributes.size(), 1u);
  const auto &attributesSection = *attributes.front();
  EXPECT_EQ(attributesSection.sh_flags, 0u);
  EXPECT_EQ(attributesSection.sh_addr, 0u);
  ASSERT_FALSE(programHeaders->empty());
  const auto &attributesHeader = programHeaders->front();
  EXPECT_EQ(attributesHeader.p_type, ELF::PT_RISCV_ATTRIBUTES);
  EXPECT_EQ(attributesHeader.p_flags, ELF::PF_R);
  EXPECT_EQ(attributesHeader.p_offset, attributesSection.sh_offset);
  EXPECT_EQ(attributesHeader.p_filesz, attributesSection.sh_size);
  EXPECT_EQ(attributesHeader.p_memsz, 0u);
  for (const auto &header : *programHeaders) {
    if (header.p_type != ELF::PT_LOAD)
      continue;
    EXPECT_TRUE(header.p_offset + header.p_filesz <=
                    attributesSection.sh_offset ||
                attributesSection.sh_offset + attributesSection.sh_size <=
                    header.p_offset)
        << "a loaded segment holds the attributes";
  }
  auto attributeBytes = file->getSectionContents(attributesSection);
  ASSERT_TRUE(bool(attributeBytes));
  llvm::RISCVAttributeParser parser;
  llvm::Error parsed = parser.parse(*attributeBytes, llvm::endianness::little);
  ASSERT_FALSE(bool(parsed)) << llvm::toString(std::move(parsed));
  EXPECT_EQ(parser.getAttributeString(llvm::RISCVAttrs::ARCH),
            std::optional<llvm::StringRef>("rv32i2p1"));
  EXPECT_EQ(parser.getAttributeValue(llvm::RISCVAttrs::STACK_ALIGN),
            std::optional<unsigned>(16));

  // Local symbols come first, as the symbol table's header counts them.
  for (const auto &section : *sections) {
    if (section.sh_type != ELF::SHT_SYMTAB)
      continue;
    auto symbols = file->symbols(&section);
    ASSERT_TRUE(bool(symbols));
    ASSERT_EQ(symbols->size(), 3u);
    EXPECT_EQ(section.sh_info, 2u);
    EXPECT_EQ((*symbols)[1].getBinding(), ELF::STB_LOCAL);
    EXPECT_EQ((*symbols)[1].st_value, layout.sections.front().address);
    EXPECT_EQ((*symbols)[2].getBinding(), ELF::STB_GLOBAL);
    EXPECT_EQ((*symbols)[2].st_value, image.entry);
  }
}

constexpr unsigned RX = ELF::PF_R | ELF::PF_X;
constexpr unsigned RW = ELF::PF_R | ELF::PF_W;

INSTANTIATE_TEST_SUITE_P(
    Layouts, ExecutableLayoutTest,
    testing::Values(
        Layout{"TextAlone", {text(0x10000)}, {{0x10000, 8, RX}}},
        // Where the page offset is below the headers' end, and where it is
        // near the page's end.
        Layout{"TextNearThePageStart", {text(0x10010)}, {{0x10010, 8, RX}}},
        Layout{"TextNearThePageEnd", {text(0x10ff8)}, {{0x10ff8, 8, RX}}},
        // Data on the next page, zero data right after it: the zero data's
        // memory follows the data's bytes in one segment.
        Layout{"DataThenZeroData",
               {text(0x10000), data(0x11000), bss(0x11010)},
               {{0x10000, 8, RX}, {0x11000, 0x50, RW}}},
        // The same sections in another order of the image.
        Layout{"SectionsInAnyOrder",
               {bss(0x11010), text(0x10000), data(0x11000)},
               {{0x10000, 8, RX}, {0x11000, 0x50, RW}}},
        // Data in the page the text ends in: mapped once, with both
        // accesses.
        Layout{"DataInTheTextPage",
               {text(0x10ff0), data(0x10ff8, 0x20)},
               {{0x10ff0, 0x28, RX | RW}}},
        // Zero data alone on its page, far from the rest: a segment that
        // takes no file space.
        Layout{"ZeroDataFarAway",
               {text(0x10000), data(0x11000), bss(0x80000000)},
               {{0x10000, 8, RX}, {0x11000, 16, RW}, {0x80000000, 64, RW}}},
        // Zero data below data in the same page: its bytes are in the file,
        // zeros.
        Layout{"ZeroDataBeforeData",
               {text(0x10000), bss(0x20000, 0x40), data(0x20040)},
               {{0x10000, 8, RX}, {0x20000, 0x50, RW}}},
        // An empty section is loaded by no segment.
        Layout{"EmptyData",
               {text(0x10000), {".data", SectionKind::Data, 0x11000, 0, 1, {}}},
               {{0x10000, 8, RX}}}),
    [](const testing::TestParamInfo<Layout> &info) { return info.param.name; });

TEST(ExecutableFileTest, RefusesWhatNoLoaderCouldMap) {
  struct Case {
    const char *name;
    ExecutableImage image;
    const char *error;
  } cases[] = {
      {"overlap",
       {0x10000, {text(0x10000), data(0x10004)}, {}},
       "sections .text and .data overlap at 0x10004"},
      {"no section",
       {0x10000, {text(0x10000)}, {{"lost", 0x10000, 1, false}}},
       "symbol lost is in no section"},
      {"contents past the end",
       {0x10000, {text(0x10000), data(0x11000, 4)}, {}},
       "section .data holds 5 bytes of contents, more than it can (4)"},
  };
  for (const Case &c : cases) {
    llvm::SmallVector<char, 0> out;
    std::string error;
    EXPECT_TRUE(
        failed(writeExecutableFile(getRV32ITarget(), c.image, out, error)))
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

} // namespace
