//===- mavotest-translate.cpp - emits mavotest test programs --------------===//
//
// Reads programs of mavotest instruction operations (MLIR text or
// bytecode) and writes each as the test program itself, or reads machine
// words back into such a program; the work is done by the program library
// (mavotest/Program). This file reads the command line,
// sets up the threads and the diagnostics for each input and input chunk and
// writes the output files, each put in place only when its input succeeded.
// What every tool does alike (diagnostics, output files, several inputs on
// threads) is the tool-support library's (mavotest/ToolSupport.h).
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"
#include "mavotest/Program/ExecutableFile.h"
#include "mavotest/Program/Import.h"
#include "mavotest/InputLimits.h"
#include "mavotest/ToolSupport.h"

#include "mlir/IR/AsmState.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "llvm/MC/MCTargetOptionsCommandFlags.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/WithColor.h"

#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest::program;
namespace cl = llvm::cl;

namespace {

/// What the tool's own errors call it ("mavotest-translate: error: ...").
StringRef toolName = "mavotest-translate";

cl::OptionCategory translateCategory("mavotest-translate options");

cl::list<std::string> inputFilenames(cl::Positional,
                                     cl::desc("<input files>"),
                                     cl::cat(translateCategory));

cl::opt<std::string>
    outputFilename("o",
                   cl::desc("Output filename, or with several inputs the "
                            "folder to write their outputs into"),
                   cl::value_desc("filename"), cl::init("-"),
                   cl::cat(translateCategory));

cl::opt<std::string> outputSuffix(
    "output-suffix",
    cl::desc("With several inputs: write each output next to its input (or "
             "into the -o folder) under the input's name with its extension "
             "replaced by this suffix (default: .s for assembly, .hex for "
             "machine words, .lst for listings, .o for objects, none for "
             "executables, .mlir for imported programs)"),
    cl::value_desc("suffix"), cl::cat(translateCategory));

cl::opt<unsigned> &threadCount = vorlu::mavotest::threadsOption(
    translateCategory,
    "Threads to read, verify and emit on: the units of one input, or several "
    "inputs at a time (default: one per core, and never more; "
    "--mlir-disable-threading means one)");

/// What a run does: write a program as one of the program library's
/// outputs, or read machine words back into a program.
enum class Mode {
  Assembly,
  Binary,
  Listing,
  Object,
  Executable,
  ImportBinary,
  ImportElf
};

// A list, so that two different modes given at once are refused by name
// instead of the last one winning.
cl::list<Mode> modes(
    cl::desc("What to do (exactly one):"),
    cl::values(clEnumValN(Mode::Assembly, "emit-assembly",
                          "write each instruction as a line of assembly text"),
               clEnumValN(Mode::Binary, "emit-binary",
                          "write each instruction as its machine word in "
                          "hexadecimal"),
               clEnumValN(Mode::Listing, "emit-listing",
                          "write each instruction's address, machine word "
                          "and standard assembly text, and each label"),
               clEnumValN(Mode::Object, "emit-object",
                          "write an ELF32 RISC-V relocatable object file"),
               clEnumValN(Mode::Executable, "emit-executable",
                          "write a statically linked ELF32 RISC-V executable "
                          "(text at 0x10000 unless given)"),
               clEnumValN(Mode::ImportBinary, "import-binary",
                          "read machine words in hexadecimal, one per line, "
                          "and write the program as mavotest IR"),
               clEnumValN(Mode::ImportElf, "import-elf",
                          "read a RISC-V ELF32 executable or relocatable "
                          "object and write the program, its data and its "
                          "symbols as mavotest IR")),
    cl::cat(translateCategory));

/// The library's output format of an emitting mode.
OutputFormat getOutputFormat(Mode mode) {
  switch (mode) {
  case Mode::Assembly:
    return OutputFormat::Assembly;
  case Mode::Binary:
    return OutputFormat::Binary;
  case Mode::Listing:
    return OutputFormat::Listing;
  case Mode::Executable:
    return OutputFormat::Executable;
  case Mode::Object:
  case Mode::ImportBinary:
  case Mode::ImportElf:
    break;
  }
  return OutputFormat::Object;
}

// The standard syntax by default: the instructions' own texts are not all
// what assemblers read (`lui a1, 33554432`, branch offsets as unsigned
// numbers), and GNU as takes some of them without a word into other
// machine words.
cl::opt<AssemblySyntax> asmSyntax(
    "asm-syntax", cl::desc("Syntax of --emit-assembly:"),
    cl::init(AssemblySyntax::Standard),
    cl::values(clEnumValN(AssemblySyntax::Standard, "standard",
                          "a complete file that GNU as and llvm-mc assemble "
                          "into the words of --emit-binary (default)"),
               clEnumValN(AssemblySyntax::Dialect, "dialect",
                          "the instructions' own texts, labels by name, as "
                          "the instruction operations print them"),
               clEnumValN(AssemblySyntax::Dialect, "default",
                          "the former name of dialect")),
    cl::cat(translateCategory));

cl::opt<uint64_t> textAddress(
    "text-address",
    cl::desc("Address of the first instruction (a multiple of 4; decimal or "
             "0x hex; default: the module's mavo.text_address, else 0, for "
             "--emit-executable 0x10000)"),
    cl::value_desc("address"), cl::init(0), cl::cat(translateCategory));

cl::opt<uint64_t> dataAddress(
    "data-address",
    cl::desc("Address from which the memory regions without an address of "
             "their own are placed (decimal or 0x hex; default: the module's "
             "mavo.data_address, else the first 4 KiB boundary after the "
             "text)"),
    cl::value_desc("address"), cl::cat(translateCategory));

// --fatal-warnings is LLVM's own MC option ("Treat warnings as errors"),
// which libLLVM registers in every process that loads it; it is read here
// and listed with the options of this tool.
llvm::mc::RegisterMCTargetOptionsFlags mcOptions;

cl::opt<unsigned> &errorLimit =
    vorlu::mavotest::errorLimitOption(translateCategory);

cl::opt<bool> trustBytecode(
    "trust-bytecode",
    cl::desc("Read MLIR bytecode input. MLIR's bytecode reader does not check "
             "its input: only for files from a trusted source"),
    cl::init(false), cl::cat(translateCategory));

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

cl::opt<bool> reportTranslationPath(
    "report-translation-path", cl::Hidden,
    cl::desc("Say on the error stream whether each input was translated "
             "unit by unit or read whole"),
    cl::init(false), cl::cat(translateCategory));

/// The flags of the modes, "--emit-assembly" and so on, with the mode each
/// selects.
SmallVector<std::pair<std::string, Mode>> getModeFlags() {
  const auto &parser = modes.getParser();
  SmallVector<std::pair<std::string, Mode>> flags;
  for (unsigned i = 0, e = parser.getNumOptions(); i != e; ++i)
    flags.emplace_back(
        ("--" + parser.getOption(i)).str(),
        static_cast<const cl::OptionValue<Mode> &>(
            parser.getOptionValue(i))
            .getValue());
  return flags;
}

/// Checks that the command line names one output mode, possibly more than
/// once; otherwise reports which it names, or which it could.
LogicalResult checkOneMode() {
  SmallVector<std::string> given;
  auto flags = getModeFlags();
  for (Mode mode : modes)
    for (const auto &[flag, flagMode] : flags)
      if (flagMode == mode && !llvm::is_contained(given, flag))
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
  options.format = getOutputFormat(modes.front());
  options.syntax = asmSyntax;
  // The kernel and qemu-user map nothing at page 0: an executable goes
  // where GNU ld puts one unless the program or the command line says
  // otherwise.
  if (modes.front() == Mode::Executable)
    options.layout.textAddress = kDefaultExecutableTextAddress;
  if (textAddress.getNumOccurrences())
    options.placement.textAddress = textAddress;
  if (dataAddress.getNumOccurrences())
    options.placement.dataAddress = dataAddress;
  options.layout.fatalWarnings = llvm::mc::getFatalWarnings();
  options.trustBytecode = trustBytecode;
  return options;
}

/// How the outputs of the mode are made: executables may be run.
vorlu::mavotest::OutputFile::Mode getOutputFileMode() {
  return modes.front() == Mode::Executable
             ? vorlu::mavotest::OutputFile::Mode::Executable
             : vorlu::mavotest::OutputFile::Mode::Data;
}

/// Refuses to write an executable to a terminal, where its bytes would
/// only garble the screen.
LogicalResult checkBinaryOutputs(ArrayRef<std::string> outputs) {
  if (modes.front() != Mode::Executable ||
      !llvm::is_contained(outputs, "-") ||
      !llvm::sys::Process::StandardOutIsDisplayed())
    return success();
  vorlu::mavotest::toolError(toolName)
      << "an executable is binary and standard output is a terminal; name "
         "the file to write with -o\n";
  return failure();
}

vorlu::mavotest::ErrorCount errorCount;

/// Where diagnostics go: standard error, buffered, since MLIR echoes a
/// source line one character at a time.
raw_ostream &diagnosticStream() {
  static llvm::raw_fd_ostream stream(/*fd=*/2, /*shouldClose=*/false,
                                     /*unbuffered=*/false);
  return stream;
}

/// How one input is translated: on which threads, and where its
/// diagnostics go.
struct InputSetup {
  /// The threads of the input's context; none for a context that uses
  /// threads of its own, or one thread.
  llvm::ThreadPoolInterface *pool = nullptr;
  /// Whether the context works on this thread alone.
  bool singleThreaded = false;
  raw_ostream *diagnostics = &diagnosticStream();
  /// The errors shown so far, against --error-limit.
  vorlu::mavotest::ErrorCount *errors = &errorCount;
};

/// Translates one input chunk in a context of its own, reporting through a
/// handler of the chunk's source manager (or checking the diagnostics
/// against the chunk's expectations). A chunk that emitted an error fails,
/// whatever the translation returned.
LogicalResult processChunk(std::unique_ptr<llvm::MemoryBuffer> chunk,
                           raw_ostream &output, const InputSetup &setup) {
  MLIRContext context(setup.pool || setup.singleThreaded
                          ? MLIRContext::Threading::DISABLED
                          : MLIRContext::Threading::ENABLED);
  if (setup.pool)
    context.setThreadPool(*setup.pool);
  bool verifying =
      verifyDiagnostics != SourceMgrDiagnosticVerifierHandler::Level::None;
  context.printOpOnDiagnostic(!verifying && !setup.errors->isFull());
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(chunk), SMLoc());
  auto run = [&] {
    if (failed(vorlu::mavotest::checkInputLimits(*sourceMgr, 1, &context)))
      return failure();
    if (modes.front() == Mode::ImportBinary)
      return importBinaryProgram(*sourceMgr, &context, output);
    if (modes.front() == Mode::ImportElf)
      return importElfProgram(*sourceMgr, &context, output);
    EmissionOptions options = getEmissionOptions();
    bool byUnits = false;
    options.translatedByUnits = &byUnits;
    LogicalResult translated =
        translateProgram(sourceMgr, &context, options, output);
    if (reportTranslationPath)
      *setup.diagnostics << toolName << ": "
                         << sourceMgr->getMemoryBuffer(1)->getBufferIdentifier()
                         << ": " << (byUnits ? "unit by unit" : "whole")
                         << "\n";
    return translated;
  };

