//===- mavotest-translate.cpp - emits mavotest test programs --------------===//
//
// Reads programs of mavotest instruction operations (MLIR text or
// bytecode) and writes each as the test program itself, or reads machine
// words back into such a program; the work is done by the program library
// (mavotest/Program). This file reads the command line,
// sets up the threads and the diagnostics for each input and input chunk and
// writes the output files, each kept only when its input succeeded.
//
// Several inputs in one run pay the start-up once: they are translated on
// the threads, each in a context of its own, with their diagnostics written
// in the order of the inputs.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Import.h"
#include "mavotest/ToolSupport.h"

#include "mlir/IR/AsmState.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Support/ToolUtilities.h"
#include "llvm/MC/MCTargetOptionsCommandFlags.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/WithColor.h"

#include <future>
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
             "machine words, .lst for listings, .o for objects, .mlir for "
             "imported programs)"),
    cl::value_desc("suffix"), cl::cat(translateCategory));

/// `--threads`. libLLVM registers an undocumented option of that name for
/// its own tools; it is renamed out of the way before ours is made.
cl::opt<unsigned> &threadCountOption() {
  static cl::opt<unsigned> *option = [] {
    if (cl::Option *llvmOwn = cl::getRegisteredOptions().lookup("threads"))
      llvmOwn->setArgStr("llvm-threads");
    return new cl::opt<unsigned>(
        "threads",
        cl::desc("Threads to read, verify and emit on: the units of one "
                 "input, or several inputs at a time (default: what MLIR's "
                 "context uses; --mlir-disable-threading means one)"),
        cl::init(0), cl::cat(translateCategory));
  }();
  return *option;
}


/// What a run does: write a program as one of the program library's
/// outputs, or read machine words back into a program.
enum class Mode { Assembly, Binary, Listing, Object, ImportBinary };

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
               clEnumValN(Mode::ImportBinary, "import-binary",
                          "read machine words in hexadecimal, one per line, "
                          "and write the program as mavotest IR")),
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
  case Mode::Object:
  case Mode::ImportBinary:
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
             "0x hex)"),
    cl::value_desc("address"), cl::init(0), cl::cat(translateCategory));

// --fatal-warnings is LLVM's own MC option ("Treat warnings as errors"),
// which libLLVM registers in every process that loads it; it is read here
// and listed with the options of this tool.
llvm::mc::RegisterMCTargetOptionsFlags mcOptions;

cl::opt<unsigned> errorLimit(
    "error-limit",
    cl::desc("Show at most this many errors, then only count them (0 for no "
             "limit)"),
    cl::value_desc("N"), cl::init(20), cl::cat(translateCategory));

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
  options.layout.textAddress = textAddress;
  options.layout.fatalWarnings = llvm::mc::getFatalWarnings();
  options.trustBytecode = trustBytecode;
  return options;
}

//===----------------------------------------------------------------------===//
// Diagnostics, bounded
//===----------------------------------------------------------------------===//

/// The errors of a run, across its input chunks, against --error-limit.
struct ErrorCount {
  unsigned shown = 0;
  unsigned hidden = 0;

  /// Whether the next error is shown; counts it either way.
  bool admit() {
    if (!isFull()) {
      ++shown;
      return true;
    }
    ++hidden;
    return false;
  }

  /// Whether no more errors are shown.
  bool isFull() const { return errorLimit != 0 && shown >= errorLimit; }
};

/// Errors past --error-limit are counted here and go no further; the
/// others, and every other diagnostic, pass on to the handlers that print
/// them.
class ErrorLimitHandler : public ScopedDiagnosticHandler {
public:
  ErrorLimitHandler(MLIRContext *context, ErrorCount &errors)
      : ScopedDiagnosticHandler(context) {
    setHandler([context, &errors](Diagnostic &diagnostic) {
      if (diagnostic.getSeverity() != DiagnosticSeverity::Error)
        return failure();
      if (!errors.admit())
        return success();
      // An operation's error prints the operation into a note before it
      // gets here, which costs as much as its region holds: errors that
      // are not shown are spared that.
      if (errors.isFull())
        context->printOpOnDiagnostic(false);
      return failure();
    });
  }
};

