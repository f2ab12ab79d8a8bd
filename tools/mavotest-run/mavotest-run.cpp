//===- mavotest-run.cpp - runs a test program on the RV32I model ----------===//
//
// Reads a program (mavotest MLIR, or hexadecimal machine words with
// --words), lays it out, runs it on the executable model (mavotest/Exec) and
// writes how the run ended: the stop reason, the step count, the pc and the
// registers, optionally after a trace of every step. When execution reaches
// a placed label that the integer-register type names a register with, the
// label and that register's value are written as the run passes.
//
// Everything is written into memory first and to the output only when the
// run could be carried out; an input error leaves no output file.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Machine.h"
#include "mavotest/Exec/RegisterProbe.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Contents.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Import.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"
#include "mavotest/InputLimits.h"
#include "mavotest/ToolSupport.h"

#include "mavo/MAVOInterfaces.h"

#include "mlir/IR/AsmState.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Support/FileUtilities.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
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

cl::opt<std::string> outputFilename("o", cl::desc("Output filename"),
                                    cl::value_desc("filename"), cl::init("-"),
                                    cl::cat(runCategory));

cl::opt<bool> wordsInput(
    "words",
    cl::desc("Read machine words in hexadecimal, one per line, as "
             "--emit-binary writes them (blank lines and '#' comments "
             "allowed), instead of MLIR"),
    cl::cat(runCategory));

cl::opt<bool> trace("trace",
                    cl::desc("Write the pc, word, standard assembly text "
                             "and register written of every step"),
                    cl::cat(runCategory));

cl::opt<uint64_t> maxSteps("max-steps", cl::desc("Stop after this many steps"),
                           cl::init(1000000), cl::cat(runCategory));

cl::list<std::string> initialRegisters(
    "set",
    cl::desc("Set a register before the run: <name>=<value>, the name an ABI "
             "name or x<N>, the value decimal or 0x hexadecimal"),
    cl::value_desc("register=value"), cl::cat(runCategory));

cl::opt<uint64_t> textAddress("text-address",
                              cl::desc("The address of the first instruction"),
                              cl::init(0), cl::cat(runCategory));

cl::opt<bool> trustBytecode(
    "trust-bytecode",
    cl::desc("Read MLIR bytecode input; only for files from a trusted source"),
    cl::cat(runCategory));

//===----------------------------------------------------------------------===//
// Input
//===----------------------------------------------------------------------===//

/// A program ready to run, with what the trace and the probes need.
struct LoadedProgram {
  explicit LoadedProgram(Program program) : program(std::move(program)) {}

  Program program;
  /// The standard assembly text of each instruction.
  std::vector<std::string> texts;
  /// The register probes placed at each address, in program order.
  llvm::DenseMap<uint32_t, std::vector<std::pair<std::string, unsigned>>>
      probes;
};

std::string standardText(const program::LaidOutInstruction &instruction) {
  std::string text;
  llvm::raw_string_ostream os(text);
  program::writeStandardAssembly(os, instruction, /*forListing=*/true);
  return text;
}

