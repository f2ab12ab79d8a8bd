//===- mavotest-translate.cpp - emits mavotest test programs --------------===//
//
// Reads a program of mavotest instruction operations (MLIR text or
// bytecode) and writes it as the test program itself; the work is done by
// the program library (mavotest/Program). This file reads the command line,
// sets up the diagnostics for each input chunk and writes the output file,
// which is kept only when the whole run succeeded.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"
#include "mavotest/ToolSupport.h"

#include "mlir/IR/AsmState.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "llvm/MC/MCTargetOptionsCommandFlags.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"

using namespace mlir;
using namespace vorlu::mavotest::program;
namespace cl = llvm::cl;

namespace {

/// What the tool's own errors call it ("mavotest-translate: error: ...").
StringRef toolName = "mavotest-translate";

cl::OptionCategory translateCategory("mavotest-translate options");

cl::opt<std::string> inputFilename(cl::Positional, cl::desc("<input file>"),
                                   cl::init("-"), cl::cat(translateCategory));

cl::opt<std::string> outputFilename("o", cl::desc("Output filename"),
                                    cl::value_desc("filename"), cl::init("-"),
                                    cl::cat(translateCategory));

// A list, so that two different modes given at once are refused by name
// instead of the last one winning.
cl::list<OutputFormat> outputFormats(
    cl::desc("What to write (exactly one):"),
    cl::values(clEnumValN(OutputFormat::Assembly, "emit-assembly",
                          "write each instruction as a line of assembly text"),
               clEnumValN(OutputFormat::Binary, "emit-binary",
                          "write each instruction as its machine word in "
                          "hexadecimal"),
               clEnumValN(OutputFormat::Listing, "emit-listing",
                          "write each instruction's address, machine word "
                          "and standard assembly text, and each label"),
               clEnumValN(OutputFormat::Object, "emit-object",
                          "write an ELF32 RISC-V relocatable object file")),
    cl::cat(translateCategory));

cl::opt<AssemblySyntax> asmSyntax(
    "asm-syntax", cl::desc("Syntax of --emit-assembly:"),
    cl::init(AssemblySyntax::Default),
    cl::values(clEnumValN(AssemblySyntax::Default, "default",
                          "the instructions' own texts, labels by name"),
               clEnumValN(AssemblySyntax::Standard, "standard",
                          "a complete file that GNU as and llvm-mc assemble "
                          "into the words of --emit-binary")),
    cl::cat(translateCategory));

cl::opt<uint64_t> textAddress(
    "text-address",
    cl::desc("Address of the first instruction (a multiple of 4; decimal or "
             "0x hex)"),
    cl::value_desc("address"), cl::init(0), cl::cat(translateCategory));

// --fatal-warnings is LLVM's own MC option ("Treat warnings as errors"),
// which libLLVM registers in every process that loads it; it is read here
// and listed with the options of this tool.
llvm::mc::RegisterMCTargetOptionsFlags mcOptions;

// Testing aids, as in MLIR's own tools.
cl::opt<std::string> inputSplitMarker(
    "split-input-file", cl::ValueOptional,
    cl::callback([](const std::string &marker) {
      if (marker.empty())
        inputSplitMarker.setValue(kDefaultSplitMarker);
    }),
    cl::desc("Split the input file into chunks using the given or default "
             "marker and process each chunk independently"),
    cl::init(""), cl::cat(translateCategory));

cl::opt<std::string> outputSplitMarker(
    "output-split-marker",
    cl::desc("Split marker to write between the outputs of the chunks"),
    cl::init(""), cl::cat(translateCategory));

cl::opt<SourceMgrDiagnosticVerifierHandler::Level> verifyDiagnostics(
    "verify-diagnostics", cl::ValueOptional,
    cl::desc("Check that emitted diagnostics match expected-* lines on the "
             "corresponding line"),
    cl::values(
        clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::All, "all",
                   "Check all diagnostics (expected, unexpected, "
                   "near-misses)"),
        // The first value is the one a bare --verify-diagnostics selects.
        clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::All, "", ""),
        clEnumValN(SourceMgrDiagnosticVerifierHandler::Level::OnlyExpected,
                   "only-expected", "Check only expected diagnostics")),
    cl::init(SourceMgrDiagnosticVerifierHandler::Level::None),
    cl::cat(translateCategory));