  if (!verifying) {
    vorlu::mavotest::InputDiagnostics diagnostics(
        *sourceMgr, &context, toolName, *setup.diagnostics, *setup.errors);
    return diagnostics.check(run());
  }
  SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, &context,
                                             *setup.diagnostics,
                                             verifyDiagnostics);
  (void)run();
  return handler.verify();
}

/// Translates the file `inputName` into `output`, which is put in place
/// only when every chunk succeeded.
LogicalResult processInput(StringRef inputName,
                           vorlu::mavotest::OutputFile &output,
                           const InputSetup &setup) {
  vorlu::mavotest::ActivityScope activity(
      ("reading " + (inputName == "-" ? StringRef("standard input")
                                       : inputName))
          .str());
  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputName, &errorMessage);
  if (!input) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << errorMessage << "\n";
    return failure();
  }
  auto process = [&](std::unique_ptr<llvm::MemoryBuffer> chunk,
                     raw_ostream &os) {
    return processChunk(std::move(chunk), os, setup);
  };
  if (failed(splitAndProcessBuffer(std::move(input), process, output.os(),
                                   inputSplitMarker, outputSplitMarker)))
    return failure();
  if (failed(output.commit(errorMessage))) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << errorMessage << "\n";
    return failure();
  }
  return success();
}

