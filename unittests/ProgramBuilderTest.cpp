//===- ProgramBuilderTest.cpp - programs built in memory ------------------===//
//
// A program built by ProgramBuilder is the program its text would parse
// into, with one constant per value, and it lays out, emits and names its
// operands (none) without any source text.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Executable.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/ProgramBuilder.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"
#include "mavo/MAVOTypes.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Pass/PassManager.h"
#include "mlir/Transforms/Passes.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

using namespace mlir;
using namespace vorlu;
using namespace vorlu::mavotest::program;

namespace {

// Drives ProgramBuilder through whole programs and checks the result at successive stages: the
// operations in the block, verification, layout, emitted text, and the registers after a run. Two
// shared programs carry much of this, a summing loop whose encoded words are known and a store
// followed by loads from a data region. Tests of failures install a diagnostic handler on the
// fixture's context and compare the messages it collects. The context is shared by the modules and
// builders within a test, which are locals and so are gone before it is destroyed.
class ProgramBuilderTest : public ::testing::Test {
protected:
  // Appending a registry only makes its dialects available. They are loaded here because the
  // builders create operations directly, without a parser that would load a dialect on demand, and
  // MLIR aborts on creating an operation whose dialect is not loaded.
  ProgramBuilderTest() {
    DialectRegistry registry;
    registerProgramDialects(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
  }

  OwningOpRef<ModuleOp> emptyModule() {
    return ModuleOp::create(UnknownLoc::get(&context));
  }

  /// The words of the program in `block`, or the diagnostics on failure.
  std::string emitBinary(Block &block) {
    std::string text, diagnostics;
    // Returning success marks a diagnostic as handled, so it is collected here and not passed on
    // to another handler or printed.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      diagnostics += diagnostic.str() + "\n";
      return success();
    });
    EmissionOptions options;
    options.format = OutputFormat::Binary;
    // An empty source manager stands for a program without text: the name lookup has no buffer to
    // search.
    llvm::SourceMgr noSource;
    SourceValueNames names(noSource);
    llvm::raw_string_ostream os(text);
    // On failure any partial output is dropped and the messages are returned instead, so a test
    // that expects words shows the reason in its mismatch.
    if (failed(emitProgram(&context, block, options, names, os)))
      return "error: " + diagnostics;
    return text;
  }

  // The walk visits nested operations too, so those inside functions are counted.
  static size_t count(ModuleOp module, StringRef name) {
    size_t n = 0;
    module.walk([&](Operation *op) { n += op->getName().getStringRef() == name; });
    return n;
  }

  MLIRContext context;
};

/// sum = 10 + ... + 1 in a loop, then exit with it.
void buildLoop(ProgramBuilder &b) {
  b.create("addi", {"a0", "zero", 0});
  // `x0` and `zero` name one register, so this line reuses the constant made by the line before;
  // the constant count in a later test depends on that.
  b.create("addi", {"t0", "x0", 10});
  b.placeLabel("loop");
  b.create("add", {"a0", "a0", "t0"});
  b.create("addi", {"t0", "t0", -1});
  // The operand is a label by name, matching the one placed above. The branch at byte 16 goes back
  // to `loop` at byte 8, an offset of -8, until t0 reaches zero and a0 holds 55.
  b.create("bne", {"t0", "zero", Operand::label("loop")});
  b.create("addi", {"a7", "zero", 93});
  b.create("ecall");
}

// The same program as `buildLoop` makes, written with one constant per distinct value. Keep the
// two in step, since their emitted words are compared.
constexpr StringLiteral kLoopText = R"mlir(
  %zero = mavo.constant #mavotest.zero
  %a0 = mavo.constant #mavotest.a0
  %t0 = mavo.constant #mavotest.t0
  %a7 = mavo.constant #mavotest.a7
  %c0 = mavo.constant #mavo.imm<12, 0>
  %c10 = mavo.constant #mavo.imm<12, 10>
  %m1 = mavo.constant #mavo.imm<12, -1>
  %c93 = mavo.constant #mavo.imm<12, 93>
  %loop = mavo.constant #mavo.label<"loop">
  mavotest.addi %a0, %zero, %c0
  mavotest.addi %t0, %zero, %c10
  mavo.label %loop
  mavotest.add %a0, %a0, %t0
  mavotest.addi %t0, %t0, %m1
  mavotest.bne %t0, %zero, %loop : !mavo.label
  mavotest.addi %a7, %zero, %c93
  mavotest.ecall
)mlir";

