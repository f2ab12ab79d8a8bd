//===- mavotest-run.cpp - runs a test program on the RV32I model ----------===//
//
// Runs a test program on the executable model (mavotest/Exec) the way a
// test flow runs it under qemu-riscv32: an ELF executable (recognised by its
// magic number), mavotest MLIR, or hexadecimal machine words with --words.
// Standard output carries only what the program writes (the `write` call to
// file descriptor 1; descriptor 2 goes to standard error), and the tool exits
// with the program's exit status, or with a status of its own for every
// other way the run ends. The report (a trace of every step if asked, the
// stop reason, the step count, the pc and the registers) goes to standard
// error or to --report; it is streamed as the run goes. When execution
// reaches a placed label that the integer-register type names a register
// with, the label and that register's value are reported as the run passes.
//
// An input error ends the tool before anything is run; a report or
// signature file replaces the old one only once it is complete.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Executable.h"
#include "mavotest/Exec/Machine.h"
#include "mavotest/Exec/RegisterProbe.h"
#include "mavotest/Exec/Report.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Contents.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/FileKind.h"
#include "mavotest/Program/Import.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"
#include "mavotest/Program/Target.h"
#include "mavotest/InputLimits.h"
#include "mavotest/ToolSupport.h"

#include "mavo/MAVOInterfaces.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/AsmState.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/BinaryFormat/Magic.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;
namespace cl = llvm::cl;

namespace {

cl::OptionCategory runCategory("mavotest-run options");

/// The name the tool reports its own errors under.
StringRef toolName = "mavotest-run";

cl::opt<std::string> inputFilename(cl::Positional, cl::desc("<input file>"),
                                   cl::init("-"), cl::cat(runCategory));

cl::opt<std::string> reportFilename(
    "report",
    cl::desc("Write the report (trace, stop, steps, pc, registers) to this "
             "file instead of standard error (also -o)"),
    cl::value_desc("filename"), cl::init("-"), cl::cat(runCategory));
cl::alias reportAlias("o", cl::desc("Alias for --report"),
                      cl::aliasopt(reportFilename), cl::cat(runCategory));

cl::opt<bool> wordsInput(
    "words",
    cl::desc("Read machine words in hexadecimal, one per line, as "
             "--emit-binary writes them (blank lines and '#' comments "
             "allowed), instead of MLIR (an ELF input is read as ELF)"),
    cl::cat(runCategory));

cl::opt<bool> trace("trace",
                    cl::desc("Report every step: the pc, the word executed, "
                             "its standard assembly text and the register or "
                             "memory written"),
                    cl::cat(runCategory));

cl::opt<TraceFormat> traceFormat(
    "trace-format", cl::desc("The form of --trace (default: listing)"),
    cl::values(clEnumValN(TraceFormat::Listing, "listing",
                          "address, word, assembly text, what was written"),
               clEnumValN(TraceFormat::Spike, "spike",
                          "the Spike simulator's commit log")),
    cl::init(TraceFormat::Listing), cl::cat(runCategory));

cl::opt<uint64_t>
    maxSteps("max-steps",
             cl::desc("Stop after this many steps (default: 1000000)"),
             cl::init(kDefaultMaxSteps), cl::cat(runCategory));

cl::opt<uint64_t> maxMemory(
    "max-memory",
    cl::desc("Stop when the program's memory would exceed this many MiB "
             "(default: 256; 0 for no limit)"),
    cl::init(kDefaultMaxMemory >> 20), cl::value_desc("MiB"),
    cl::cat(runCategory));

cl::opt<uint32_t> compileThreshold(
    "compile-threshold",
    cl::desc("Compile a block to host code after it was entered, "
             "interpreted, this many times (default: 20000)"),
    cl::init(Machine::kDefaultCompileThreshold), cl::value_desc("entries"),
    cl::cat(runCategory));

cl::opt<bool> interpretOnly(
    "interpret-only",
    cl::desc("Interpret every instruction; compile nothing to host code"),
    cl::cat(runCategory));

cl::opt<bool> reportCompiled(
    "report-compiled",
    cl::desc("End the report with the number of code regions compiled to "
             "host code"),
    cl::cat(runCategory));

cl::list<std::string> initialRegisters(
    "set",
    cl::desc("Set a register before the run: <name>=<value>, the name an ABI "
             "name or x<N>, the value decimal or 0x hexadecimal"),
    cl::value_desc("register=value"), cl::cat(runCategory));

cl::opt<std::string> entryOption(
    "entry",
    cl::desc("Start at this symbol or address instead of the entry (an ELF "
             "file's entry; in MLIR the module's mavo.entry, else _start "
             "where it is placed, else the first instruction)"),
    cl::value_desc("symbol|address"), cl::cat(runCategory));

cl::opt<std::string> signatureFilename(
    "signature",
    cl::desc("After the run, write the memory from the symbol "
             "begin_signature up to end_signature to this file, as 8-digit "
             "hexadecimal words, one a line"),
    cl::value_desc("filename"), cl::cat(runCategory));

cl::opt<uint64_t> textAddress(
    "text-address",
    cl::desc("The address of the first instruction of MLIR or words input "
             "(default: the module's mavo.text_address, else 0)"),
    cl::init(0), cl::cat(runCategory));

cl::opt<uint64_t> dataAddress(
    "data-address",
    cl::desc("The address from which the memory regions of MLIR input "
             "without an address of their own are placed (default: the "
             "module's mavo.data_address, else the first 4 KiB boundary "
             "after the text)"),
    cl::cat(runCategory));

cl::opt<bool> trustBytecode(
    "trust-bytecode",
    cl::desc("Read MLIR bytecode input; only for files from a trusted source"),
    cl::cat(runCategory));

cl::opt<unsigned> &errorLimit = errorLimitOption(runCategory);

//===----------------------------------------------------------------------===//
// Input
//===----------------------------------------------------------------------===//

/// A program ready to run, with what the trace and the probes need.
struct LoadedProgram {
  explicit LoadedProgram(Executable executable)
      : executable(std::move(executable)) {}

