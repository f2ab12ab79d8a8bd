//===- ProgramEmissionTest.cpp - whole programs from outside the parser ---===//
//
// A program built in C++ need not have passed the attribute verifiers: a
// label made with `LabelAttr::get` may hold any bytes. Whatever it holds, a
// text output keeps one line per instruction and label, or writes nothing.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"
#include "mavotest/Program/ObjectFile.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/BinaryFormat/ELF.h"
#include "llvm/Object/ELFObjectFile.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace mlir;
using namespace vorlu::mavotest::program;
namespace mavo = vorlu::mavo;

namespace {

class ProgramEmissionTest : public ::testing::Test {
protected:
  ProgramEmissionTest()
      : handler(&context, [this](Diagnostic &diagnostic) {
          diagnostics += diagnostic.str() + "\n";
          return success();
        }) {
    DialectRegistry registry;
    registerProgramDialects(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
  }

  /// Parses a program that places a label and branches to it, then gives
  /// the label `name` behind the verifier's back.
  void buildBranchToLabel(StringRef name) {
    sourceMgr.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBufferCopy(R"mlir(
      %a0 = mavo.constant #mavotest.a0
      %target = mavo.constant #mavo.label<"placeholder">
      mavo.label %target
      mavotest.bne %a0, %a0, %target : !mavo.label
      mavotest.ecall
    )mlir"),
                                 SMLoc());
    ASSERT_TRUE(succeeded(
        parseSourceFile(sourceMgr, &program, ParserConfig(&context))));
    names = std::make_unique<SourceValueNames>(sourceMgr);
    for (Operation &op : program)
      if (auto constant = dyn_cast<mavo::ConstantOp>(op))
        if (isa<mavo::LabelAttr>(constant.getValue()))
          constant.setValueAttr(mavo::LabelAttr::get(&context, name));
  }

  LogicalResult emit(OutputFormat format, AssemblySyntax syntax,
                     std::string &output) {
    EmissionOptions options;
    options.format = format;
    options.syntax = syntax;
    llvm::raw_string_ostream os(output);
    return emitProgram(&context, program, options, *names, os);
  }

  /// Emits a fresh program that branches to a label named `name` and
  /// expects it refused with nothing written.
  void expectRefused(StringRef name, OutputFormat format,
                     AssemblySyntax syntax) {
    diagnostics.clear();
    program.clear();
    buildBranchToLabel(name);
    std::string written;
    EXPECT_TRUE(failed(emit(format, syntax, written)));
    EXPECT_EQ(written, "");
  }

  MLIRContext context;
  ScopedDiagnosticHandler handler;
  std::string diagnostics;
  llvm::SourceMgr sourceMgr;
  Block program;
  std::unique_ptr<SourceValueNames> names;
};

struct OutputCase {
  const char *what;
  OutputFormat format;
  AssemblySyntax syntax;
};

constexpr OutputCase kOutputsWithNames[] = {
    {"assembly", OutputFormat::Assembly, AssemblySyntax::Default},
    {"standard assembly", OutputFormat::Assembly, AssemblySyntax::Standard},
    {"listing", OutputFormat::Listing, AssemblySyntax::Default},
    {"object", OutputFormat::Object, AssemblySyntax::Default},
    {"executable", OutputFormat::Executable, AssemblySyntax::Default},
};

const StringRef kNamesThatBreakLines[] = {
    "loop\nloop:\necall", "loop\r", StringRef("lo\0op", 5), "\n"};

TEST_F(ProgramEmissionTest, LabelNamesWithLineBreaksWriteNothing) {
  for (StringRef name : kNamesThatBreakLines)
    for (const OutputCase &output : kOutputsWithNames) {
      SCOPED_TRACE(std::string(output.what) + " of a label of " +
                   std::to_string(name.size()) + " bytes");
      expectRefused(name, output.format, output.syntax);
      // Both the placement and the branch are named, each once.
      EXPECT_NE(diagnostics.find("'mavo.label' op would write a line break "
                                 "or NUL into the output"),
                std::string::npos)
          << diagnostics;
      EXPECT_NE(diagnostics.find("'mavotest.bne' op would write a line break "
                                 "or NUL into the output"),
                std::string::npos)
          << diagnostics;
      EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 2)
          << diagnostics;
    }
}