/// Source lines up to this length are echoed whole under a diagnostic, as
/// MLIR does; a longer one (many operations written on one line) only
/// around the diagnostic's column, so that a diagnostic costs what its
/// message costs and not what its line does.
constexpr size_t kMaxEchoedLine = 1024;
constexpr size_t kEchoedContext = 60;

/// MLIR's source-manager diagnostics, except that an over-long source line
/// is echoed only around the diagnostic's column. Each diagnostic is
/// flushed as a whole.
class SourceLineClippingHandler : public SourceMgrDiagnosticHandler {
public:
  SourceLineClippingHandler(llvm::SourceMgr &sourceMgr, MLIRContext *context,
                            raw_ostream &os)
      : SourceMgrDiagnosticHandler(sourceMgr, context, os) {
    setHandler([this](Diagnostic &diagnostic) { report(diagnostic); });
  }

private:
  void report(Diagnostic &diagnostic) {
    bool anyLongLine = findLongLine(diagnostic.getLocation()).has_value();
    for (Diagnostic &note : diagnostic.getNotes())
      anyLongLine |= findLongLine(note.getLocation()).has_value();
    if (!anyLongLine) {
      emitDiagnostic(diagnostic);
    } else {
      // As MLIR prints a diagnostic and its notes, each echoing its line
      // unless the one before had the same location.
      emitClipped(diagnostic.getLocation(), diagnostic.str(),
                  diagnostic.getSeverity(), /*echoLine=*/true);
      Location previous = diagnostic.getLocation();
      for (Diagnostic &note : diagnostic.getNotes()) {
        emitClipped(note.getLocation(), note.str(), note.getSeverity(),
                    note.getLocation() != previous);
        previous = note.getLocation();
      }
    }
    os.flush();
  }

  struct LongLine {
    StringRef text;
    /// 0-based column of the location in `text`.
    size_t column;
  };

  /// The source line of `location` in the input if it is too long to echo
  /// whole.
  std::optional<LongLine> findLongLine(Location location) {
    auto place = location->findInstanceOf<FileLineColLoc>();
    unsigned buffer = mgr.getMainFileID();
    if (!place || place.getLine() == 0 ||
        place.getFilename() !=
            mgr.getMemoryBuffer(buffer)->getBufferIdentifier())
      return std::nullopt;
    SMLoc start = mgr.FindLocForLineAndColumn(buffer, place.getLine(), 1);
    if (!start.isValid())
      return std::nullopt;
    SMLoc next = mgr.FindLocForLineAndColumn(buffer, place.getLine() + 1, 1);
    const char *end = next.isValid()
                          ? next.getPointer()
                          : mgr.getMemoryBuffer(buffer)->getBufferEnd();
    StringRef text(start.getPointer(), end - start.getPointer());
    if (text.size() <= kMaxEchoedLine)
      return std::nullopt;
    text = text.rtrim("\r\n");
    if (text.size() <= kMaxEchoedLine)
      return std::nullopt;
    size_t column = place.getColumn() ? place.getColumn() - 1 : 0;
    return LongLine{text, std::min(column, text.size())};
  }

  void emitClipped(Location location, StringRef message,
                   DiagnosticSeverity severity, bool echoLine) {
    std::optional<LongLine> line;
    if (echoLine)
      line = findLongLine(location);
    if (!line) {
      emitDiagnostic(location, message, severity, echoLine);
      return;
    }
    emitDiagnostic(location, message, severity, /*displaySourceLine=*/false);
    size_t from = line->column > kEchoedContext ? line->column - kEchoedContext
                                                : 0;
    size_t to = std::min(line->text.size(), line->column + kEchoedContext);
    StringRef before = from ? "..." : "";
    os << before << line->text.slice(from, to)
       << (to < line->text.size() ? "..." : "") << '\n';
    os.indent(before.size());
    // Tabs stay tabs, so that the caret lines up however they are shown.
    for (char c : line->text.slice(from, line->column))
      os << (c == '\t' ? '\t' : ' ');
    os << "^\n";
  }

};

