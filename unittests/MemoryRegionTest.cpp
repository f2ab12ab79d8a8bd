//===- MemoryRegionTest.cpp - data regions and a program's placement ------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"

#include <gtest/gtest.h>

using namespace mlir;
namespace mavo = vorlu::mavo;

namespace {

// Checks two paths: region operations parsed from text and read through their accessors, and a
// program placement written onto a module and read back. The fixture owns the context and each
// test keeps its module in a local variable, so a module is destroyed before the context that
// holds its types and attributes.
struct MemoryRegionTest : ::testing::Test {
  MemoryRegionTest() { context.loadDialect<mavo::MAVODialect>(); }

  // The result is null if the text does not parse or verify, so a caller asserts on it before
  // dereferencing it.
  OwningOpRef<ModuleOp> parse(StringRef text) {
    return parseSourceString<ModuleOp>(text, &context);
  }

  MLIRContext context;
};

TEST_F(MemoryRegionTest, AccessorsReadWhatTheTextSays) {
  // The labels are written out of order, with `z` and `a` sharing offset 8, so that sorting shows.
  // `end` sits at 12, one past the last byte of the region, which is a valid label offset.
  auto module = parse(R"mlir(
    %0 = mavo.memory_region @table size 12 align 4 at 0x2000
        bytes "\01\02\00\ff" labels {z = 8, end = 12, a = 8, mid = 4}
        global ["table", "end"] : !mavo.memory<32>
    %1 = mavo.memory_region @zeros size 3 : !mavo.memory<32>
  )mlir");
  ASSERT_TRUE(module);
  auto regions = llvm::to_vector(module->getOps<mavo::MemoryRegionOp>());
  ASSERT_EQ(regions.size(), 2u);

  mavo::MemoryRegionOp table = regions[0];
  EXPECT_EQ(table.getRegionName(), "table");
  EXPECT_EQ(table.getSize(), 12);
  EXPECT_EQ(table.getAlignment(), 4);
  EXPECT_EQ(table.getAddress(), std::optional<int64_t>(0x2000));
  EXPECT_EQ(table.getMemoryType().getAddressWidth(), 32u);
  EXPECT_FALSE(table.isZeroInitialized());
  // Just the four bytes written come back; the contents are not padded to the size of 12.
  EXPECT_EQ(table.getInitialContents(),
            ArrayRef<uint8_t>({0x01, 0x02, 0x00, 0xff}));
  EXPECT_TRUE(table.isRegionNameGlobal());

  // By offset, then by name; only the named ones are global.
  struct Expected {
    const char *name;
    uint64_t offset;
    bool isGlobal;
  } expected[] = {
      {"mid", 4, false}, {"a", 8, false}, {"z", 8, false}, {"end", 12, true}};
  auto labels = table.getRegionLabels();
  // `zip_equal` requires ranges of equal length, so a wrong count has to stop the test here.
  ASSERT_EQ(labels.size(), std::size(expected));
  for (auto [label, want] : llvm::zip_equal(labels, expected)) {
    EXPECT_EQ(label.name, want.name);
    EXPECT_EQ(label.offset, want.offset) << want.name;
    EXPECT_EQ(label.isGlobal, want.isGlobal) << want.name;
  }

  mavo::MemoryRegionOp zeros = regions[1];
  // With no bytes, alignment, address or labels in the text, the region is zero-filled, aligned to
  // 1 and has no address.
  EXPECT_TRUE(zeros.isZeroInitialized());
  EXPECT_EQ(zeros.getAlignment(), 1);
  EXPECT_FALSE(zeros.getAddress());
  EXPECT_TRUE(zeros.getRegionLabels().empty());
  EXPECT_FALSE(zeros.isRegionNameGlobal());
}

TEST_F(MemoryRegionTest, PlacementWrittenIsPlacementRead) {
  OpBuilder builder(&context);
  OwningOpRef<ModuleOp> module = ModuleOp::create(builder.getUnknownLoc());
  // On a fresh module each part is absent, which is distinct from an address of 0.
  EXPECT_FALSE(mavo::getProgramPlacement(*module).textAddress);
  EXPECT_FALSE(mavo::getProgramPlacement(*module).dataAddress);
  EXPECT_FALSE(mavo::getProgramPlacement(*module).entry);

  mavo::ProgramPlacement placement;
  // The top bit set: the address is read back unsigned.
  placement.textAddress = 0x80000000u;
  placement.dataAddress = 0x11000;
  placement.entry = mavo::LabelAttr::get(&context, "_start");
  mavo::setProgramPlacement(*module, placement, 32);
  EXPECT_TRUE(succeeded(verify(*module)));

  mavo::ProgramPlacement read = mavo::getProgramPlacement(*module);
  EXPECT_EQ(read.textAddress, placement.textAddress);
  EXPECT_EQ(read.dataAddress, placement.dataAddress);
  EXPECT_EQ(read.entry, placement.entry);
  // The width of 32 passed to `setProgramPlacement` ends up in the attribute's type, and the type
  // is unsigned. Read as signed, 0x80000000 would widen to 0xFFFFFFFF80000000.
  auto text = (*module)->getAttrOfType<IntegerAttr>(mavo::kTextAddressAttrName);
  ASSERT_TRUE(text);
  EXPECT_TRUE(text.getType().isUnsignedInteger(32));
}

} // namespace