// A name that the label-name rule refuses reaches no symbol either: the
// outputs that write symbols refuse it in the rule's words, naming the
// placement and the branch.
TEST_F(ProgramEmissionTest, LabelNamesTheRuleRefusesWriteNoSymbols) {
  const OutputCase outputsWithSymbols[] = {
      kOutputsWithNames[1], kOutputsWithNames[3], kOutputsWithNames[4]};
  for (StringRef name : {".text", ".", "$.", ".1"})
    for (const OutputCase &output : outputsWithSymbols) {
      SCOPED_TRACE(std::string(output.what) + " of the label " + name.str());
      expectRefused(name, output.format, output.syntax);
      for (const char *op : {"'mavo.label'", "'mavotest.bne'"})
        EXPECT_NE(diagnostics.find(std::string(op) + " op label name \"" +
                                   name.str() + "\" "),
                  std::string::npos)
            << diagnostics;
    }
}

TEST_F(ProgramEmissionTest, TheRefusalShowsTheTextEscaped) {
  buildBranchToLabel("loop\nloop:\necall");
  std::string written;
  EXPECT_TRUE(failed(
      emit(OutputFormat::Assembly, AssemblySyntax::Default, written)));
  EXPECT_NE(diagnostics.find("(\"bne a0, a0, loop\\0Aloop:\\0Aecall\")"),
            std::string::npos)
      << diagnostics;
}

// The words hold no names: the branch is resolved to its offset.
TEST_F(ProgramEmissionTest, BinaryOutputHoldsNoNames) {
  for (StringRef name : kNamesThatBreakLines) {
    diagnostics.clear();
    program.clear();
    buildBranchToLabel(name);
    std::string written;
    EXPECT_TRUE(
        succeeded(emit(OutputFormat::Binary, AssemblySyntax::Default, written)))
        << diagnostics;
    EXPECT_EQ(written, "A51063\n73\n");
  }
}

// What LLVM's MC layer refuses fails the object and says why, whatever
// let the symbol through: a symbol that names one of the object's sections.
TEST(ObjectFileTest, AnErrorOfTheMCLayerFailsTheObject) {
  const uint32_t words[] = {0x00000037 /* lui zero, 0 */};
  const ObjectSymbol clash[] = {{".text", 0}};
  const ObjectRelocation relocation[] = {
      {0, ".text", RelocationKind::AbsoluteHigh20}};
  llvm::SmallVector<char> object;
  std::string error;
  EXPECT_TRUE(failed(writeObjectFile(getRV32ITarget(), words, clash,
                                     relocation, object, error)));
  EXPECT_EQ(error, "symbol '.text' is already defined");

  const ObjectSymbol fine[] = {{"text", 0}};
  const ObjectRelocation toFine[] = {
      {0, "text", RelocationKind::AbsoluteHigh20}};
  object.clear();
  error.clear();
  EXPECT_TRUE(succeeded(
      writeObjectFile(getRV32ITarget(), words, fine, toFine, object, error)))
      << error;
  EXPECT_FALSE(object.empty());
}