/// Opens `outputName` and translates `inputName` into it.
LogicalResult processInput(StringRef inputName, StringRef outputName,
                           const InputSetup &setup) {
  std::string errorMessage;
  std::unique_ptr<vorlu::mavotest::OutputFile> output =
      vorlu::mavotest::OutputFile::open(outputName, errorMessage,
                                        getOutputFileMode());
  if (!output) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << errorMessage << "\n";
    return failure();
  }
  return processInput(inputName, *output, setup);
}

/// Where the output of `inputName` goes when there are several inputs:
/// into `folder`, or beside the input when there is none.
std::string outputNameFor(StringRef inputName, StringRef suffix,
                          std::optional<StringRef> folder) {
  SmallString<256> name(inputName);
  llvm::sys::path::replace_extension(name, "");
  name += suffix;
  if (!folder)
    return name.str().str();
  SmallString<256> path(*folder);
  llvm::sys::path::append(path, llvm::sys::path::filename(name));
  return path.str().str();
}

StringRef defaultSuffix(Mode mode) {
  switch (mode) {
  case Mode::Assembly:
    return ".s";
  case Mode::Binary:
    return ".hex";
  case Mode::Listing:
    return ".lst";
  case Mode::Object:
    return ".o";
  case Mode::Executable:
    return "";
  case Mode::ImportBinary:
  case Mode::ImportElf:
    return ".mlir";
  }
  llvm_unreachable("every output format has a suffix");
}

