//===- ProgramLayoutTest.cpp - the layout of a program, through its API ---===//
//
// What a consumer of the layout (an executable model, an object writer)
// reads: each machine instruction's address, registered operation and
// resolved operands in program order, `la` expanded, and the placed labels.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestOps.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"
#include "mavotest/Program/Target.h"

#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/ScopeExit.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <string>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using vorlu::mavo::ImmediateAttr;

namespace {

class ProgramLayoutTest : public ::testing::Test {
protected:
  ProgramLayoutTest() {
    DialectRegistry registry;
    registerProgramDialects(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
  }

  /// Parses `text` into `program` and lays it out from `textAddress`, its
  /// regions from `dataAddress`, labels placed nowhere external with
  /// `externalLabels`; diagnostics are collected into `diagnostics`.
  FailureOr<ProgramLayout>
  layOut(StringRef text, uint64_t textAddress = 0,
         std::optional<uint64_t> dataAddress = std::nullopt,
         bool externalLabels = false) {
    sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBufferCopy(text),
                                 SMLoc());
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      diagnostics += diagnostic.str() + "\n";
      return success();
    });
    if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(&context))))
      return failure();
    names = std::make_unique<SourceValueNames>(sourceMgr);
    LayoutOptions options;
    options.textAddress = textAddress;
    options.dataAddress = dataAddress;
    options.externalLabels = externalLabels;
    return ProgramLayout::compute(&context, program, options, *names);
  }

  static int64_t immediate(const LaidOutInstruction &instruction,
                           unsigned operand) {
    return cast<ImmediateAttr>(instruction.operands[operand])
        .getValue()
        .getSExtValue();
  }

  MLIRContext context;
  llvm::SourceMgr sourceMgr;
  Block program;
  std::unique_ptr<SourceValueNames> names;
  std::string diagnostics;
};

constexpr StringLiteral kProgram = R"mlir(
  %zero = mavo.constant #mavotest.zero
  %a0 = mavo.constant #mavotest.a0
  %one = mavo.constant #mavo.imm<12, 1>
  %top = mavo.constant #mavo.label<"top">
  %data = mavo.constant #mavo.label<"data">
  %address = mavo.constant #mavo.imm<32, 0x12345FFF>
  mavo.label %top
  mavotest.addi %a0, %zero, %one
  mavotest.la %a0, %data : !mavo.label
  mavotest.la %a0, %address : !mavo.imm<32>
  mavotest.bne %a0, %zero, %top : !mavo.label
  mavotest.lui %a0, %data : !mavo.label
  mavo.label %data
  mavotest.ecall
)mlir";

TEST_F(ProgramLayoutTest, AddressesNamesAndResolvedOperandsInProgramOrder) {
  FailureOr<ProgramLayout> layout = layOut(kProgram, 0x1000);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  ArrayRef<LaidOutInstruction> instructions = layout->getInstructions();

  // la takes two words: auipc+addi for a label, lui+addi for a number.
  std::vector<StringRef> expectedNames = {
      ADDI::getOperationName(), AUIPC::getOperationName(),
      ADDI::getOperationName(), LUI::getOperationName(),
      ADDI::getOperationName(), BNE::getOperationName(),
      LUI::getOperationName(),  ECALLOp::getOperationName()};
  ASSERT_EQ(instructions.size(), expectedNames.size());
  for (auto [index, instruction] : llvm::enumerate(instructions)) {
    EXPECT_EQ(instruction.address, 0x1000 + 4 * index);
    EXPECT_EQ(instruction.name.getStringRef(), expectedNames[index]);
  }

  // Both halves of an la come from the la.
  EXPECT_EQ(instructions[1].source, instructions[2].source);
  EXPECT_EQ(instructions[1].source->getName().getStringRef(),
            LA::getOperationName());

  // data is at 0x101c: 0x18 after the auipc at 0x1004.
  EXPECT_EQ(immediate(instructions[1], 1), 0);
  EXPECT_EQ(immediate(instructions[2], 2), 0x18);
  EXPECT_EQ(instructions[2].operands[0], instructions[2].operands[1]);
  EXPECT_EQ(instructions[1].reference, LabelReference::PcRelativeHigh);
  EXPECT_EQ(instructions[2].reference, LabelReference::PcRelativeLow);
  EXPECT_EQ(instructions[2].label.getName(), "data");
  // 0x12345FFF: %hi rounds up, %lo is -1.
  EXPECT_EQ(uint32_t(immediate(instructions[3], 1)), 0x12346000u);
  EXPECT_EQ(immediate(instructions[4], 2), -1);
  EXPECT_EQ(instructions[3].reference, LabelReference::None);
  // bne at 0x1014 back to top at 0x1000; lui %hi(0x101c).
  EXPECT_EQ(immediate(instructions[5], 2), -0x14);
  // The very attribute a parser makes of the same value, not only the same
  // low bits.
  EXPECT_EQ(instructions[5].operands[2],
            ImmediateAttr::get(&context, APInt(13, -0x14, /*isSigned=*/true)));
  EXPECT_EQ(instructions[5].reference, LabelReference::PcRelative);
  EXPECT_EQ(immediate(instructions[6], 1), 0x1000);
  EXPECT_EQ(instructions[6].reference, LabelReference::AbsoluteHigh);
  EXPECT_TRUE(instructions[7].operands.empty());

  ArrayRef<PlacedLabel> labels = layout->getLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].label.getName(), "top");
  EXPECT_EQ(labels[0].address, 0x1000u);
  EXPECT_EQ(labels[1].label.getName(), "data");
  EXPECT_EQ(labels[1].address, 0x101cu);
  EXPECT_EQ(layout->getStartAddress(), 0x1000u);
  EXPECT_EQ(layout->getEndAddress(), 0x1020u);
}