// What an object holds beyond .text, read back through LLVM's Object
// library: the data sections with their bytes, sizes and alignments, their
// symbols, the undefined ones, and the low part of a pc-relative address
// relocated against a local symbol at its high part.
TEST(ObjectFileTest, DataSectionsUndefinedSymbolsAndLowParts) {
  const TargetDescription &target = getRV32ITarget();
  unsigned data = target.getSection(SectionKind::Data);
  unsigned zeros = target.getSection(SectionKind::ZeroData);
  const uint32_t words[] = {0x00000517 /* auipc a0, 0 */,
                            0x00050513 /* addi a0, a0, 0 */};
  const ObjectSymbol symbols[] = {{"d", 2, /*isGlobal=*/true, data},
                                  {"z", 8, /*isGlobal=*/false, zeros},
                                  {"_start", 0, /*isGlobal=*/true, 0}};
  const ObjectRelocation relocations[] = {
      {0, "sym", RelocationKind::PcRelativeHigh20},
      {4, "sym", RelocationKind::PcRelativeLow12I}};
  const llvm::StringRef undefined[] = {"sym"};
  const uint8_t bytes[] = {1, 2};
  const ObjectDataSection sections[] = {{data, 8, 4, bytes}, {zeros, 4, 16, {}}};
  ObjectFileContents contents{words, symbols, relocations, undefined,
                              sections};
  llvm::SmallVector<char> object;
  std::string error;
  ASSERT_TRUE(succeeded(writeObjectFile(target, contents, object, error)))
      << error;

  auto file = llvm::object::ObjectFile::createELFObjectFile(
      llvm::MemoryBufferRef(llvm::StringRef(object.data(), object.size()),
                            "object"));
  ASSERT_TRUE(bool(file)) << llvm::toString(file.takeError());
  auto *elf = llvm::cast<llvm::object::ELF32LEObjectFile>(file->get());
  std::map<std::string, llvm::object::ELFSectionRef> byName;
  for (llvm::object::ELFSectionRef section : elf->sections())
    byName.emplace(llvm::cantFail(section.getName()).str(), section);
  ASSERT_TRUE(byName.count(".data") && byName.count(".bss"));
  EXPECT_EQ(llvm::cantFail(byName.at(".data").getContents()),
            llvm::StringRef("\x01\x02\x00\x00", 4));
  EXPECT_EQ(byName.at(".data").getAlignment().value(), 8u);
  EXPECT_EQ(byName.at(".bss").getType(), unsigned(llvm::ELF::SHT_NOBITS));
  EXPECT_EQ(byName.at(".bss").getSize(), 16u);
  ASSERT_TRUE(byName.count(".riscv.attributes"));

  std::map<std::string, llvm::object::ELFSymbolRef> symbolsByName;
  for (llvm::object::ELFSymbolRef symbol : elf->symbols())
    symbolsByName.emplace(llvm::cantFail(symbol.getName()).str(), symbol);
  auto sectionOf = [&](llvm::StringRef name) {
    return llvm::cantFail(
               llvm::cantFail(symbolsByName.at(name.str()).getSection())
                   ->getName())
        .str();
  };
  EXPECT_EQ(sectionOf("d"), ".data");
  EXPECT_EQ(llvm::cantFail(symbolsByName.at("d").getValue()), 2u);
  EXPECT_EQ(symbolsByName.at("d").getBinding(), llvm::ELF::STB_GLOBAL);
  EXPECT_EQ(sectionOf("z"), ".bss");
  EXPECT_EQ(llvm::cantFail(symbolsByName.at("z").getValue()), 8u);
  EXPECT_EQ(symbolsByName.at("z").getBinding(), llvm::ELF::STB_LOCAL);
  llvm::object::ELFSymbolRef sym = symbolsByName.at("sym");
  EXPECT_EQ(llvm::cantFail(sym.getSection()), elf->section_end());
  EXPECT_EQ(sym.getBinding(), llvm::ELF::STB_GLOBAL);

  std::vector<std::pair<uint64_t, std::string>> relocated;
  for (const llvm::object::SectionRef &section : elf->sections())
    for (const llvm::object::RelocationRef &relocation :
         section.relocations()) {
      llvm::object::ELFSymbolRef symbol = *relocation.getSymbol();
      relocated.push_back({relocation.getOffset(),
                           llvm::cantFail(symbol.getName()).str()});
      if (relocation.getType() == llvm::ELF::R_RISCV_PCREL_LO12_I) {
        EXPECT_EQ(llvm::cantFail(symbol.getValue()), 0u);
        EXPECT_EQ(symbol.getBinding(), llvm::ELF::STB_LOCAL);
      }
    }
  ASSERT_EQ(relocated.size(), 2u);
  EXPECT_EQ(relocated[0].second, "sym");
  EXPECT_NE(relocated[1].second, "sym");
}

// A low part with no high part before it has no instruction to refer to.
TEST(ObjectFileTest, ALowPartNeedsAHighPartBeforeIt) {
  const uint32_t words[] = {0x00050513 /* addi a0, a0, 0 */};
  const ObjectRelocation relocations[] = {
      {0, "sym", RelocationKind::PcRelativeLow12I}};
  llvm::SmallVector<char> object;
  std::string error;
  EXPECT_TRUE(failed(writeObjectFile(getRV32ITarget(), words, {}, relocations,
                                     object, error)));
  EXPECT_EQ(error, "a relocation of the low part of a pc-relative address "
                   "follows no relocation of its high part");
}

} // namespace
