//===- Outputs.cpp - a whole test program as text, words or an object -----===//
//
// Every output is emitted into memory first and written only when every
// instruction could be emitted, so a failing run leaves no partial program.
// Each instruction's text and word come from its operation class's own
// static emitters; this file adds what belongs to the program: label lines,
// addresses, the standard file's directives and the target operands as
// assemblers read them.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"

#include "Outputs.h"
#include "Units.h"

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/Program/Contents.h"
#include "mavotest/Program/FileKind.h"

#include "mavo/MAVODialect.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/SourceMgr.h"

#include <atomic>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;

void vorlu::mavotest::program::registerProgramDialects(
    DialectRegistry &registry) {
  registry.insert<func::FuncDialect, arith::ArithDialect,
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();
}

//===----------------------------------------------------------------------===//
// One laid-out instruction
//===----------------------------------------------------------------------===//

std::optional<uint32_t> vorlu::mavotest::program::getMachineWord(
    const LaidOutInstruction &instruction) {
  return instruction.name.getInterface<MachineInstructionOpInterface>()->encode(
      instruction.operands);
}

/// `.+N` or `.-N`: an offset from the instruction's own address.
static void writePcRelative(raw_ostream &os, int64_t offset) {
  os << (offset < 0 ? ".-" : ".+") << (offset < 0 ? -offset : offset);
}

void vorlu::mavotest::program::writeStandardAssembly(
    raw_ostream &os, const LaidOutInstruction &instruction,
    bool targetsByName) {
  SmallString<48> text;
  llvm::raw_svector_ostream textStream(text);
  instruction.name.getInterface<InstructionOpInterface>()
      ->printInstructionAssembly(textStream, instruction.operands);
  const auto *facts =
      instruction.name.getInterface<MachineInstructionOpInterface>();
  InstructionFormat format = facts->getFormat();

  // Only the last operand, the target, is written otherwise; it follows the
  // text's last ", ".
  size_t targetStart = StringRef(text).rfind(", ");
  if (targetStart == StringRef::npos) {
    os << text;
    return;
  }
  os << StringRef(text).take_front(targetStart + 2);
  StringRef name = instruction.label ? instruction.label.getName() : "";
  switch (instruction.reference) {
  case LabelReference::PcRelative:
    // Assemblers turn a branch or jump to a symbol they cannot prove near
    // enough into a longer sequence, which they do well inside the reach
    // (GNU as and llvm-mc both expand a branch 4092 bytes ahead when other
    // branches lie between): the offset is written as a number, which
    // leaves them nothing to decide, and the label as a comment.
    if (targetsByName) {
      os << name;
      return;
    }
    writePcRelative(
        os, cast<ImmediateAttr>(instruction.operands.back()).getValue()
                .getSExtValue());
    os << " # " << name;
    return;
  case LabelReference::PcRelativeHigh:
    os << "%pcrel_hi(" << name << ")";
    return;
  case LabelReference::PcRelativeLow:
    os << "%pcrel_lo(" << (targetsByName ? name : StringRef("1b")) << ")";
    return;
  case LabelReference::AbsoluteHigh:
    os << "%hi(" << name << ")";
    return;
  case LabelReference::None:
  // Never written: resolved first.
  case LabelReference::Pending:
    break;
  }

  auto value = dyn_cast<ImmediateAttr>(instruction.operands.back());
  if (value &&
      (format == InstructionFormat::B || format == InstructionFormat::J)) {
    // What the word holds: bit 0 is not encoded.
    writePcRelative(os, value.getValue().getSExtValue() &
                            ~int64_t(facts->getDroppedBits()));
    return;
  }
  if (value && format == InstructionFormat::U) {
    os << (value.getValue().getZExtValue() >> 12);
    return;
  }
  os << StringRef(text).drop_front(targetStart + 2);
}

//===----------------------------------------------------------------------===//
// Programs
//===----------------------------------------------------------------------===//

namespace {

using namespace vorlu::mavotest::program::detail;

/// Emits `program` whole into `output`, or as one unit into `unit`.
LogicalResult emitProgramOrUnit(MLIRContext *context, Block &program,
                                const EmissionOptions &options,
                                const SourceValueNames &names,
                                raw_ostream *output, UnitOutput *unit) {
  // Reported beside whatever emission finds, so one run shows every fault.
  bool holdsOnlyProgram = succeeded(verifyProgramContents(program));
  // One buffered stream for the whole program: the emitters' many small
  // writes are copies into the buffer, not calls into the string.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  textStream.SetBuffered();
  ProgramEmitter emitter(context, options, names, textStream, unit);
  LogicalResult emitted = emitter.emit(program);
  textStream.flush();
  // Every line is checked even when emission failed, so that each fault is
  // reported at once.
  bool linesClean = succeeded(emitter.checkLines(text));
  if (!holdsOnlyProgram || failed(emitted) || !linesClean)
    return failure();
  if (unit)
    unit->text = std::move(text);
  else
    *output << text;
  return success();
}

} // namespace

EmissionOptions vorlu::mavotest::program::detail::withProgramPlacement(
    const EmissionOptions &options, Block &program) {
  EmissionOptions placed = options;
  placed.layout =
      applyProgramPlacement(options.layout, program, options.placement);
  return placed;
}