// Regions without an address follow the text from its next 4 KiB boundary:
// those with contents in program order, each aligned, then those of zeros;
// a region with an address keeps it. Names and labels of regions are labels
// of their sections, `la` of a region loads its address.
constexpr StringLiteral kRegionsProgram = R"mlir(
  %a0 = mavo.constant #mavotest.a0
  %start = mavo.constant #mavo.label<"_start">
  %inner = mavo.constant #mavo.label<"second">
  %here = mavo.constant #mavo.label<"here">
  %zeros = mavo.memory_region @zeros size 100 align 16 : !mavo.memory<32>
  %table = mavo.memory_region @table size 6 align 2 bytes "\01\02\03"
      labels {second = 2, end = 6} global ["table", "end"] : !mavo.memory<32>
  %fixed = mavo.memory_region @fixed size 4 align 4 at 0x10 bytes "\AA"
      : !mavo.memory<32>
  %more = mavo.memory_region @more size 3 align 8 bytes "xyz"
      : !mavo.memory<32>
  %tail = mavo.memory_region @tail size 1 : !mavo.memory<32>
  mavo.label %start
  mavotest.la %a0, %table : !mavo.memory<32>
  mavo.label %here global
  mavotest.la %a0, %inner : !mavo.label
  mavotest.lui %a0, %inner : !mavo.label
  mavotest.ecall
)mlir";