TEST_F(ProgramBuilderTest, BuildsTheProgramItsTextParsesInto) {
  OwningOpRef<ModuleOp> built = emptyModule();
  ProgramBuilder b(*built);
  buildLoop(b);
  ASSERT_TRUE(succeeded(verify(*built)));

  OwningOpRef<ModuleOp> parsed =
      parseSourceString<ModuleOp>(kLoopText, ParserConfig(&context));
  ASSERT_TRUE(parsed);
  std::string words = emitBinary(*built->getBody());
  EXPECT_EQ(words, emitBinary(*parsed->getBody()));
  // One hexadecimal word per line, without leading zeros. The first is `addi a0, zero, 0`: a0 is
  // register 10, so 10 << 7 gives 0x500, and the opcode 0x13 makes it 513. The literal also
  // catches an encoding error that both programs would share.
  EXPECT_EQ(words, "513\nA00293\n550533\nFFF28293\nFE029CE3\n5D00893\n73\n");
}

TEST_F(ProgramBuilderTest, OneConstantPerValueBeforeEveryInstruction) {
  OwningOpRef<ModuleOp> built = emptyModule();
  ProgramBuilder b(*built);
  buildLoop(b);
  // 4 registers, 4 immediates and the label, for 7 instructions.
  EXPECT_EQ(count(*built, mavo::ConstantOp::getOperationName()), 9u);
  // Set at the first operation that is not a constant; any constant met after that breaks the
  // order.
  bool seenOther = false;
  for (Operation &op : *built->getBody()) {
    bool isConstant = isa<mavo::ConstantOp>(op);
    EXPECT_FALSE(isConstant && seenOther) << "a constant after an instruction";
    seenOther |= !isConstant;
  }
  // So common-subexpression elimination has nothing left to merge.
  size_t before = built->getBody()->getOperations().size();
  PassManager pm(&context);
  pm.addPass(createCSEPass());
  ASSERT_TRUE(succeeded(pm.run(*built)));
  EXPECT_EQ(built->getBody()->getOperations().size(), before);

  // A second builder of the same block makes constants of its own: the
  // sharing is per builder, and each builder's constants still come first.
  ProgramBuilder again(*built);
  again.create("addi", {"a0", "a0", 1});
  ASSERT_TRUE(succeeded(verify(*built)));
}

TEST_F(ProgramBuilderTest, BuildsIntoAFunctionBeforeItsReturn) {
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      "func.func @unit() { return }", ParserConfig(&context));
  ASSERT_TRUE(module);
  // The entry block of `unit`, which already ends in its `return`. The builder has to insert ahead
  // of that terminator, or the function would no longer verify.
  Block &body = module->getBody()->front().getRegion(0).front();
  ProgramBuilder b(body, UnknownLoc::get(&context));
  buildLoop(b);
  EXPECT_TRUE(body.back().hasTrait<OpTrait::IsTerminator>());
  ASSERT_TRUE(succeeded(verify(*module)));
  // Emission starts from the module's body and descends into the function. The words equal those
  // of the bare loop, so neither the function nor its `return` adds one.
  EXPECT_EQ(emitBinary(*module->getBody()),
            "513\nA00293\n550533\nFFF28293\nFE029CE3\n5D00893\n73\n");
}