  Executable executable;
  /// The standard assembly text of each instruction, when laid out and
  /// traced.
  std::vector<std::string> texts;
  /// The register probes placed at each address, in program order.
  llvm::DenseMap<uint32_t, std::vector<std::pair<std::string, unsigned>>>
      probes;
};

std::string standardText(const program::LaidOutInstruction &instruction) {
  std::string text;
  llvm::raw_string_ostream os(text);
  program::writeStandardAssembly(os, instruction, /*targetsByName=*/true);
  return text;
}

/// Parses (or, with --words, imports), verifies and lays out a program.
FailureOr<LoadedProgram>
loadLaidOutProgram(MLIRContext &context,
                   const std::shared_ptr<llvm::SourceMgr> &sourceMgr) {
  Block block;
  OwningOpRef<ModuleOp> imported;
  if (wordsInput) {
    imported = program::importMachineWords(*sourceMgr, &context);
    if (!imported)
      return failure();
    block.push_back(imported.release());
  } else if (failed(checkInputLimits(*sourceMgr, 1, &context)) ||
             failed(program::parseProgram(sourceMgr, &context, trustBytecode,
                                          block)) ||
             failed(program::verifyProgramContents(block))) {
    return failure();
  }
  program::SourceValueNames names(*sourceMgr);
  program::PlacementFlags flags;
  if (textAddress.getNumOccurrences())
    flags.textAddress = textAddress;
  if (dataAddress.getNumOccurrences())
    flags.dataAddress = dataAddress;
  program::LayoutOptions options =
      program::applyProgramPlacement(program::LayoutOptions(), block, flags);
  FailureOr<program::ProgramLayout> layout =
      program::ProgramLayout::compute(&context, block, options, names);
  if (failed(layout))
    return failure();
  FailureOr<Executable> executable = Executable::fromLayout(*layout);
  if (failed(executable))
    return failure();

  LoadedProgram loaded(std::move(*executable));
  if (trace)
    for (const program::LaidOutInstruction &instruction :
         layout->getInstructions())
      loaded.texts.push_back(standardText(instruction));
  for (const program::PlacedLabel &placed : layout->getLabels()) {
    if (std::optional<RegisterProbe> probe =
            matchRegisterProbe(&context, placed.label.getName()))
      loaded.probes[placed.address].push_back(
          {placed.label.getName().str(), probe->registerIndex});
  }
  return loaded;
}

/// The program of the input: ELF by its magic number, else MLIR or words.
FailureOr<LoadedProgram>
loadProgram(MLIRContext &context,
            const std::shared_ptr<llvm::SourceMgr> &sourceMgr) {
  const llvm::MemoryBuffer &input =
      *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  StringRef bytes = input.getBuffer();
  StringRef name = inputFilename == "-" ? "<stdin>" : StringRef(inputFilename);
  if (Executable::isELF(bytes)) {
    llvm::Expected<Executable> executable =
        Executable::fromELF(&context, input.getMemBufferRef());
    if (!executable) {
      toolError(toolName) << name << ": "
                          << llvm::toString(executable.takeError()) << "\n";
      return failure();
    }
    return LoadedProgram(std::move(*executable));
  }
  // MLIR bytecode is binary; its reader decides what to do with it.
  if (!mlir::isBytecode(input.getMemBufferRef()) &&
      !program::looksLikeText(input.getMemBufferRef())) {
    toolError(toolName) << name << " is not text: it looks like "
                        << program::describeFileContents(
                               input.getMemBufferRef())
                        << "; the input is read as an ELF executable, "
                        << (wordsInput ? "or as hexadecimal words"
                                       : "or as MLIR")
                        << "\n";
    return failure();
  }
  return loadLaidOutProgram(context, sourceMgr);
}

//===----------------------------------------------------------------------===//
// Registers and addresses
//===----------------------------------------------------------------------===//

/// A number written in decimal or with 0x in hexadecimal; nothing else (a
/// leading 0 is no octal).
std::optional<uint64_t> parseNumber(StringRef text) {
  uint64_t value = 0;
  if (text.starts_with_insensitive("0x")) {
    StringRef digits = text.drop_front(2);
    if (digits.empty() || digits.getAsInteger(16, value))
      return std::nullopt;
    return value;
  }
  if (text.empty() || !llvm::all_of(text, llvm::isDigit) ||
      text.getAsInteger(10, value))
    return std::nullopt;
  return value;
}

/// The register written as an ABI name or as x<N>.
std::optional<unsigned> lookupRegister(MLIRContext &context, StringRef name) {
  for (unsigned index = 0; index < kNumRegisters; ++index) {
    auto reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
    if (name == reg.getRegisterAssembly() ||
        name == ("x" + llvm::Twine(index)).str())
      return index;
  }
  return std::nullopt;
}

using RegisterAssignments = std::vector<std::pair<unsigned, uint32_t>>;

/// The --set options, in order; a bad one is reported under the tool's name.
FailureOr<RegisterAssignments> parseAssignments(MLIRContext &context) {
  RegisterAssignments assignments;
  for (StringRef assignment : initialRegisters) {
    auto [name, valueText] = assignment.split('=');
    std::optional<unsigned> index = lookupRegister(context, name.trim());
    StringRef number = valueText.trim();
    bool negative = number.consume_front("-");
    std::optional<uint64_t> value = parseNumber(number);
    uint64_t limit = getModelTarget().getAddressLimit();
    bool badValue = !value || *value > (negative ? limit / 2 : limit - 1);
    if (!index || !assignment.contains('=') || badValue) {
      toolError(toolName)
          << "--set=" << assignment
          << ": expected <register>=<value>, the register an ABI "
             "name or x0 to x31, the value a 32-bit number (decimal "
             "or 0x hexadecimal)\n";
      return failure();
    }
    assignments.push_back(
        {*index, static_cast<uint32_t>(negative ? -*value : *value)});
  }
  return assignments;
}

/// The address a symbol has, or that a number names; reports `option`'s
/// error otherwise.
FailureOr<uint32_t> resolveAddress(const Executable &executable,
                                   StringRef option, StringRef text) {
  if (std::optional<uint32_t> symbol = executable.lookupSymbol(text))
    return *symbol;
  if (std::optional<uint64_t> number = parseNumber(text))
    if (*number < getModelTarget().getAddressLimit())
      return static_cast<uint32_t>(*number);
  toolError(toolName) << option << "=" << text
                      << ": no symbol of the program has this name, and it "
                         "is no 32-bit address (decimal or 0x hexadecimal)\n";
  return failure();
}

//===----------------------------------------------------------------------===//
// Running
//===----------------------------------------------------------------------===//

/// The run's settings, checked before anything runs.
struct RunSettings {
  RunOptions options;
  std::optional<std::pair<uint32_t, uint32_t>> signature;
};

FailureOr<RunSettings> prepareRun(MLIRContext &context,
                                  const LoadedProgram &loaded) {
  RunSettings settings;
  FailureOr<RegisterAssignments> assignments = parseAssignments(context);
  if (failed(assignments))
    return failure();
  settings.options.registers = std::move(*assignments);
  settings.options.maxSteps = maxSteps;
  settings.options.compileThreshold =
      interpretOnly ? std::nullopt : std::optional<uint32_t>(compileThreshold);
  settings.options.maxMemory = maxMemory == 0 || maxMemory > (UINT64_MAX >> 20)
                                   ? UINT64_MAX
                                   : maxMemory << 20;
  if (!entryOption.empty()) {
    FailureOr<uint32_t> entry =
        resolveAddress(loaded.executable, "--entry", entryOption);
    if (failed(entry))
      return failure();
    settings.options.entry = *entry;
  }
  if (!signatureFilename.empty()) {
    std::optional<uint32_t> begin =
        loaded.executable.lookupSymbol("begin_signature");
    std::optional<uint32_t> end =
        loaded.executable.lookupSymbol("end_signature");
    if (!begin || !end || *begin > *end) {
      toolError(toolName)
          << "--signature needs the symbols begin_signature and "
             "end_signature, the first not after the second\n";
      return failure();
    }
    settings.signature = {*begin, *end};
  }
  return settings;
}

/// Runs the program, streaming the report to `report`; the exit status of
/// the tool.
FailureOr<int> run(MLIRContext &context, const LoadedProgram &loaded,
                   const RunSettings &settings, raw_ostream &report,
                   raw_ostream &standardError) {
  llvm::Expected<std::unique_ptr<Machine>> loadedMachine =
      loadMachine(loaded.executable, settings.options);
  if (!loadedMachine) {
    // Only the memory limit refuses an executable that could be read: the
    // run ends before its first step, as it would at a store beyond it.
    toolError(toolName) << llvm::toString(loadedMachine.takeError()) << "\n";
    return getProcessExitStatus({StopReason::MemoryLimit, 0, 0});
  }
  Machine &machine = **loadedMachine;
  machine.setOutputStream(1, &llvm::outs());
  machine.setOutputStream(2, &standardError);

  auto reportProbes = [&](uint32_t address) {
    auto found = loaded.probes.find(address);
    if (found == loaded.probes.end())
      return;
    for (const auto &[label, index] : found->second)
      report << label << ": " << formatRegisterValue(machine.getRegister(index))
             << "\n";
  };
  TraceWriter traceWriter(report, machine, &context, traceFormat);
  traceWriter.setLoadedTexts(loaded.texts);
  auto writeStep = [&](const StepEvent &event) {
    if (trace)
      traceWriter.writeStep(event);
    if (event.nextPc)
      reportProbes(*event.nextPc);
  };

  reportProbes(machine.getPc());
  RunResult result = trace || !loaded.probes.empty()
                         ? machine.run(settings.options.maxSteps, writeStep)
                         : machine.run(settings.options.maxSteps);
  llvm::outs().flush();
  writeRunReport(report, &context, result, machine);
  if (reportCompiled)
    report << "compiled regions: " << machine.getCompiledRegionCount() << "\n";
  report.flush();

  if (settings.signature) {
    std::string errorMessage;
    std::unique_ptr<OutputFile> output =
        OutputFile::open(signatureFilename, errorMessage);
    if (!output) {
      toolError(toolName) << errorMessage << "\n";
      return failure();
    }
    writeSignature(output->os(), machine.getMemory(), settings.signature->first,
                   settings.signature->second);
    if (failed(output->commit(errorMessage))) {
      toolError(toolName) << errorMessage << "\n";
      return failure();
    }
  }
  return getProcessExitStatus(result);
}

/// Loads and runs the input; the tool's exit status.
int process(std::unique_ptr<llvm::MemoryBuffer> input, ErrorCount &errors) {
  DialectRegistry registry;
  program::registerProgramDialects(registry);
  MLIRContext context(registry);
  context.loadDialect<MAVOTestDialect>();
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(input), llvm::SMLoc());
  InputDiagnostics diagnostics(*sourceMgr, &context, toolName, llvm::errs(),
                               errors);