TEST_F(ProgramLayoutTest, RegionsPlacedAfterTheTextInTheirSections) {
  const TargetDescription &target = getRV32ITarget();
  const unsigned data = target.getSection(SectionKind::Data);
  const unsigned bss = target.getSection(SectionKind::ZeroData);
  EXPECT_EQ(target.sections[data].name, ".data");
  EXPECT_EQ(target.sections[bss].name, ".bss");
  EXPECT_EQ(target.getSection(SectionKind::Text), 0u);

  struct ExpectedRegion {
    StringRef name;
    uint64_t address, size, alignment;
    std::vector<uint8_t> contents;
    unsigned section;
    bool isGlobal;
  };
  struct {
    std::optional<uint64_t> dataAddress;
    std::vector<ExpectedRegion> regions;
  } cases[] = {
      // The text ends at 0x2018: data from 0x3000.
      {std::nullopt,
       {{"fixed", 0x10, 4, 4, {0xAA}, data, false},
        {"table", 0x3000, 6, 2, {1, 2, 3}, data, true},
        {"more", 0x3008, 3, 8, {'x', 'y', 'z'}, data, false},
        {"zeros", 0x3010, 100, 16, {}, bss, false},
        {"tail", 0x3074, 1, 1, {}, bss, false}}},
      // Each section from a multiple of its largest alignment, as a linker
      // puts it: .data from 0x5008, .bss from 0x5020.
      {0x5001,
       {{"fixed", 0x10, 4, 4, {0xAA}, data, false},
        {"table", 0x5008, 6, 2, {1, 2, 3}, data, true},
        {"more", 0x5010, 3, 8, {'x', 'y', 'z'}, data, false},
        {"zeros", 0x5020, 100, 16, {}, bss, false},
        {"tail", 0x5084, 1, 1, {}, bss, false}}},
  };
  for (auto &[dataAddress, expected] : cases) {
    program.clear();
    sourceMgr = llvm::SourceMgr();
    FailureOr<ProgramLayout> layout =
        layOut(kRegionsProgram, 0x2000, dataAddress);
    ASSERT_TRUE(succeeded(layout)) << diagnostics;
    ArrayRef<LaidOutRegion> regions = layout->getRegions();
    ASSERT_EQ(regions.size(), expected.size());
    for (auto [region, want] : llvm::zip(regions, expected)) {
      SCOPED_TRACE(want.name.str());
      EXPECT_EQ(region.name, want.name);
      EXPECT_EQ(region.address, want.address);
      EXPECT_EQ(region.size, want.size);
      EXPECT_EQ(region.alignment, want.alignment);
      EXPECT_EQ(region.contents, want.contents);
      EXPECT_EQ(region.section, want.section);
      EXPECT_EQ(region.isGlobal, want.isGlobal);
      ASSERT_TRUE(region.source);
      EXPECT_EQ(
          cast<vorlu::mavo::MemoryRegionOp>(region.source).getRegionName(),
          want.name);
    }

    // The text's labels in program order, then each region's name and its
    // labels by offset, the regions in address order.
    uint64_t table = expected[1].address;
    struct ExpectedLabel {
      StringRef name;
      uint64_t address;
      unsigned section;
      bool isGlobal;
    } wantLabels[] = {{"_start", 0x2000, 0, true},
                      {"here", 0x2008, 0, true},
                      {"fixed", 0x10, data, false},
                      {"table", table, data, true},
                      {"second", table + 2, data, false},
                      {"end", table + 6, data, true},
                      {"more", expected[2].address, data, false},
                      {"zeros", expected[3].address, bss, false},
                      {"tail", expected[4].address, bss, false}};
    ArrayRef<PlacedLabel> labels = layout->getLabels();
    ASSERT_EQ(labels.size(), std::size(wantLabels));
    for (auto [label, want] : llvm::zip(labels, wantLabels)) {
      SCOPED_TRACE(want.name.str());
      EXPECT_EQ(label.label.getName(), want.name);
      EXPECT_EQ(label.address, want.address);
      EXPECT_EQ(label.section, want.section);
      EXPECT_EQ(label.isGlobal, want.isGlobal);
      EXPECT_TRUE(label.placement);
    }
    EXPECT_EQ(labels[3].placement, regions[1].source);

    // `la` of the region is `la` of its name; of a region label and `lui`
    // of one, as of any label.
    ArrayRef<LaidOutInstruction> instructions = layout->getInstructions();
    ASSERT_EQ(instructions.size(), 6u);
    auto pcRelative = [&](const LaidOutInstruction &auipc,
                          const LaidOutInstruction &addi, uint64_t target) {
      EXPECT_EQ(auipc.reference, LabelReference::PcRelativeHigh);
      EXPECT_EQ(addi.reference, LabelReference::PcRelativeLow);
      EXPECT_EQ(uint32_t(immediate(auipc, 1)) + immediate(addi, 2),
                target - auipc.address);
    };
    pcRelative(instructions[0], instructions[1], table);
    EXPECT_EQ(instructions[0].label.getName(), "table");
    EXPECT_EQ(instructions[1].label,
              vorlu::mavo::LabelAttr::get(&context, "table"));
    pcRelative(instructions[2], instructions[3], table + 2);
    EXPECT_EQ(instructions[3].label.getName(), "second");
    EXPECT_EQ(instructions[4].reference, LabelReference::AbsoluteHigh);
    EXPECT_EQ(uint32_t(immediate(instructions[4], 1)),
              uint32_t((table + 2 + 0x800) & ~0xFFFu));
    EXPECT_EQ(layout->getEndAddress(), 0x2018u);
  }
}

// A data section as a file holds it: from a multiple of its largest
// alignment to its last region's end, zeros between regions; no bytes for
// the zero-data section.
TEST_F(ProgramLayoutTest, DataSectionImages) {
  FailureOr<ProgramLayout> layout = layOut(kRegionsProgram, 0x2000);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  const TargetDescription &target = getRV32ITarget();
  std::vector<DataSectionImage> images = layout->getDataSections();
  ASSERT_EQ(images.size(), 2u);

  const DataSectionImage &data = images[0];
  EXPECT_EQ(data.section, target.getSection(SectionKind::Data));
  // fixed at 0x10 (aligned to 4) up to the end of more (0x3008 + 3).
  EXPECT_EQ(data.alignment, 8u);
  EXPECT_EQ(data.address, 0x10u);
  EXPECT_EQ(data.size, 0x300Bu - 0x10u);
  ASSERT_EQ(data.bytes.size(), data.size);
  std::vector<uint8_t> expected(data.size, 0);
  expected[0] = 0xAA;
  for (auto [offset, byte] :
       {std::pair<uint64_t, uint8_t>{0x3000, 1}, {0x3001, 2}, {0x3002, 3},
        {0x3008, 'x'}, {0x3009, 'y'}, {0x300A, 'z'}})
    expected[offset - 0x10] = byte;
  EXPECT_EQ(data.bytes, expected);
  ASSERT_EQ(data.regions.size(), 3u);
  EXPECT_EQ(data.regions[1]->name, "table");

  const DataSectionImage &bss = images[1];
  EXPECT_EQ(bss.section, target.getSection(SectionKind::ZeroData));
  EXPECT_EQ(bss.alignment, 16u);
  EXPECT_EQ(bss.address, 0x3010u);
  EXPECT_EQ(bss.size, 0x3075u - 0x3010u);
  EXPECT_TRUE(bss.bytes.empty());
  ASSERT_EQ(bss.regions.size(), 2u);
  EXPECT_EQ(bss.regions[1]->name, "tail");
}