TEST_F(ProgramBuilderTest, RegistersByNameAndNumber) {
  for (unsigned index = 0; index < 32; ++index) {
    auto reg = cast<mavo::RegisterAttrInterface>(
        mavotest::IntegerRegisterType::getRegisterAttrForClassIndex(&context,
                                                                   index));
    // Both spellings must give the same attribute, for instance `a0` and `x10` for index 10.
    // Constants are shared by value, so two attributes for one register would yield two constants.
    EXPECT_EQ(ProgramBuilder::getRegisterAttr(&context, reg.getRegisterAssembly()),
              reg);
    EXPECT_EQ(ProgramBuilder::getRegisterAttr(&context,
                                              "x" + std::to_string(index)),
              reg);
  }
  // The lookup is not confined to the integer class that the loop above covers.
  EXPECT_TRUE(ProgramBuilder::getRegisterAttr(&context, "f0"));
  // Near misses: a number past 31, a prefix without a number, an ABI name past `a7`, the empty
  // string, an upper-case prefix and a negative number. Each gives a null attribute.
  for (const char *unknown : {"x32", "x", "a8", "", "X1", "x-1"})
    EXPECT_FALSE(ProgramBuilder::getRegisterAttr(&context, unknown)) << unknown;
}

TEST_F(ProgramBuilderTest, ImmediatesTakeTheOperandsWidth) {
  struct Case {
    const char *mnemonic;
    int64_t value;
    const char *expected; // the constant made, or the error
  };
  // A value fits n bits if it does so as signed or as unsigned, so 12 bits take -2048 to 4095. The
  // constant prints as unsigned: -2048 becomes 4096 - 2048 = 2048, and -1 in 5 bits becomes 31.
  Case cases[] = {
      {"addi", 2047, "#mavo.imm<12, 2047>"},
      {"addi", -2048, "#mavo.imm<12, 2048>"},
      {"addi", 4095, "#mavo.imm<12, 4095>"},
      {"addi", 4096, "immediate 4096 does not fit in 12 bits"},
      {"addi", -2049, "immediate -2049 does not fit in 12 bits"},
      {"slli", 31, "#mavo.imm<5, 31>"},
      {"slli", 32, "immediate 32 does not fit in 5 bits"},
      {"slli", -1, "#mavo.imm<5, 31>"},
  };
  for (const Case &c : cases) {
    OwningOpRef<ModuleOp> module = emptyModule();
    ProgramBuilder b(*module);
    std::string diagnostics;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      diagnostics += diagnostic.str();
      return success();
    });
    // `create` returns null when an operand is refused, with the reason reported as a diagnostic.
    Operation *op = b.create(c.mnemonic, {"a0", "a0", c.value});
    // Starting from the diagnostics lets one string serve both outcomes, and an operation that was
    // made but also reported an error would still mismatch.
    std::string result = diagnostics;
    if (op) {
      llvm::raw_string_ostream os(result);
      // Operand 2 is the immediate, after the destination and source registers. It is a value like
      // them, so its number is read from the constant that defines it.
      cast<mavo::ConstantOp>(op->getOperand(2).getDefiningOp())
          .getValue()
          .print(os, /*elideType=*/true);
    }
    EXPECT_EQ(result, c.expected) << c.mnemonic << " " << c.value;
  }
}

TEST_F(ProgramBuilderTest, ErrorsWithoutSourceTextNameNoOperand) {
  OwningOpRef<ModuleOp> module = emptyModule();
  ProgramBuilder b(*module);
  // Creating the branch succeeds although the label is not placed: a label may be placed after its
  // use, so the check waits until emission.
  b.create("beq", {"a0", "a1", Operand::label("nowhere")});
  // Without a source buffer the operand has no name to give; the error
  // names it by position.
  llvm::SourceMgr noSource;
  SourceValueNames names(noSource);
  // The branch is the last operation in the block because its constants were inserted before it.
  Operation *beq = &module->getBody()->back();
  EXPECT_EQ(names.lookup(beq->getOperand(2)), "");
  EXPECT_EQ(emitBinary(*module->getBody()),
            "error: 'mavotest.beq' op operand #2 is the label \"nowhere\", "
            "which is never placed in the program\n");
}

