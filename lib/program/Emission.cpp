//===- Emission.cpp - a whole test program as text, words or an object ----===//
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

#include "mavotest/Program/Contents.h"

#include "Operands.h"

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/ObjectFile.h"
#include "mavotest/Program/SourceValueNames.h"

#include "Streaming.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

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
  SmallString<8> hex;
  llvm::raw_svector_ostream os(hex);
  instruction.name.getInterface<InstructionOpInterface>()
      ->printInstructionBinary(os, instruction.operands);
  uint32_t word;
  if (hex.empty() || StringRef(hex).getAsInteger(16, word))
    return std::nullopt;
  return word;
}

/// `.+N` or `.-N`: an offset from the instruction's own address.
static void writePcRelative(raw_ostream &os, int64_t offset) {
  os << (offset < 0 ? ".-" : ".+") << (offset < 0 ? -offset : offset);
}

void vorlu::mavotest::program::writeStandardAssembly(
    raw_ostream &os, const LaidOutInstruction &instruction, bool forListing) {
  SmallString<48> text;
  llvm::raw_svector_ostream textStream(text);
  instruction.name.getInterface<InstructionOpInterface>()
      ->printInstructionAssembly(textStream, instruction.operands);
  InstructionFormat format =
      instruction.name.getInterface<MachineInstructionOpInterface>()
          ->getFormat();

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
    if (forListing) {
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
    os << "%pcrel_lo(" << (forListing ? name : StringRef("1b")) << ")";
    return;
  case LabelReference::AbsoluteHigh:
    os << "%hi(" << name << ")";
    return;
  case LabelReference::None:
    break;
  }

  auto value = dyn_cast<ImmediateAttr>(instruction.operands.back());
  if (value &&
      (format == InstructionFormat::B || format == InstructionFormat::J)) {
    // What the word holds: bit 0 is not encoded.
    writePcRelative(os, value.getValue().getSExtValue() & ~int64_t(1));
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

/// Writes a program in one of the formats into a buffer.
class ProgramEmitter {
public:
  ProgramEmitter(MLIRContext *context, const EmissionOptions &options,
                 const SourceValueNames &names, raw_ostream &text)
      : context(context), options(options), names(names), operands(names),
        text(text) {}

  LogicalResult emit(Block &program) {
    if (options.format == OutputFormat::Assembly &&
        options.syntax == AssemblySyntax::Default)
      return emitDefaultAssembly(program);
    FailureOr<ProgramLayout> layout =
        ProgramLayout::compute(context, program, options.layout, names);
    if (failed(layout))
      return failure();
    switch (options.format) {
    case OutputFormat::Assembly:
      return emitStandardAssembly(*layout);
    case OutputFormat::Binary:
      return emitBinary(*layout);
    case OutputFormat::Listing:
      return emitListing(*layout);
    case OutputFormat::Object:
      return emitObject(*layout);
    }
    llvm_unreachable("unknown output format");
  }

private:
  /// The instructions' own texts, one line each, and a `name:` line where a
  /// label is placed; label operands are written by name, so nothing needs
  /// an address.
  LogicalResult emitDefaultAssembly(Block &program) {
    bool emittedAll = true;
    LabelPlacements placements;
    SmallVector<Attribute, 3> constants;
    for (Operation &topLevel : program)
      topLevel.walk<WalkOrder::PreOrder>([&](Operation *op) {
        if (isa<vorlu::mavo::LabelOp>(op)) {
          if (vorlu::mavo::LabelAttr label = placements.place(op)) {
            text << label.getName() << ':';
            endLine(op);
            return;
          }
          emittedAll = false;
          return;
        }
        auto instruction = dyn_cast<InstructionOpInterface>(op);
        if (!instruction)
          return;
        if (failed(operands.read(op, constants))) {
          emittedAll = false;
          return;
        }
        uint64_t start = text.tell();
        instruction.printInstructionAssembly(text, constants);
        // Emitters write nothing for operands they cannot encode; an empty
        // line would silently shift every later instruction.
        if (text.tell() == start) {
          op->emitOpError() << "wrote no assembly text for its operands";
          emittedAll = false;
          return;
        }
        endLine(op);
      });
    return success(emittedAll);
  }

  /// Binary text: the emitters write straight into the output, one word
  /// per line.
  LogicalResult emitBinary(const ProgramLayout &layout) {
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      uint64_t start = text.tell();
      instruction.name.getInterface<InstructionOpInterface>()
          ->printInstructionBinary(text, instruction.operands);
      if (text.tell() == start)
        return reportNoWord(instruction);
      endLine(instruction.source);
    }
    return success();
  }

  LogicalResult reportNoWord(const LaidOutInstruction &instruction) {
    return instruction.source->emitOpError()
           << "wrote no machine word for its operands";
  }

  /// Visits labels and instructions in program order: each label before
  /// the instruction at its address.
  template <typename LabelFn, typename InstructionFn>
  static LogicalResult walkInOrder(const ProgramLayout &layout, LabelFn onLabel,
                                   InstructionFn onInstruction) {
    ArrayRef<PlacedLabel> labels = layout.getLabels();
    size_t nextLabel = 0;
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      for (; nextLabel < labels.size() &&
             labels[nextLabel].address <= instruction.address;
           ++nextLabel)
        onLabel(labels[nextLabel]);
      if (failed(onInstruction(instruction)))
        return failure();
    }
    for (; nextLabel < labels.size(); ++nextLabel)
      onLabel(labels[nextLabel]);
    return success();
  }

  /// A file that GNU as and llvm-mc assemble into the binary output's
  /// words: no compressed instructions and no relaxation, so that every
  /// instruction stays the one word written here.
  LogicalResult emitStandardAssembly(const ProgramLayout &layout) {
    text << "\t.option norvc\n\t.option norelax\n\t.text\n\t.p2align 2\n";
    for (const PlacedLabel &label : layout.getLabels())
      if (label.label.getName() == kEntryLabelName)
        text << "\t.globl " << kEntryLabelName << "\n";
    endFixedLines();
    return walkInOrder(
        layout,
        [&](const PlacedLabel &label) {
          text << label.label.getName() << ':';
          endLine(label.placement);
        },
        [&](const LaidOutInstruction &instruction) {
          // `%pcrel_lo(1b)` of the next instruction refers to this one.
          if (instruction.reference == LabelReference::PcRelativeHigh &&
              isLoadAddressHalf(instruction))
            text << "1:";
          text << '\t';
          writeStandardAssembly(text, instruction);
          endLine(instruction.source);
          return success();
        });
  }

  static bool isLoadAddressHalf(const LaidOutInstruction &instruction) {
    return instruction.source->getName() != instruction.name;
  }

  /// What `objdump -d` shows: address, word and text per instruction, and
  /// each label on a line of its own.
  LogicalResult emitListing(const ProgramLayout &layout) {
    return walkInOrder(
        layout,
        [&](const PlacedLabel &label) {
          text << llvm::format_hex_no_prefix(label.address, 8) << " <"
               << label.label.getName() << ">:";
          endLine(label.placement);
        },
        [&](const LaidOutInstruction &instruction) {
          std::optional<uint32_t> word = getMachineWord(instruction);
          if (!word)
            return reportNoWord(instruction);
          text << llvm::format("%8x:\t", instruction.address)
               << llvm::format_hex_no_prefix(*word, 8) << '\t';
          writeStandardAssembly(text, instruction, /*forListing=*/true);
          endLine(instruction.source);
          return success();
        });
  }

  LogicalResult emitObject(const ProgramLayout &layout) {
    // A symbol's name ends at its first NUL in the object's string table;
    // line breaks are refused as in every other output.
    bool namesFit = true;
    for (const PlacedLabel &label : layout.getLabels())
      if (holdsLineBreak(label.label.getName()))
        namesFit = reportLineBreak(label.placement, label.label.getName());
    for (const LaidOutInstruction &instruction : layout.getInstructions())
      if (instruction.label && holdsLineBreak(instruction.label.getName()))
        namesFit = reportLineBreak(instruction.source,
                                   instruction.label.getName());
    if (!namesFit)
      return failure();

    std::vector<uint32_t> words;
    words.reserve(layout.getInstructions().size());
    for (const LaidOutInstruction &instruction : layout.getInstructions()) {
      std::optional<uint32_t> word = getMachineWord(instruction);
      if (!word)
        return reportNoWord(instruction);
      words.push_back(*word);
    }
    SmallVector<char, 0> object;
    std::string error;
    if (failed(writeObjectFile(layout, words, object, error))) {
      Location location =
          layout.getInstructions().empty()
              ? Location(UnknownLoc::get(context))
              : layout.getInstructions().front().source->getLoc();
      return emitError(location) << "cannot write an object file: " << error;
    }
    text << StringRef(object.data(), object.size());
    return success();
  }

public:
  /// Checks that each line written, now all of `written`, holds no line
  /// break or NUL but the newline that ends it: whatever reaches the
  /// emitters from outside the verifiers (a C++ caller, another host's
  /// attributes) must not turn one instruction into several lines. Reports
  /// every operation whose line does.
  LogicalResult checkLines(StringRef written) const {
    bool clean = true;
    Operation *reported = nullptr;
    size_t start = 0;
    for (const WrittenLine &line : lines) {
      StringRef content = written.slice(start, line.end - 1);
      start = line.end;
      // Both halves of an `la` report once.
      if (line.op && line.op != reported && holdsLineBreak(content)) {
        clean = reportLineBreak(line.op, content);
        reported = line.op;
      }
    }
    return success(clean);
  }

private:
  /// Ends the line that `op` (an instruction or a label placement) wrote.
  void endLine(Operation *op) {
    text << '\n';
    lines.push_back({text.tell(), op});
  }

  /// Ends the lines of fixed text written since the last line.
  void endFixedLines() { lines.push_back({text.tell(), nullptr}); }

  static bool holdsLineBreak(StringRef text) {
    return llvm::any_of(
        text, [](char c) { return c == '\n' || c == '\r' || c == '\0'; });
  }

  /// Reports that `op` would write `text` with a line break or NUL in it.
  static bool reportLineBreak(Operation *op, StringRef text) {
    std::string escaped;
    llvm::raw_string_ostream os(escaped);
    llvm::printEscapedString(text, os);
    op->emitOpError() << "would write a line break or NUL into the output "
                         "(\""
                      << escaped
                      << "\"); every instruction and label must be one line";
    return false;
  }

  /// Where a line ends in the text (past its newline) and which operation
  /// wrote it; null for the fixed text of a file header.
  struct WrittenLine {
    uint64_t end;
    Operation *op;
  };

  MLIRContext *context;
  const EmissionOptions &options;
  const SourceValueNames &names;
  OperandReader operands;
  raw_ostream &text;
  std::vector<WrittenLine> lines;
};

} // namespace