// Where a region cannot go, the region says so; a name is placed once,
// whether by a label or a region.
TEST_F(ProgramLayoutTest, RegionsThatDoNotFit) {
  struct {
    const char *program;
    uint64_t textAddress;
    std::optional<uint64_t> dataAddress;
    const char *diagnostics;
  } cases[] = {
      {R"mlir(
        %r = mavo.memory_region @r size 8 at 4 : !mavo.memory<32>
        mavotest.ecall
        mavotest.ecall
        mavotest.ecall
      )mlir",
       0, std::nullopt,
       "'mavo.memory_region' op places the region \"r\" at 0x00000004 to "
       "0x0000000b, which overlaps the text at 0x00000000 to 0x0000000b\n"},
      {R"mlir(
        %a = mavo.memory_region @a size 16 align 16 bytes "a" : !mavo.memory<32>
        %b = mavo.memory_region @b size 4 at 0x100c : !mavo.memory<32>
        %c = mavo.memory_region @c size 4 at 0x2000 : !mavo.memory<32>
        mavotest.ecall
      )mlir",
       0, std::nullopt,
       "'mavo.memory_region' op places the region \"b\" at 0x0000100c to "
       "0x0000100f, which overlaps the region \"a\" at 0x00001000 to "
       "0x0000100f\n"},
      {R"mlir(
        %a = mavo.memory_region @a size 16 bytes "a" : !mavo.memory<32>
        mavotest.ecall
      )mlir",
       0, 0xFFFFFFF8,
       "'mavo.memory_region' op places the region \"a\" at 0xfffffff8 to "
       "0x100000007, past the 32-bit address space\n"},
      // The end of a region at the top has no address.
      {R"mlir(
        %a = mavo.memory_region @a size 8 labels {end = 8} : !mavo.memory<32>
        mavotest.ecall
      )mlir",
       0, 0xFFFFFFF8,
       "'mavo.memory_region' op places the label \"end\" at 0x100000000, "
       "past the 32-bit address space\n"},
      // The text's end page is the default data address: past the end when
      // the text ends in the last page.
      {R"mlir(
        %a = mavo.memory_region @a size 1 : !mavo.memory<32>
        mavotest.ecall
      )mlir",
       0xFFFFF000, std::nullopt,
       "'mavo.memory_region' op places the region \"a\" at 0x100000000 to "
       "0x100000000, past the 32-bit address space\n"},
      {R"mlir(
        %l = mavo.constant #mavo.label<"shared">
        mavo.label %l
        mavotest.ecall
        %a = mavo.memory_region @a size 8 labels {shared = 4} : !mavo.memory<32>
        %b = mavo.memory_region @b size 8 labels {a = 4} : !mavo.memory<32>
      )mlir",
       0, std::nullopt,
       "'mavo.memory_region' op places the label \"shared\" a second time\n"
       "'mavo.memory_region' op places the label \"a\" a second time\n"},
  };
  for (auto &testCase : cases) {
    SCOPED_TRACE(testCase.program);
    program.clear();
    sourceMgr = llvm::SourceMgr();
    diagnostics.clear();
    FailureOr<ProgramLayout> layout =
        layOut(testCase.program, testCase.textAddress, testCase.dataAddress);
    EXPECT_TRUE(failed(layout));
    EXPECT_EQ(diagnostics, testCase.diagnostics);
  }
}