TEST_F(ProgramBuilderTest, MakesVerifiesAndEmitsAProgramOfItsOwn) {
  // Built from a context alone, the builder makes and owns a module, where the other constructors
  // work in one the caller owns.
  ProgramBuilder b(context);
  ModuleOp module = b.getModule();
  ASSERT_TRUE(module);
  EXPECT_EQ(&b.getBody(), module.getBody());
  buildLoop(b);
  EmissionOptions options;
  options.format = OutputFormat::Binary;
  std::string words;
  llvm::raw_string_ostream os(words);
  ASSERT_TRUE(succeeded(b.emit(options, os)));
  EXPECT_EQ(words, "513\nA00293\n550533\nFFF28293\nFE029CE3\n5D00893\n73\n");

  // Handed over, the module outlives the builder, which went on building
  // into it.
  OwningOpRef<ModuleOp> kept = b.takeModule();
  EXPECT_EQ(*kept, module);
  // Ownership moves out once, so a second call returns null.
  EXPECT_FALSE(b.takeModule());
  b.create("ebreak");
  // Counted in `kept`, which shows that the builder still inserts into the module it gave away.
  // `kept` has to stay alive for as long as the builder is used that way.
  EXPECT_EQ(count(*kept, "mavotest.ebreak"), 1u);
}

TEST_F(ProgramBuilderTest, EmitsNothingWhenTheProgramDoesNotVerify) {
  struct Case {
    const char *name;
    // A plain function pointer is enough, as none of these lambdas captures anything.
    void (*spoil)(ProgramBuilder &);
    // A part of the expected message, searched for in everything collected, since a failure may
    // report more than one diagnostic.
    const char *error;
  };
  Case cases[] = {
      {"an instruction on an operand of the wrong type",
       [](ProgramBuilder &b) {
         // An index constant is a well-formed value but not a register, so the fault lies in the
         // operand type alone. Passing a list of values uses them as they are, without the
         // conversion from names and numbers.
         Value index = b.constant(IntegerAttr::get(
             IndexType::get(b.getContext()), 1));
         b.create("add", SmallVector<Value>{index, b.reg("a0"), b.reg("a0")});
       },
       "'mavotest.add' op operand #0 must be"},
      {"an operation that a program cannot hold",
       [](ProgramBuilder &b) {
         // A plain OpBuilder goes around ProgramBuilder, which is how an operation from another
         // dialect gets into the block.
         OpBuilder builder = OpBuilder::atBlockEnd(&b.getBody());
         Location loc = UnknownLoc::get(b.getContext());
         Value one = arith::ConstantIndexOp::create(builder, loc, 1);
         arith::AddIOp::create(builder, loc, one, one);
       },
       "'arith.addi' op is neither an instruction nor a constant"},
      {"two functions of one name, which emission alone would not see",
       [](ProgramBuilder &b) {
         OpBuilder builder = OpBuilder::atBlockEnd(&b.getBody());
         Location loc = UnknownLoc::get(b.getContext());
         // Each function is valid by itself, with an entry block and a return. The clash is found
         // by the symbol table check on the module.
         for (int i = 0; i < 2; ++i) {
           auto unit = func::FuncOp::create(builder, loc, "unit",
                                            builder.getFunctionType({}, {}));
           OpBuilder body = OpBuilder::atBlockEnd(unit.addEntryBlock());
           func::ReturnOp::create(body, loc);
         }
       },
       "redefinition of symbol named 'unit'"},
  };
  for (const Case &c : cases) {
    ProgramBuilder b(context);
    // A valid program comes first, so there are instructions that `emit` could have written before
    // it met the bad operation.
    buildLoop(b);
    c.spoil(b);
    std::string diagnostics, output;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      diagnostics += diagnostic.str() + "\n";
      return success();
    });
    llvm::raw_string_ostream os(output);
    EXPECT_TRUE(failed(b.verify())) << c.name;
    EXPECT_TRUE(failed(b.emit(EmissionOptions(), os))) << c.name;
    // Verification has to finish before the first byte is written; otherwise the stream would hold
    // part of the loop.
    EXPECT_EQ(output, "") << c.name;
    EXPECT_NE(diagnostics.find(c.error), std::string::npos)
        << c.name << ": " << diagnostics;
  }
}

/// `la t0, buffer`, a store of 1234 at `buffer + 4`, loads of that word and
/// of the first (initial bytes 01 02 03 04), exit.
void buildStoreThenLoad(ProgramBuilder &b, Value buffer) {
  b.create("la", {"t0", buffer});
  b.create("addi", {"t1", "zero", 1234});
  b.create("sw", {"t1", "t0", 4});
  b.create("lw", {"a0", "t0", 4});
  b.create("lw", {"a1", "t0", 0});
  b.create("la", {"a2", Operand::region("buffer")});
  b.create("addi", {"a7", "zero", 93});
  b.create("ecall");
}