/// Parses (or, with --words, imports), verifies and lays out a program.
FailureOr<LoadedProgram>
loadProgram(MLIRContext &context,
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
  program::LayoutOptions options;
  options.textAddress = textAddress;
  FailureOr<program::ProgramLayout> layout =
      program::ProgramLayout::compute(&context, block, options, names);
  if (failed(layout))
    return failure();
  FailureOr<Program> program = Program::fromLayout(*layout);
  if (failed(program))
    return failure();

  LoadedProgram loaded(std::move(*program));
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

//===----------------------------------------------------------------------===//
// Registers
//===----------------------------------------------------------------------===//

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

/// "x10/a0", as qemu names registers too.
std::string registerName(MLIRContext &context, unsigned index) {
  return ("x" + llvm::Twine(index) + "/" +
          IntegerRegisterType::getRegisterAttrForClassIndex(&context, index)
              .getRegisterAssembly())
      .str();
}

using RegisterAssignments = std::vector<std::pair<unsigned, uint32_t>>;

/// The --set options, in order; a bad one is reported under the tool's name.
FailureOr<RegisterAssignments> parseAssignments(MLIRContext &context) {
  RegisterAssignments assignments;
  for (StringRef assignment : initialRegisters) {
    auto [name, valueText] = assignment.split('=');
    std::optional<unsigned> index = lookupRegister(context, name.trim());
    uint64_t value = 0;
    StringRef number = valueText.trim();
    bool negative = number.consume_front("-");
    bool badValue = number.empty() || number.getAsInteger(/*Radix=*/0, value) ||
                    value > (negative ? uint64_t(1) << 31 : UINT32_MAX);
    if (!index || !assignment.contains('=') || badValue) {
      toolError(toolName)
          << "--set=" << assignment
          << ": expected <register>=<value>, the register an ABI "
             "name or x0 to x31, the value a 32-bit number (decimal "
             "or 0x hexadecimal)\n";
      return failure();
    }
    assignments.push_back(
        {*index, static_cast<uint32_t>(negative ? -value : value)});
  }
  return assignments;
}

//===----------------------------------------------------------------------===//
// Running
//===----------------------------------------------------------------------===//

std::string describeStop(const RunResult &result, const Machine &machine) {
  std::string text = stringifyStopReason(result.reason).str();
  switch (result.reason) {
  case StopReason::Exit:
    text += " (status " + std::to_string(result.exitStatus) + ")";
    break;
  case StopReason::UnsupportedCall:
    text +=
        " (a7 = " + std::to_string(machine.getRegister(kCallNumberRegister)) +
        ")";
    break;
  case StopReason::MisalignedJump:
    text += " (" + llvm::utohexstr(result.target, /*LowerCase=*/true) + ")";
    break;
  default:
    break;
  }
  return text;
}

void run(MLIRContext &context, LoadedProgram &loaded,
         const RegisterAssignments &assignments, raw_ostream &os) {
  Machine machine(loaded.program);
  for (auto [index, value] : assignments)
    machine.setRegister(index, value);

  auto reportProbes = [&](uint32_t address) {
    auto found = loaded.probes.find(address);
    if (found == loaded.probes.end())
      return;
    for (const auto &[label, index] : found->second)
      os << label << ": " << formatRegisterValue(machine.getRegister(index))
         << "\n";
  };
  auto writeStep = [&](const StepEvent &event) {
    if (trace) {
      os << llvm::format_hex_no_prefix(event.pc, 8) << " "
         << llvm::format_hex_no_prefix(loaded.program.getWord(event.index), 8)
         << "  ";
      const std::string &text = loaded.texts[event.index];
      if (event.writtenRegister) {
        os << llvm::left_justify(text, 32) << " "
           << registerName(context, *event.writtenRegister) << " = "
           << llvm::format_hex_no_prefix(event.value, 8);
      } else {
        os << text;
      }
      os << "\n";
    }
    if (event.nextPc)
      reportProbes(*event.nextPc);
  };

  reportProbes(machine.getPc());
  RunResult result = trace || !loaded.probes.empty()
                         ? machine.run(maxSteps, writeStep)
                         : machine.run(maxSteps);

  os << "stop: " << describeStop(result, machine) << "\n";
  os << "steps: " << result.steps << "\n";
  os << "pc: " << llvm::format_hex_no_prefix(result.pc, 8) << "\n";
  for (unsigned index = 0; index < kNumRegisters; ++index)
    os << registerName(context, index) << " "
       << llvm::format_hex_no_prefix(machine.getRegister(index), 8) << "\n";
}

LogicalResult process(std::unique_ptr<llvm::MemoryBuffer> input,
                      raw_ostream &os) {
  DialectRegistry registry;
  program::registerProgramDialects(registry);
  MLIRContext context(registry);
  context.loadDialect<MAVOTestDialect>();
  FailureOr<RegisterAssignments> assignments = parseAssignments(context);
  if (failed(assignments))
    return failure();
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(std::move(input), llvm::SMLoc());
  SourceMgrDiagnosticHandler handler(*sourceMgr, &context);
  ToolDiagnosticHandler toolHandler(&context, toolName);

  FailureOr<LoadedProgram> loaded = loadProgram(context, sourceMgr);
  if (failed(loaded))
    return failure();
  run(context, *loaded, *assignments, os);
  return success();
}

} // namespace

int main(int argc, char **argv) {
  llvm::InitLLVM initLLVM(argc, argv);
  toolName = getToolName(argv[0]);
  // Before MLIR's options are registered, which --help is to show.
  initToolCommandLine({&runCategory});
  registerAsmPrinterCLOptions();
  registerMLIRContextCLOptions();
  cl::ParseCommandLineOptions(argc, argv,
                              "runs a mavotest program on the RV32I model\n");

  if (!program::LayoutOptions::isValidTextAddress(textAddress)) {
    toolError(toolName) << "--text-address="
                        << llvm::format_hex(textAddress, 10)
                        << " is not a 32-bit address that is a multiple of 4\n";
    return 1;
  }

  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputFilename, &errorMessage);
  if (!input) {
    toolError(toolName) << errorMessage << "\n";
    return 1;
  }

  // Written to the output only when the run could be carried out.
  std::string text;
  llvm::raw_string_ostream os(text);
  if (failed(process(std::move(input), os)))
    return 1;

  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputFilename, &errorMessage);
  if (!output) {
    toolError(toolName) << errorMessage << "\n";
    return 1;
  }
  output->os() << text;
  output->keep();
  return 0;
}