// The words come from the classes' own emitters over the resolved operands.
TEST_F(ProgramLayoutTest, WordsOfTheResolvedInstructions) {
  FailureOr<ProgramLayout> layout = layOut(kProgram);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  std::vector<uint32_t> words;
  for (const LaidOutInstruction &instruction : layout->getInstructions()) {
    std::optional<uint32_t> word = getMachineWord(instruction);
    ASSERT_TRUE(word);
    words.push_back(*word);
  }
  // As GNU as assembles the standard text of the same program.
  std::vector<uint32_t> expected = {0x00100513, 0x00000517, 0x01850513,
                                    0x12346537, 0xfff50513, 0xfe0516e3,
                                    0x00000537, 0x00000073};
  EXPECT_EQ(words, expected);
}

TEST_F(ProgramLayoutTest, FailsWithDiagnosticsAndNoLayout) {
  FailureOr<ProgramLayout> layout = layOut(R"mlir(
    %a0 = mavo.constant #mavotest.a0
    %nowhere = mavo.constant #mavo.label<"nowhere">
    mavotest.jal %a0, %nowhere : !mavo.label
  )mlir");
  EXPECT_TRUE(failed(layout));
  EXPECT_NE(diagnostics.find("is the label \"nowhere\", which is never "
                             "placed in the program"),
            std::string::npos)
      << diagnostics;
}

// A program cut into units, each laid out on its own from 0, lays out as the
// whole program once its pending instructions are resolved with the units'
// starts and labels: what a unit cannot know alone (a label of another
// unit, any absolute address) waits, everything else is final.
TEST_F(ProgramLayoutTest, UnitsLaidOutAloneResolveToTheWholeLayout) {
  FailureOr<ProgramLayout> whole = layOut(kProgram, 0x1000);
  ASSERT_TRUE(succeeded(whole)) << diagnostics;

  // The first unit ends after `la %a0, %data`; data is placed in the second.
  Block units[2];
  auto cut = llvm::find_if(program, [](Operation &op) {
    return isa<LA>(op) &&
           isa<vorlu::mavo::LabelType>(op.getOperand(1).getType());
  });
  ASSERT_NE(cut, program.end());
  units[0].getOperations().splice(units[0].end(), program.getOperations(),
                                  program.begin(), std::next(cut));
  units[1].getOperations().splice(units[1].end(), program.getOperations());
  llvm::scope_exit restore([&] {
    for (Block &unit : units)
      program.getOperations().splice(program.end(), unit.getOperations());
  });

  std::vector<ProgramLayout> laidOut;
  for (Block &unit : units) {
    FailureOr<ProgramLayout> layout = ProgramLayout::layOutUnit(
        &context, unit, LayoutOptions(), *names, /*isOneOfMany=*/true);
    ASSERT_TRUE(succeeded(layout)) << diagnostics;
    laidOut.push_back(std::move(*layout));
  }
  auto pendingOf = [](const ProgramLayout &layout) {
    std::vector<LaidOutInstruction> pending;
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (instruction.reference == LabelReference::Pending)
        pending.push_back(instruction);
    return pending;
  };
  // la of data in the first; in the second bne to top (first unit) and lui
  // of data, whose address is absolute although the unit places it.
  std::vector<LaidOutInstruction> pending[2] = {pendingOf(laidOut[0]),
                                                pendingOf(laidOut[1])};
  ASSERT_EQ(pending[0].size(), 1u);
  EXPECT_EQ(pending[0][0].name.getStringRef(), LA::getOperationName());
  EXPECT_EQ(pending[0][0].address, 0x4u);
  ASSERT_EQ(pending[1].size(), 2u);
  EXPECT_EQ(pending[1][0].name.getStringRef(), BNE::getOperationName());
  EXPECT_EQ(pending[1][1].name.getStringRef(), LUI::getOperationName());
  // Sizes first: la is 8 bytes, pending or not.
  EXPECT_EQ(laidOut[0].getEndAddress(), 0xcu);
  EXPECT_EQ(laidOut[1].getEndAddress(), 0x14u);

  LayoutOptions options;
  options.textAddress = 0x1000;
  ProgramLinker linker(&context, options);
  ASSERT_TRUE(succeeded(linker.checkTextAddress()));
  std::vector<KeptUnitPlaces> places;
  places.reserve(2);
  std::vector<Location> labelPlaces[2];
  for (int unit = 0; unit < 2; ++unit) {
    labelPlaces[unit].assign(laidOut[unit].getLabels().size(),
                             UnknownLoc::get(&context));
    places.emplace_back(laidOut[unit].getLabels(), labelPlaces[unit],
                        ArrayRef<PendingPlace>());
    EXPECT_EQ(linker.addUnit(0, laidOut[unit].getEndAddress(),
                             laidOut[unit].getLabels(), places.back()),
              unit == 0 ? 0x1000u : 0x100cu);
  }
  ASSERT_TRUE(succeeded(linker.placeSections())) << diagnostics;
  EXPECT_EQ(linker.getTextEnd(), 0x1020u);

  std::vector<LaidOutInstruction> resolved;
  for (int unit = 0; unit < 2; ++unit) {
    SmallVector<LaidOutInstruction> out;
    ASSERT_TRUE(succeeded(linker.resolvePending(unit, pending[unit], out)));
    size_t next = 0;
    for (LaidOutInstruction instruction : laidOut[unit].getInstructions()) {
      if (instruction.reference != LabelReference::Pending) {
        instruction.address += linker.getUnitStart(unit);
        resolved.push_back(instruction);
        continue;
      }
      size_t count = out[next].startsLoadAddress ? 2 : 1;
      for (size_t i = 0; i < count; ++i)
        resolved.push_back(out[next++]);
    }
    EXPECT_EQ(next, out.size());
  }
  ArrayRef<LaidOutInstruction> expected = whole->getInstructions();
  ASSERT_EQ(resolved.size(), expected.size());
  for (auto [index, instruction] : llvm::enumerate(resolved)) {
    SCOPED_TRACE(index);
    EXPECT_EQ(instruction.address, expected[index].address);
    EXPECT_EQ(instruction.name, expected[index].name);
    EXPECT_EQ(instruction.operands, expected[index].operands);
    EXPECT_EQ(instruction.label, expected[index].label);
    EXPECT_EQ(instruction.reference, expected[index].reference);
    EXPECT_EQ(instruction.startsLoadAddress,
              expected[index].startsLoadAddress);
  }
  EXPECT_TRUE(diagnostics.empty()) << diagnostics;
}