TEST_F(ProgramBuilderTest, RegionsHoldWhatTheProgramStores) {
  ProgramBuilder b(context);
  MemoryRegion region;
  region.name = "buffer";
  region.size = 16;
  region.alignment = 8;
  region.initialBytes = {1, 2, 3, 4};
  // `buffer_end` is at 16, the size of the region, so it marks the first byte after it.
  region.labels = {{"second", 4}, {"buffer_end", 16}};
  region.isGlobal = true;
  Value buffer = b.addRegion(region);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(b.lookupRegion("buffer"), buffer);
  buildStoreThenLoad(b, buffer);
  ASSERT_TRUE(succeeded(b.verify()));

  auto op = buffer.getDefiningOp<mavo::MemoryRegionOp>();
  EXPECT_EQ(op.getSize(), 16);
  EXPECT_EQ(op.getAlignment(), 8);
  EXPECT_EQ(op.getInitialContents(), ArrayRef<uint8_t>({1, 2, 3, 4}));
  EXPECT_TRUE(op.isRegionNameGlobal());
  // `isGlobal` is set on the region as a whole, yet it covers this label as well as the region's
  // name.
  EXPECT_TRUE(op.isGlobalName("buffer_end"));
  // Declared before every instruction, as the constants are.
  EXPECT_TRUE(op->isBeforeInBlock(&*std::find_if(
      b.getBody().begin(), b.getBody().end(),
      [](Operation &o) { return o.getName().getStringRef() == "mavotest.la"; })));

  LayoutOptions options;
  options.textAddress = 0x10000;
  llvm::SourceMgr noSource;
  FailureOr<ProgramLayout> layout = ProgramLayout::compute(
      &context, b.getBody(), options, SourceValueNames(noSource));
  ASSERT_TRUE(succeeded(layout));
  ASSERT_EQ(layout->getRegions().size(), 1u);
  // After the text, at the next page.
  uint64_t address = layout->getRegions().front().address;
  EXPECT_EQ(address, 0x11000u);

  // The run gets the same options as the layout above, which is what makes the address in a2
  // comparable with the computed one.
  auto state = mavotest::exec::runProgram(&context, b.getBody(), options);
  ASSERT_TRUE(succeeded(state));
  EXPECT_EQ(state->result.reason, mavotest::exec::StopReason::Exit);
  // Registers are indexed by number, and a0 is x10. The word in a1 is little-endian: bytes 01 02
  // 03 04 load as 0x04030201.
  EXPECT_EQ(state->registers[10], 1234u);       // a0: the word stored
  EXPECT_EQ(state->registers[11], 0x04030201u); // a1: the initial bytes
  EXPECT_EQ(state->registers[12], address);     // a2: la by name

  std::string assembly;
  llvm::raw_string_ostream os(assembly);
  EmissionOptions emission;
  // The format keeps its default, which gives assembly text with labels and directives.
  emission.layout = options;
  ASSERT_TRUE(succeeded(b.emit(emission, os)));
  for (StringRef line : {"buffer:", "second:", "buffer_end:", ".globl buffer",
                         ".data", "auipc t0, %pcrel_hi(buffer)"})
    EXPECT_NE(assembly.find(line.str()), std::string::npos)
        << line.str() << " in\n" << assembly;
}