/// Where the outputs of several inputs go: into the -o folder, beside the
/// inputs when only --output-suffix is given, or else all to standard
/// output in the order of the inputs ("-").
FailureOr<std::vector<std::string>> getOutputNames(ArrayRef<std::string> inputs) {
  bool toStandardOutput = outputFilename == "-";
  if (toStandardOutput && outputFilename.getNumOccurrences() &&
      outputSuffix.getNumOccurrences()) {
    vorlu::mavotest::toolError(toolName)
        << "--output-suffix names files, but -o - writes every output to "
           "standard output\n";
    return failure();
  }
  if (!toStandardOutput &&
      !llvm::sys::fs::is_directory(outputFilename.getValue())) {
    vorlu::mavotest::toolError(toolName)
        << "with several inputs, -o names the folder to write their outputs "
           "into; '"
        << outputFilename << "' is not a folder\n";
    return failure();
  }
  std::string suffix = outputSuffix.getNumOccurrences()
                           ? outputSuffix.getValue()
                           : defaultSuffix(modes.front()).str();
  std::optional<StringRef> folder;
  if (!toStandardOutput)
    folder = outputFilename.getValue();
  bool besideInputs = toStandardOutput && outputSuffix.getNumOccurrences();
  std::vector<std::string> outputs;
  for (const std::string &input : inputs) {
    if (input == "-") {
      vorlu::mavotest::toolError(toolName)
          << "standard input cannot be one of several inputs\n";
      return failure();
    }
    outputs.push_back(toStandardOutput && !besideInputs
                          ? "-"
                          : outputNameFor(input, suffix, folder));
  }
  return outputs;
}