/// Collects the diagnostics reported on `context` while it lives, each as
/// "location: message".
struct ReportedDiagnostics {
  explicit ReportedDiagnostics(MLIRContext *context)
      : handler(context, [this](Diagnostic &diagnostic) {
          std::string text;
          llvm::raw_string_ostream os(text);
          os << diagnostic.getLocation() << ": " << diagnostic.str();
          for (const Diagnostic &note : diagnostic.getNotes())
            os << " [note " << note.getLocation() << ": " << note.str()
               << "]";
          reported.push_back(text);
          return success();
        }) {}
  std::vector<std::string> reported;
  ScopedDiagnosticHandler handler;
};

// Given the places its units kept, the link step reports what the whole
// program's layout would: every pending instruction that cannot be
// resolved, at its place, naming its operand, and goes on after the first;
// the same instruction resolves where its unit starts near enough.
TEST_F(ProgramLayoutTest, PendingReportedAtTheirPlaces) {
  sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBufferCopy(R"mlir(
    %far = mavo.constant #mavo.label<"far">
    %nowhere = mavo.constant #mavo.label<"nowhere">
    %a0 = mavo.constant #mavotest.a0
    mavotest.jal %a0, %nowhere : !mavo.label
    %zero = mavo.constant #mavotest.zero
    mavotest.beq %zero, %zero, %far : !mavo.label
    mavotest.bne %zero, %zero, %far : !mavo.label
  )mlir"),
                               SMLoc());
  ASSERT_TRUE(succeeded(
      parseSourceFile(sourceMgr, &program, ParserConfig(&context))));
  names = std::make_unique<SourceValueNames>(sourceMgr);
  FailureOr<ProgramLayout> unit = ProgramLayout::layOutUnit(
      &context, program, LayoutOptions(), *names, /*isOneOfMany=*/true);
  ASSERT_TRUE(succeeded(unit)) << diagnostics;
  ArrayRef<LaidOutInstruction> pending = unit->getInstructions();
  ASSERT_EQ(pending.size(), 3u);
  auto place = [&](unsigned line, StringRef operand) {
    return PendingPlace{FileLineColLoc::get(&context, "unit.mlir", line, 5),
                        operand.str()};
  };
  PendingPlace pendingPlaces[] = {place(5, "operand #1 (%nowhere)"),
                                  place(7, "operand #2 (%far)"),
                                  place(8, "operand #2")};
  // "far" starts another unit of `farSize` bytes that goes first: from the
  // bne 0xffc bytes later, 4100 bytes back, one word too far, and the beq
  // just reaches it (-4096); 8 bytes less and both do.
  auto far = PlacedLabel{vorlu::mavo::LabelAttr::get(&context, "far"), 0,
                         nullptr};
  Location farPlace[] = {FileLineColLoc::get(&context, "far.mlir", 1, 1)};
  for (uint64_t farSize : {0xffcu, 0xff4u}) {
    SCOPED_TRACE(farSize);
    ProgramLinker linker(&context, LayoutOptions());
    KeptUnitPlaces farPlaces(far, farPlace, {});
    KeptUnitPlaces places({}, {}, pendingPlaces);
    linker.addUnit(0, farSize, far, farPlaces);
    EXPECT_EQ(linker.addUnit(0, unit->getEndAddress(), {}, places), farSize);
    ASSERT_TRUE(succeeded(linker.placeSections()));
    ReportedDiagnostics diagnostics(&context);
    SmallVector<LaidOutInstruction> out;
    EXPECT_TRUE(failed(linker.resolvePending(1, pending, out)));
    std::vector<std::string> expected = {
        "loc(\"unit.mlir\":5:5): 'mavotest.jal' op operand #1 (%nowhere) is "
        "the label \"nowhere\", which is never placed in the program"};
    if (farSize == 0xffcu)
      expected.push_back(
          "loc(\"unit.mlir\":8:5): 'mavotest.bne' op operand #2 is the "
          "label \"far\" at a distance of -4100 bytes; a branch reaches "
          "-4096 to 4094 bytes");
    EXPECT_EQ(diagnostics.reported, expected);
    // What reaches is laid out where its unit starts.
    ASSERT_EQ(out.size(), farSize == 0xffcu ? 1u : 2u);
    for (auto [index, branch] : llvm::enumerate(out)) {
      uint64_t address = farSize + 4 + 4 * index;
      EXPECT_EQ(branch.address, address);
      EXPECT_EQ(immediate(branch, 2), -int64_t(address));
      EXPECT_EQ(branch.reference, LabelReference::PcRelative);
    }
  }
}