/// The flags of the output modes, "--emit-assembly" and so on, with the
/// mode each selects.
SmallVector<std::pair<std::string, OutputFormat>> getOutputFormatFlags() {
  const auto &parser = outputFormats.getParser();
  SmallVector<std::pair<std::string, OutputFormat>> flags;
  for (unsigned i = 0, e = parser.getNumOptions(); i != e; ++i)
    flags.emplace_back(
        ("--" + parser.getOption(i)).str(),
        static_cast<const cl::OptionValue<OutputFormat> &>(
            parser.getOptionValue(i))
            .getValue());
  return flags;
}

/// Checks that the command line names one output mode, possibly more than
/// once; otherwise reports which it names, or which it could.
LogicalResult checkOneOutputFormat() {
  SmallVector<std::string> given;
  auto flags = getOutputFormatFlags();
  for (OutputFormat format : outputFormats)
    for (const auto &[flag, flagFormat] : flags)
      if (flagFormat == format && !llvm::is_contained(given, flag))
        given.push_back(flag);
  if (given.size() == 1)
    return success();
  raw_ostream &os = vorlu::mavotest::toolError(toolName);
  if (given.empty()) {
    os << "no output mode given; choose one of ";
    llvm::interleaveComma(flags, os,
                          [&](const auto &flag) { os << flag.first; });
  } else {
    os << "choose one output mode, not ";
    for (size_t i = 0; i < given.size(); ++i)
      os << (i == 0 ? "" : i + 1 == given.size() ? " and " : ", ")
         << given[i];
  }
  os << "\n";
  return failure();
}

/// The options of the program library, as the command line gave them.
EmissionOptions getEmissionOptions() {
  EmissionOptions options;
  options.format = outputFormats.front();
  options.syntax = asmSyntax;
  options.layout.textAddress = textAddress;
  options.layout.fatalWarnings = llvm::mc::getFatalWarnings();
  return options;
}

/// Translates one input chunk in a context of its own, reporting through a
/// handler of the chunk's source manager (or checking the diagnostics
/// against the chunk's expectations).
LogicalResult processChunk(std::unique_ptr<llvm::MemoryBuffer> chunk,
                           raw_ostream &output) {
  MLIRContext context;
  bool verifying =
      verifyDiagnostics != SourceMgrDiagnosticVerifierHandler::Level::None;
  context.printOpOnDiagnostic(!verifying);
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(chunk), SMLoc());
  EmissionOptions options = getEmissionOptions();

  if (!verifying) {
    SourceMgrDiagnosticHandler handler(*sourceMgr, &context);
    // Registered last, so it sees every diagnostic first.
    vorlu::mavotest::ToolDiagnosticHandler toolHandler(&context, toolName);
    return translateProgram(sourceMgr, &context, options, output);
  }
  SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, &context,
                                             verifyDiagnostics);
  (void)translateProgram(sourceMgr, &context, options, output);
  return handler.verify();
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  toolName = vorlu::mavotest::getToolName(argv[0]);
  if (cl::Option *option = cl::getRegisteredOptions().lookup("fatal-warnings"))
    option->addCategory(translateCategory);
  // Before MLIR's options are registered, which --help is to show.
  vorlu::mavotest::initToolCommandLine({&translateCategory});
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  cl::ParseCommandLineOptions(argc, argv, "mavotest test-program emitter\n");

  if (failed(checkOneOutputFormat()))
    return 1;
  if (!LayoutOptions::isValidTextAddress(textAddress)) {
    vorlu::mavotest::toolError(toolName)
        << "--text-address=" << llvm::format_hex(textAddress, 10)
        << " is not a 32-bit address that is a multiple of 4\n";
    return 1;
  }

  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input) {
    vorlu::mavotest::toolError(toolName) << errorMessage << "\n";
    return 1;
  }
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputFilename, &errorMessage);
  if (!output) {
    vorlu::mavotest::toolError(toolName) << errorMessage << "\n";
    return 1;
  }

  // The output file is removed again unless every chunk succeeded.
  if (failed(splitAndProcessBuffer(std::move(input), processChunk, output->os(),
                                   inputSplitMarker, outputSplitMarker)))
    return 1;
  output->keep();
  return 0;
}