LogicalResult vorlu::mavotest::program::emitProgram(
    MLIRContext *context, Block &program, const EmissionOptions &options,
    const SourceValueNames &names, raw_ostream &output) {
  // Reported beside whatever emission finds, so one run shows every fault.
  bool holdsOnlyProgram = succeeded(verifyProgramContents(program));
  // One buffered stream for the whole program: the emitters' many small
  // writes are copies into the buffer, not calls into the string.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  textStream.SetBuffered();
  ProgramEmitter emitter(context, options, names, textStream);
  LogicalResult emitted = emitter.emit(program);
  textStream.flush();
  // Every line is checked even when emission failed, so that each fault is
  // reported at once.
  bool linesClean = succeeded(emitter.checkLines(text));
  if (!holdsOnlyProgram || failed(emitted) || !linesClean)
    return failure();
  output << text;
  return success();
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
  if (!trustBytecode && isBytecode(input.getMemBufferRef()))
    return emitError(FileLineColLoc::get(context, input.getBufferIdentifier(),
                                         /*line=*/0, /*column=*/0))
           << "the input is MLIR bytecode, which is read only when it is "
              "trusted (--trust-bytecode): MLIR's bytecode reader does not "
              "check its input and can crash, hang or exhaust memory on a "
              "damaged or hostile file";
  return success();
}