// The link step reports a label placed in two units at its later
// placement, with a note at the first, and then places nothing.
TEST_F(ProgramLayoutTest, LabelPlacedInTwoUnits) {
  auto label = PlacedLabel{vorlu::mavo::LabelAttr::get(&context, "twice"), 0,
                           nullptr};
  Location first[] = {FileLineColLoc::get(&context, "a.mlir", 3, 5)};
  Location second[] = {FileLineColLoc::get(&context, "b.mlir", 7, 5)};
  ProgramLinker linker(&context, LayoutOptions());
  KeptUnitPlaces firstPlaces(label, first, {}), secondPlaces(label, second, {});
  ReportedDiagnostics diagnostics(&context);
  linker.addUnit(0, 4, label, firstPlaces);
  EXPECT_TRUE(linker.placedEveryLabelOnce());
  linker.addUnit(0, 4, label, secondPlaces);
  EXPECT_FALSE(linker.placedEveryLabelOnce());
  EXPECT_TRUE(failed(linker.placeSections()));
  std::vector<std::string> expected = {
      "loc(\"b.mlir\":7:5): 'mavo.label' op places the label \"twice\" a "
      "second time [note loc(\"a.mlir\":3:5): first placed here]"};
  EXPECT_EQ(diagnostics.reported, expected);
  ASSERT_EQ(linker.getLabels().size(), 1u);
  EXPECT_EQ(linker.getLabels()[0].address, 0u);
}

// The layout reads its target: the address space and the text section's
// alignment come from the description, in what it accepts and in what it
// says.
TEST_F(ProgramLayoutTest, LayoutReadsTheTargetDescription) {
  const TargetDescription &rv32i = getRV32ITarget();
  EXPECT_EQ(rv32i.xlen, 32u);
  EXPECT_EQ(rv32i.getAddressLimit(), uint64_t(1) << 32);
  EXPECT_EQ(rv32i.getTextSection().name, ".text");
  EXPECT_EQ(rv32i.getRelocationName(RelocationKind::AbsoluteHigh20),
            "R_RISCV_HI20");
  struct {
    uint64_t address;
    bool valid;
  } textAddresses[] = {{0, true},           {4, true},
                       {2, false},          {0xFFFFFFFC, true},
                       {0xFFFFFFFE, false}, {uint64_t(1) << 32, false}};
  for (auto [address, valid] : textAddresses)
    EXPECT_EQ(LayoutOptions::isValidTextAddress(address), valid) << address;

  // RV32I with a text section aligned to 16 bytes and a 16-bit address
  // space.
  static constexpr SectionDescription sections[] = {
      {".text", SectionKind::Text, 4}};
  TargetDescription narrow = rv32i;
  narrow.xlen = 16;
  narrow.sections = sections;
  constexpr StringLiteral twoInstructions = R"mlir(
    mavotest.ecall
    mavotest.ecall
  )mlir";
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(twoInstructions), SMLoc());
  ASSERT_TRUE(succeeded(
      parseSourceFile(sourceMgr, &program, ParserConfig(&context))));
  names = std::make_unique<SourceValueNames>(sourceMgr);
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
    diagnostics += diagnostic.str() + "\n";
    return success();
  });
  LayoutOptions options;
  options.target = &narrow;
  options.textAddress = 0x14;
  EXPECT_TRUE(failed(ProgramLayout::compute(&context, program, options, *names)));
  EXPECT_EQ(diagnostics, "text address 0x00000014 is not a 16-bit address "
                         "that is a multiple of 16\n");
  diagnostics.clear();
  options.textAddress = 0xFFF0;
  ASSERT_TRUE(succeeded(ProgramLayout::compute(&context, program, options, *names)))
      << diagnostics;
  options.textAddress = 0x10000 - 4;
  options.target = &rv32i;
  ASSERT_TRUE(succeeded(ProgramLayout::compute(&context, program, options, *names)))
      << diagnostics;
  // 0xFFFC is no multiple of 16 for the narrow target, and its second
  // instruction would be past 0xFFFF.
  static constexpr SectionDescription wordAligned[] = {
      {".text", SectionKind::Text, 2}};
  narrow.sections = wordAligned;
  options.target = &narrow;
  EXPECT_TRUE(failed(ProgramLayout::compute(&context, program, options, *names)));
  EXPECT_EQ(diagnostics, "'mavotest.ecall' op does not fit below address "
                         "0x00010000: the program starts at 0x0000fffc\n");
}

