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

#include "mavo/MAVOTypes.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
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

  /// Parses `text` into `program` and lays it out from `textAddress`;
  /// diagnostics are collected into `diagnostics`.
  FailureOr<ProgramLayout> layOut(StringRef text, uint64_t textAddress = 0) {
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

TEST_F(ProgramLayoutTest, EmptyProgram) {
  FailureOr<ProgramLayout> layout = layOut("", 0x40);
  ASSERT_TRUE(succeeded(layout)) << diagnostics;
  EXPECT_TRUE(layout->getInstructions().empty());
  EXPECT_EQ(layout->getEndAddress(), 0x40u);
}

} // namespace