ErrorCount errorCount;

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
  ErrorCount *errors = &errorCount;
};

/// Translates one input chunk in a context of its own, reporting through a
/// handler of the chunk's source manager (or checking the diagnostics
/// against the chunk's expectations).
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
    if (modes.front() == Mode::ImportBinary)
      return importBinaryProgram(*sourceMgr, &context, output);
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
    SourceLineClippingHandler handler(*sourceMgr, &context,
                                      *setup.diagnostics);
    vorlu::mavotest::ToolDiagnosticHandler toolHandler(&context, toolName);
    // Registered last, so it sees every diagnostic first.
    ErrorLimitHandler limit(&context, *setup.errors);
    return run();
  }
  SourceMgrDiagnosticVerifierHandler handler(*sourceMgr, &context,
                                             *setup.diagnostics,
                                             verifyDiagnostics);
  (void)run();
  return handler.verify();
}

/// Translates the file `inputName` into the file `outputName`, which is kept
/// only when every chunk succeeded.
LogicalResult processInput(StringRef inputName, StringRef outputName,
                           const InputSetup &setup) {
  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputName, &errorMessage);
  if (!input) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << errorMessage << "\n";
    return failure();
  }
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputName, &errorMessage);
  if (!output) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << errorMessage << "\n";
    return failure();
  }
  auto process = [&](std::unique_ptr<llvm::MemoryBuffer> chunk,
                     raw_ostream &os) {
    return processChunk(std::move(chunk), os, setup);
  };
  // The output file is removed again unless every chunk succeeded.
  if (failed(splitAndProcessBuffer(std::move(input), process, output->os(),
                                   inputSplitMarker, outputSplitMarker)))
    return failure();
  output->keep();
  // LLVM's signal handler removes the output file on an interrupt, hangup
  // or termination signal. When such a signal was ignored before the tool
  // started (a background job, nohup), the handler still removes the file
  // and then lets the run go on; from keep() on, the file stays.
  if (outputName != "-" && !llvm::sys::fs::exists(outputName)) {
    llvm::WithColor::error(*setup.diagnostics, toolName)
        << "'" << outputName
        << "' was removed while it was written (by a signal?); the run "
           "produced no output\n";
    return failure();
  }
  return success();
}

/// Where the output of `inputName` goes when there are several inputs.
std::string outputNameFor(StringRef inputName, StringRef suffix,
                          bool intoFolder) {
  SmallString<256> name(inputName);
  llvm::sys::path::replace_extension(name, "");
  name += suffix;
  if (!intoFolder)
    return name.str().str();
  SmallString<256> path(outputFilename.getValue());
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
  case Mode::ImportBinary:
    return ".mlir";
  }
  llvm_unreachable("every output format has a suffix");
}