/// Translates several inputs, several at a time, each in a context of its
/// own on one thread; their diagnostics, and what goes to standard output,
/// are written in the order of the inputs.
int processInputs(ArrayRef<std::string> inputs, ArrayRef<std::string> outputs,
                  unsigned threads) {
  // What goes to standard output is held per input until its turn.
  std::vector<std::string> held(inputs.size());
  auto task = [&](size_t index, raw_ostream &diagnostics,
                  vorlu::mavotest::ErrorCount &errors) {
    InputSetup setup;
    setup.singleThreaded = true;
    setup.diagnostics = &diagnostics;
    setup.errors = &errors;
    if (outputs[index] != "-")
      return processInput(inputs[index], outputs[index], setup);
    llvm::raw_string_ostream os(held[index]);
    auto process = [&](std::unique_ptr<llvm::MemoryBuffer> chunk,
                       raw_ostream &chunkOutput) {
      return processChunk(std::move(chunk), chunkOutput, setup);
    };
    vorlu::mavotest::ActivityScope activity("reading " + inputs[index]);
    std::string errorMessage;
    std::unique_ptr<llvm::MemoryBuffer> input =
        openInputFile(inputs[index], &errorMessage);
    if (!input) {
      llvm::WithColor::error(diagnostics, toolName) << errorMessage << "\n";
      return failure();
    }
    return splitAndProcessBuffer(std::move(input), process, os,
                                 inputSplitMarker, outputSplitMarker);
  };
  std::string errorMessage;
  std::unique_ptr<vorlu::mavotest::OutputFile> standardOutput =
      vorlu::mavotest::OutputFile::open("-", errorMessage);
  bool written = true;
  auto finish = [&](size_t index, bool succeeded) {
    if (succeeded && outputs[index] == "-")
      standardOutput->os() << held[index];
    held[index] = std::string();
  };
  LogicalResult translated = vorlu::mavotest::runInputs(
      inputs.size(), threads, errorLimit, diagnosticStream(), errorCount, task,
      finish);
  if (failed(standardOutput->commit(errorMessage))) {
    vorlu::mavotest::toolError(toolName) << errorMessage << "\n";
    written = false;
  }
  return succeeded(translated) && written ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  toolName = vorlu::mavotest::getToolName(argv[0]);
  vorlu::mavotest::installFatalErrorHandlers(toolName);
  vorlu::mavotest::configureToolAllocator();
  if (cl::Option *option = cl::getRegisteredOptions().lookup("fatal-warnings"))
    option->addCategory(translateCategory);
  // Before MLIR's options are registered, which --help is to show.
  vorlu::mavotest::initToolCommandLine({&translateCategory});
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  cl::ParseCommandLineOptions(argc, argv, "mavotest test-program emitter\n");
  errorCount.limit = errorLimit;

  if (failed(checkOneMode()) ||
      failed(vorlu::mavotest::checkTextAddressOption(
          toolName, textAddress,
          LayoutOptions::isValidTextAddress(textAddress))))
    return 1;

  // What --threads asks for, unless MLIR's own option turns threading off.
  bool threadingDisabled = vorlu::mavotest::isMLIRThreadingDisabled();
  unsigned threads =
      threadingDisabled
          ? 1
          : vorlu::mavotest::capThreadCount(toolName, threadCount);

  std::vector<std::string> inputs(inputFilenames.begin(),
                                  inputFilenames.end());
  if (inputs.empty())
    inputs.push_back("-");
  std::vector<std::string> outputs;
  if (inputs.size() > 1) {
    FailureOr<std::vector<std::string>> names = getOutputNames(inputs);
    if (failed(names))
      return 1;
    outputs = std::move(*names);
  } else {
    outputs.push_back(outputFilename);
  }
  // Before any work, so that no input is ever truncated.
  if (failed(vorlu::mavotest::checkOutputsSpareInputs(toolName, inputs,
                                                      outputs)) ||
      failed(checkBinaryOutputs(outputs)))
    return 1;

  int status;
  if (inputs.size() > 1) {
    status = processInputs(inputs, outputs, threads);
  } else {
    // One input: its units share the threads.
    InputSetup setup;
    std::optional<llvm::DefaultThreadPool> pool;
    if (threadCount.getNumOccurrences()) {
      setup.singleThreaded = threads <= 1;
      if (!setup.singleThreaded) {
        pool.emplace(llvm::hardware_concurrency(threads));
        setup.pool = &*pool;
      }
    }
    status =
        succeeded(processInput(inputs.front(), outputs.front(), setup)) ? 0
                                                                         : 1;
  }
  diagnosticStream().flush();
  errorCount.reportHidden(toolName);
  return status;
}