LogicalResult vorlu::mavotest::program::parseProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    bool trustBytecode, Block &program) {
  if (failed(prepareInput(*sourceMgr, context, trustBytecode)))
    return failure();
  // Parsing verifies; errors are MLIR's own diagnostics.
  return parseSourceFile(sourceMgr, &program, ParserConfig(context));
}

LogicalResult vorlu::mavotest::program::translateProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, raw_ostream &output) {
  if (failed(prepareInput(*sourceMgr, context, options.trustBytecode)))
    return failure();

  if (detail::canTranslateByUnits(options))
    if (std::optional<LogicalResult> byUnits =
            detail::translateByUnits(sourceMgr, context, options, output))
      return *byUnits;

  Block program;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(context))))
    return failure();
  SourceValueNames names(*sourceMgr);
  return detail::emitParsedProgram(*sourceMgr, context, program, options,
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

  // Bytecode may have been written without locations. Its diagnostics are
  // held: when one has no place, the operations are located by position
  // and the program emitted again, for the same diagnostics at places a
  // user can find.
  std::vector<Diagnostic> held;
  LogicalResult emitted = failure();
  {
    ScopedDiagnosticHandler hold(context, [&](Diagnostic &diagnostic) {
      held.push_back(std::move(diagnostic));
      return success();
    });
    emitted = emitProgram(context, program, options, names, output);
  }
  if (failed(emitted) && detail::anyWithoutPlace(held)) {
    Block *located = &program;
    if (program.getOperations().size() == 1)
      if (auto module = dyn_cast<ModuleOp>(program.front()))
        located = module.getBody();
    detail::locateByPosition(*located, input.getBufferIdentifier());
    return emitProgram(context, program, options, names, output);
  }
  for (Diagnostic &diagnostic : held)
    context->getDiagEngine().emit(std::move(diagnostic));
  return emitted;
}