  FailureOr<LoadedProgram> loaded = loadProgram(context, sourceMgr);
  // A program that emitted an error is not run, whatever loading returned.
  if (failed(diagnostics.check(loaded)))
    return kToolErrorStatus;
  FailureOr<RunSettings> settings = prepareRun(context, *loaded);
  if (failed(diagnostics.check(settings)))
    return kToolErrorStatus;

  // The report streams as the run goes: to standard error, or into a file
  // that replaces the old one once the run could be carried out.
  std::unique_ptr<OutputFile> output;
  std::string errorMessage;
  if (reportFilename != "-") {
    output = OutputFile::open(reportFilename, errorMessage);
    if (!output) {
      toolError(toolName) << errorMessage << "\n";
      return kToolErrorStatus;
    }
  }
  // What the program writes to standard error and the report there share
  // one buffered stream, which keeps their order and costs no system call
  // per trace line.
  llvm::raw_fd_ostream standardError(2, /*shouldClose=*/false);
  FailureOr<int> status =
      run(context, *loaded, *settings, output ? output->os() : standardError,
          standardError);
  if (failed(diagnostics.check(status)))
    return kToolErrorStatus;
  if (output && failed(output->commit(errorMessage))) {
    toolError(toolName) << errorMessage << "\n";
    return kToolErrorStatus;
  }
  return *status;
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  toolName = getToolName(argv[0]);
  installFatalErrorHandlers(toolName);
  configureToolAllocator();
  // Before MLIR's options are registered, which --help is to show.
  initToolCommandLine({&runCategory});
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  cl::ParseCommandLineOptions(
      argc, argv,
      "runs a RISC-V RV32I program (ELF executable, mavotest MLIR or machine "
      "words) on the executable model\n\n"
      "  Standard output carries what the program writes; the report goes to\n"
      "  standard error or --report. Exit status: the program's own exit\n"
      "  status (exit or exit_group: a0 & 0xff); otherwise 133 breakpoint,\n"
      "  132 illegal instruction, 139 fetch outside the program, 135\n"
      "  misaligned jump target, 159 unsupported environment call, 124 step\n"
      "  limit, 137 memory limit; 1 for an error of the tool (a bad option,\n"
      "  an input that cannot be read, loaded or laid out).\n");

  if (failed(checkTextAddressOption(
          toolName, textAddress,
          program::LayoutOptions::isValidTextAddress(textAddress))))
    return kToolErrorStatus;
  // Before the input is read, so that a report never replaces its program.
  std::vector<std::string> outputs = {reportFilename.getValue()};
  if (!signatureFilename.empty())
    outputs.push_back(signatureFilename.getValue());
  if (failed(checkOutputsSpareInputs(toolName, {inputFilename.getValue()},
                                     outputs)))
    return kToolErrorStatus;

  ActivityScope activity("reading " + inputFilename);
  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input) {
    toolError(toolName) << errorMessage << "\n";
    return kToolErrorStatus;
  }

  ErrorCount errors(errorLimit);
  int status = process(std::move(input), errors);
  errors.reportHidden(toolName);
  return status;
}