TEST_F(ProgramBuilderTest, PlacementGoesOnTheModuleAndIntoTheLayout) {
  ProgramBuilder b(context);
  MemoryRegion region;
  region.name = "buffer";
  region.size = 16;
  region.initialBytes = {1, 2, 3, 4};
  Value buffer = b.addRegion(region);
  // The entry skips the first instructions, which would exit with 7.
  b.create("addi", {"a0", "zero", 7});
  b.create("addi", {"a7", "zero", 93});
  b.create("ecall");
  b.placeLabel("main");
  buildStoreThenLoad(b, buffer);
  PlacementFlags placement;
  placement.textAddress = 0x20000;
  placement.dataAddress = 0x30000;
  placement.entry = "main";
  ASSERT_TRUE(b.setPlacement(placement));
  ASSERT_TRUE(succeeded(b.verify()));

  mavo::ProgramPlacement read = mavo::getProgramPlacement(b.getModule());
  EXPECT_EQ(read.textAddress, 0x20000u);
  EXPECT_EQ(read.dataAddress, 0x30000u);
  EXPECT_EQ(read.entry, mavo::LabelAttr::get(&context, "main"));
  // Setting a part leaves the others alone.
  ASSERT_TRUE(b.setPlacement({/*textAddress=*/0x24000, std::nullopt,
                              std::nullopt}));
  LayoutOptions options = b.getLayoutOptions();
  EXPECT_EQ(options.textAddress, 0x24000u);
  EXPECT_EQ(options.dataAddress, 0x30000u);
  EXPECT_EQ(options.entry, "main");

  auto state = mavotest::exec::runProgram(&context, b.getBody(), options);
  ASSERT_TRUE(succeeded(state));
  // A run from the start of the text would have exited with 7 in a0, so 1234 shows that the entry
  // was honoured.
  EXPECT_EQ(state->registers[10], 1234u);
  EXPECT_EQ(state->registers[12], 0x30000u);

  // The emitted listing is laid out where the module says.
  std::string listing;
  llvm::raw_string_ostream os(listing);
  // No layout is set in these options, so the addresses can only come from the module.
  EmissionOptions emission;
  emission.format = OutputFormat::Listing;
  ASSERT_TRUE(succeeded(b.emit(emission, os)));
  // Three instructions of 4 bytes precede `main`, so it lands at 0x24000 + 0xc = 0x2400c.
  EXPECT_NE(listing.find("2400c <main>"), std::string::npos) << listing;
}

TEST_F(ProgramBuilderTest, RefusesRegionsAndPlacementsThatCannotBe) {
  struct Case {
    const char *name;
    // A `std::function`, because the lambdas capture the `region` helper by reference.
    std::function<bool(ProgramBuilder &)> build;
    const char *error;
  };
  auto region = [](StringRef name, uint64_t size, uint64_t alignment) {
    MemoryRegion r;
    r.name = name.str();
    r.size = size;
    r.alignment = alignment;
    return r;
  };
  const Case cases[] = {
      {"a second region of one name",
       [&](ProgramBuilder &b) {
         // The first call must succeed for the second to run. If it failed, the result would be
         // false as well, but the expected message would be absent.
         return b.addRegion(region("data", 4, 1)) &&
                b.addRegion(region("data", 8, 1));
       },
       "a region named 'data' exists already"},
      {"an alignment that is no power of two",
       [&](ProgramBuilder &b) { return !!b.addRegion(region("data", 4, 3)); },
       "alignment"},
      {"an empty region",
       [&](ProgramBuilder &b) { return !!b.addRegion(region("data", 0, 1)); },
       "size"},
      {"la of a region never declared",
       [&](ProgramBuilder &b) {
         return b.create("la", {"t0", Operand::region("nowhere")}) != nullptr;
       },
       "no region is named 'nowhere'"},
      {"a text address past 32 bits",
       [&](ProgramBuilder &b) {
         // 1 << 32 is 4294967296, one past the highest 32-bit address. The shift is done on a
         // `uint64_t` because it would overflow an int.
         return b.setPlacement({uint64_t(1) << 32, std::nullopt, std::nullopt});
       },
       "the address 4294967296 is not a 32-bit address"},
  };
  for (const Case &c : cases) {
    ProgramBuilder b(context);
    std::string diagnostics;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      diagnostics += diagnostic.str() + "\n";
      return success();
    });
    // False stands for refusal in each case, whether the call returned a null value, a null
    // operation or false.
    EXPECT_FALSE(c.build(b)) << c.name;
    EXPECT_NE(diagnostics.find(c.error), std::string::npos)
        << c.name << ": " << diagnostics;
    // Nothing refused is left in the program.
    EXPECT_TRUE(succeeded(b.verify())) << c.name;
  }
}

} // namespace