/// Translates several inputs, several at a time, each in a context of its
/// own on one thread; their diagnostics are written in the order of the
/// inputs.
int processInputs(ArrayRef<std::string> inputs, unsigned threads) {
  bool intoFolder = outputFilename != "-";
  if (intoFolder && !llvm::sys::fs::is_directory(outputFilename.getValue())) {
    vorlu::mavotest::toolError(toolName)
        << "with several inputs, -o names the folder to write their outputs "
           "into; '"
        << outputFilename << "' is not a folder\n";
    return 1;
  }
  std::string suffix = outputSuffix.getNumOccurrences()
                           ? outputSuffix.getValue()
                           : defaultSuffix(modes.front()).str();
  std::vector<std::string> outputs;
  llvm::StringMap<StringRef> outputOwners;
  for (const std::string &input : inputs) {
    if (input == "-") {
      vorlu::mavotest::toolError(toolName)
          << "standard input cannot be one of several inputs\n";
      return 1;
    }
    outputs.push_back(outputNameFor(input, suffix, intoFolder));
    auto [owner, inserted] = outputOwners.try_emplace(outputs.back(), input);
    if (!inserted || outputs.back() == input) {
      vorlu::mavotest::toolError(toolName)
          << "'" << input << "' and '"
          << (inserted ? StringRef(input) : owner->second)
          << "' would both be written to '" << outputs.back() << "'\n";
      return 1;
    }
  }

  // Each input counts its errors against --error-limit on its own, so that
  // what is shown does not depend on which input a thread finished first.
  std::vector<std::string> diagnostics(inputs.size());
  std::vector<ErrorCount> errors(inputs.size());
  std::vector<char> succeededInputs(inputs.size(), 0);
  auto translate = [&](size_t index) {
    llvm::raw_string_ostream os(diagnostics[index]);
    InputSetup setup;
    setup.singleThreaded = true;
    setup.diagnostics = &os;
    setup.errors = &errors[index];
    succeededInputs[index] =
        succeeded(processInput(inputs[index], outputs[index], setup));
  };
  bool allSucceeded = true;
  auto report = [&](size_t index) {
    diagnosticStream() << diagnostics[index];
    diagnosticStream().flush();
    diagnostics[index].clear();
    errorCount.hidden += errors[index].hidden;
    allSucceeded &= bool(succeededInputs[index]);
  };
  if (threads <= 1) {
    for (size_t index = 0; index < inputs.size(); ++index) {
      translate(index);
      report(index);
    }
    return allSucceeded ? 0 : 1;
  }
  llvm::DefaultThreadPool pool(llvm::hardware_concurrency(threads));
  std::vector<std::shared_future<void>> done;
  for (size_t index = 0; index < inputs.size(); ++index)
    done.push_back(pool.async([&, index] { translate(index); }));
  for (size_t index = 0; index < inputs.size(); ++index) {
    done[index].wait();
    report(index);
  }
  return allSucceeded ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  toolName = vorlu::mavotest::getToolName(argv[0]);
  if (cl::Option *option = cl::getRegisteredOptions().lookup("fatal-warnings"))
    option->addCategory(translateCategory);
  cl::opt<unsigned> &threadCount = threadCountOption();
  // Before MLIR's options are registered, which --help is to show.
  vorlu::mavotest::initToolCommandLine({&translateCategory});
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  cl::ParseCommandLineOptions(argc, argv, "mavotest test-program emitter\n");

  if (failed(checkOneMode()))
    return 1;
  if (!LayoutOptions::isValidTextAddress(textAddress)) {
    vorlu::mavotest::toolError(toolName)
        << "--text-address=" << llvm::format_hex(textAddress, 10)
        << " is not a 32-bit address that is a multiple of 4\n";
    return 1;
  }

  // What --threads asks for, unless MLIR's own option turns threading off.
  bool threadingDisabled = !MLIRContext().isMultithreadingEnabled();
  unsigned threads =
      threadingDisabled ? 1
      : threadCount     ? threadCount.getValue()
                        : llvm::hardware_concurrency().compute_thread_count();

  std::vector<std::string> inputs(inputFilenames.begin(),
                                  inputFilenames.end());
  if (inputs.empty())
    inputs.push_back("-");
  int status;
  if (inputs.size() > 1) {
    status = processInputs(inputs, threads);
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
    status = succeeded(processInput(inputs.front(), outputFilename, setup))
                 ? 0
                 : 1;
  }
  if (errorCount.hidden)
    llvm::WithColor::note(llvm::errs(), toolName)
        << errorCount.hidden << " more error"
        << (errorCount.hidden == 1 ? "" : "s") << " not shown (--error-limit="
        << errorLimit << "; 0 shows every error)\n";
  return status;
}