TEST_F(ProgramLayoutTest, EmptyProgram) {
  FailureOr<ProgramLayout> layout = layOut("", 0x40);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  EXPECT_TRUE(layout->getInstructions().empty());
  EXPECT_EQ(layout->getEndAddress(), 0x40u);
}

// For an object, a label placed nowhere is another object's: its
// instructions are laid out with its address taken as 0, whatever their
// reach, keep the label and how they refer to it, and the labels are
// listed in the order of their first use; without the option each is an
// error.
TEST_F(ProgramLayoutTest, ExternalLabelsAreLaidOutAtZero) {
  const char *text = R"mlir(
    %zero = mavo.constant #mavotest.zero
    %ra = mavo.constant #mavotest.ra
    %a0 = mavo.constant #mavotest.a0
    %func = mavo.constant #mavo.label<"func">
    %sym = mavo.constant #mavo.label<"sym">
    %here = mavo.constant #mavo.label<"here">
    mavo.label %here
    mavotest.la %a0, %sym : !mavo.label
    mavotest.beq %zero, %zero, %func : !mavo.label
    mavotest.jal %ra, %func : !mavo.label
    mavotest.lui %a0, %sym : !mavo.label
    mavotest.jal %ra, %here : !mavo.label
  )mlir";
  FailureOr<ProgramLayout> layout =
      layOut(text, /*textAddress=*/0x100000, std::nullopt,
             /*externalLabels=*/true);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  ArrayRef<LaidOutInstruction> instructions = layout->getInstructions();
  ASSERT_EQ(instructions.size(), 6u);
  struct {
    const char *label;
    LabelReference reference;
    int64_t operand;
  } expected[] = {
      {"sym", LabelReference::PcRelativeHigh, int64_t(-0x100000)},
      {"sym", LabelReference::PcRelativeLow, 0},
      // Past a branch's and a jump's reach: the low 13 and 21 bits of the
      // distance.
      {"func", LabelReference::PcRelative, llvm::SignExtend64(-0x100008, 13)},
      {"func", LabelReference::PcRelative, llvm::SignExtend64(-0x10000C, 21)},
      {"sym", LabelReference::AbsoluteHigh, 0},
      {"here", LabelReference::PcRelative, -0x14},
  };
  for (auto [instruction, want] : llvm::zip_equal(instructions, expected)) {
    EXPECT_EQ(instruction.label.getName(), want.label);
    EXPECT_EQ(instruction.reference, want.reference) << want.label;
    EXPECT_EQ(immediate(instruction, instruction.operands.size() - 1),
              want.operand)
        << instruction.name.getStringRef().str();
  }
  ASSERT_EQ(layout->getExternalLabels().size(), 2u);
  EXPECT_EQ(layout->getExternalLabels()[0].getName(), "sym");
  EXPECT_EQ(layout->getExternalLabels()[1].getName(), "func");

  // Without the option the same program is refused, each reference
  // reported.
  program.clear();
  diagnostics.clear();
  EXPECT_TRUE(failed(layOut(text, 0x100000)));
  EXPECT_EQ(StringRef(diagnostics).count("which is never placed"), 4u)
      << diagnostics;
}

} // namespace