LogicalResult vorlu::mavotest::program::emitProgram(
    MLIRContext *context, Block &program, const EmissionOptions &options,
    const SourceValueNames &names, raw_ostream &output) {
  return emitProgramOrUnit(context, program,
                           withProgramPlacement(options, program), names,
                           &output, /*unit=*/nullptr);
}

LogicalResult vorlu::mavotest::program::detail::emitUnit(
    MLIRContext *context, Block &unit, const EmissionOptions &options,
    const SourceValueNames &names, UnitOutput &output) {
  return emitProgramOrUnit(context, unit, options, names, /*output=*/nullptr,
                           &output);
}

/// Registers the program dialects in `context` and refuses bytecode input
/// unless it is trusted.
static LogicalResult prepareInput(const llvm::SourceMgr &sourceMgr,
                                  MLIRContext *context, bool trustBytecode) {
  DialectRegistry registry;
  registerProgramDialects(registry);
  context->appendDialectRegistry(registry);
  // Loaded before any thread parses: dialects are not loaded concurrently.
  if (context->isMultithreadingEnabled())
    context->loadAllAvailableDialects();

  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  // Another kind of file is named, not parsed: the parser's error would
  // echo its first line of bytes.
  if (!isBytecode(input.getMemBufferRef()) &&
      !looksLikeText(input.getMemBufferRef()))
    return emitError(FileLineColLoc::get(context, input.getBufferIdentifier(),
                                         /*line=*/0, /*column=*/0))
           << "the input is " << describeFileContents(input.getMemBufferRef())
           << ", not MLIR text or bytecode"
           << (looksLikeElf(input.getMemBufferRef())
                   ? "; --import-elf reads ELF files"
                   : "");
  if (!trustBytecode && isBytecode(input.getMemBufferRef()))
    return emitError(FileLineColLoc::get(context, input.getBufferIdentifier(),
                                         /*line=*/0, /*column=*/0))
           << "the input is MLIR bytecode, which is read only when it is "
              "trusted (--trust-bytecode): MLIR's bytecode reader does not "
              "check its input and can crash, hang or exhaust memory on a "
              "damaged or hostile file";
  return success();
}

static LogicalResult
translateParsedInput(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                     MLIRContext *context, const EmissionOptions &options,
                     raw_ostream &output);

/// Runs `run`, which fails too when it reported an error on `context` and
/// then went on: MLIR's parser can, when the text right after an attribute
/// or type of a dialect that does not guard against it does not lex (its
/// lexer reports the error, and the parse resumes past it). A program read
/// with an error is never a success.
static LogicalResult failOnAnyError(MLIRContext *context,
                                    function_ref<LogicalResult()> run) {
  std::atomic<bool> reportedError = false;
  ScopedDiagnosticHandler handler(context, [&](Diagnostic &diagnostic) {
    if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
      reportedError = true;
    // Passed on to the handlers registered before this one.
    return failure();
  });
  LogicalResult result = run();
  return success(succeeded(result) && !reportedError);
}

LogicalResult vorlu::mavotest::program::parseProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    bool trustBytecode, Block &program) {
  if (failed(prepareInput(*sourceMgr, context, trustBytecode)))
    return failure();
  // Parsing verifies; errors are MLIR's own diagnostics.
  return failOnAnyError(context, [&] {
    return parseSourceFile(sourceMgr, &program, ParserConfig(context));
  });
}

LogicalResult vorlu::mavotest::program::translateProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, raw_ostream &output) {
  return failOnAnyError(context, [&] {
    return translateParsedInput(sourceMgr, context, options, output);
  });
}

static LogicalResult
translateParsedInput(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                     MLIRContext *context, const EmissionOptions &options,
                     raw_ostream &output) {
  if (failed(prepareInput(*sourceMgr, context, options.trustBytecode)))
    return failure();

  if (std::optional<LogicalResult> byUnits =
          program::detail::translateByUnits(sourceMgr, context, options,
                                            output)) {
    if (options.translatedByUnits)
      *options.translatedByUnits = true;
    return *byUnits;
  }

  Block program;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(context))))
    return failure();
  SourceValueNames names(*sourceMgr);
  return program::detail::emitParsedProgram(*sourceMgr, context, program, options,
                                   names, output);
}

LogicalResult vorlu::mavotest::program::detail::emitParsedProgram(
    const llvm::SourceMgr &sourceMgr, MLIRContext *context, Block &program,
    const EmissionOptions &options, const SourceValueNames &names,
    raw_ostream &output) {
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  if (!isBytecode(input.getMemBufferRef()))
    return emitProgram(context, program, options, names, output);

  // Bytecode may have been written without locations: its operations that
  // have none are marked with their positions, and its diagnostics, held,
  // come at the places of the marks.
  PositionMarks marks(context);
  Block *located = &program;
  if (program.getOperations().size() == 1)
    if (auto module = dyn_cast<ModuleOp>(program.front()))
      located = module.getBody();
  PositionPlaces places(*located, input.getBufferIdentifier(), marks);
  std::vector<Diagnostic> held;
  LogicalResult emitted = failure();
  {
    ScopedDiagnosticHandler hold(context, [&](Diagnostic &diagnostic) {
      held.push_back(std::move(diagnostic));
      return success();
    });
    emitted = emitProgram(context, program, options, names, output);
  }
  places.place(held);
  places.unmarkAll();
  for (Diagnostic &diagnostic : held)
    context->getDiagEngine().emit(std::move(diagnostic));
  return emitted;
}
