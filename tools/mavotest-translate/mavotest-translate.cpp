//===- mavotest-translate.cpp - emits mavotest test programs --------------===//
//
// Turns a module of mavotest instruction operations into the test program
// itself: one line per instruction, in program order, holding exactly what
// the instruction's static emitter writes, either its assembly text
// (--emit-assembly) or its machine word in hexadecimal (--emit-binary).
//
// The whole program is emitted into memory first and written only when every
// instruction could be emitted, so a failing run leaves no partial program.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/AsmParser/AsmParserState.h"
#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Tools/mlir-translate/MlirTranslateMain.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace mlir;
using vorlu::mavo::InstructionOpInterface;

namespace {

enum class EmissionFormat { Assembly, Binary };

//===----------------------------------------------------------------------===//
// Names of values as the input text wrote them
//===----------------------------------------------------------------------===//

/// Remembers where the parsed text defined each SSA value, so that a
/// diagnostic can name an operand the way its author wrote it ("%base")
/// rather than only by position. Bytecode carries no names; there the
/// lookup answers nothing.
class SourceValueNames {
public:
  /// The parser fills this state while it reads textual input.
  AsmParserState &getParserState() { return parserState; }

  /// The value's name as written, for example "%base", or "%pair#1" for one
  /// result of a group; empty when unknown.
  std::string lookup(Value value) const {
    if (auto argument = dyn_cast<BlockArgument>(value)) {
      const auto *block = parserState.getBlockDef(argument.getOwner());
      if (!block || argument.getArgNumber() >= block->arguments.size())
        return {};
      return spelling(block->arguments[argument.getArgNumber()].loc).str();
    }
    auto result = cast<OpResult>(value);
    const auto *definition = parserState.getOpDef(result.getOwner());
    if (!definition)
      return {};
    unsigned resultNumber = result.getResultNumber();
    // Result groups are in result order: the last one starting at or before
    // the result holds it.
    const AsmParserState::OperationDefinition::ResultGroupDefinition *group =
        nullptr;
    unsigned groupEnd = result.getOwner()->getNumResults();
    for (const auto &candidate : definition->resultGroups) {
      if (candidate.startIndex > resultNumber) {
        groupEnd = candidate.startIndex;
        break;
      }
      group = &candidate;
    }
    if (!group)
      return {};
    std::string name = spelling(group->definition.loc).str();
    if (groupEnd - group->startIndex > 1)
      name += "#" + std::to_string(resultNumber - group->startIndex);
    return name;
  }

private:
  static StringRef spelling(SMRange range) {
    if (!range.isValid())
      return {};
    return StringRef(range.Start.getPointer(),
                     range.End.getPointer() - range.Start.getPointer());
  }

  AsmParserState parserState;
};

/// Parses and verifies the input into `program`, recording value names when
/// the input is text. Parse and verification errors are MLIR's own
/// diagnostics.
LogicalResult parseProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                           MLIRContext *context, Block &program,
                           SourceValueNames &names) {
  ParserConfig config(context);
  const llvm::MemoryBuffer *input =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  if (isBytecode(*input))
    return parseSourceFile(sourceMgr, &program, config);
  return parseAsmSourceFile(*sourceMgr, &program, config,
                            &names.getParserState());
}

//===----------------------------------------------------------------------===//
// Emission
//===----------------------------------------------------------------------===//

/// Whether `constant` is a value of an operand of type `operandType` in the
/// form the emitters read it: a register of the operand's register class, an
/// immediate of the operand's width, a label for a label operand. A memory
/// operand is given by its label or by an address of the memory's address
/// width.
bool isValueOfOperandType(Attribute constant, Type operandType) {
  if (auto typed = dyn_cast<TypedAttr>(constant))
    if (typed.getType() == operandType)
      return true;
  if (auto memory = dyn_cast<vorlu::mavo::MemoryType>(operandType)) {
    if (isa<vorlu::mavo::LabelAttr>(constant))
      return true;
    if (auto address = dyn_cast<vorlu::mavo::ImmediateAttr>(constant))
      return address.getValue().getBitWidth() == memory.getAddressWidth();
  }
  return false;
}

/// Writes each instruction of a program as one line of text.
class ProgramEmitter {
public:
  ProgramEmitter(EmissionFormat format, const SourceValueNames &names,
                 raw_ostream &text)
      : format(format), names(names), text(text) {}

  /// Emits every instruction nested in `program`, in program order. Reports
  /// every instruction that cannot be emitted, not only the first; on
  /// failure what was written to the text is incomplete and must be dropped.
  LogicalResult emit(Block &program) {
    bool emittedAll = true;
    for (Operation &topLevel : program)
      topLevel.walk<WalkOrder::PreOrder>([&](InstructionOpInterface instr) {
        if (failed(emitInstruction(instr)))
          emittedAll = false;
      });
    return success(emittedAll);
  }

private:
  LogicalResult emitInstruction(InstructionOpInterface instruction) {
    if (failed(collectOperandConstants(instruction)))
      return failure();
    if (format == EmissionFormat::Binary &&
        failed(checkHasMachineWord(instruction)))
      return failure();

    uint64_t start = text.tell();
    if (format == EmissionFormat::Assembly)
      instruction.printInstructionAssembly(text, operandConstants);
    else
      instruction.printInstructionBinary(text, operandConstants);
    // Emitters write nothing for operands they cannot encode; an empty line
    // would silently shift every later instruction.
    if (text.tell() == start)
      return instruction->emitOpError()
             << "wrote no "
             << (format == EmissionFormat::Assembly ? "assembly text"
                                                    : "machine word")
             << " for its operands";
    text << '\n';
    return success();
  }

  /// Fills `operandConstants` with the constant value of every operand, in
  /// operand order, through MLIR's constant matching of the operand's
  /// defining operation.
  LogicalResult collectOperandConstants(InstructionOpInterface instruction) {
    operandConstants.clear();
    for (OpOperand &operand : instruction->getOpOperands()) {
      Attribute constant;
      if (!matchPattern(operand.get(), m_Constant(&constant)))
        return emitOperandError(instruction, operand)
               << " is not a constant; emission needs the value of every "
                  "operand";
      if (!isValueOfOperandType(constant, operand.get().getType()))
        return emitOperandError(instruction, operand)
               << " holds " << constant << ", which is not a value of type "
               << operand.get().getType();
      operandConstants.push_back(constant);
    }
    return success();
  }

  /// Binary emission needs a real instruction whose operands are all numbers.
  LogicalResult checkHasMachineWord(InstructionOpInterface instruction) {
    if (isa<vorlu::mavotest::LA>(instruction.getOperation()))
      return instruction->emitOpError()
             << "has no machine encoding: load-address is a "
                "pseudo-instruction that an assembler expands into auipc and "
                "addi once the address is known; emit it as assembly text";
    for (OpOperand &operand : instruction->getOpOperands())
      if (auto label = dyn_cast<vorlu::mavo::LabelAttr>(
              operandConstants[operand.getOperandNumber()]))
        return emitOperandError(instruction, operand)
               << " is the label \"" << label.getName()
               << "\"; it must be resolved to an immediate before "
                  "binary emission";
    return success();
  }

  /// Starts an error at the instruction that names one of its operands by
  /// position and, where the input text gave it one, by name.
  InFlightDiagnostic emitOperandError(InstructionOpInterface instruction,
                                      OpOperand &operand) {
    InFlightDiagnostic diagnostic = instruction->emitOpError()
                                    << "operand #" << operand.getOperandNumber();
    std::string name = names.lookup(operand.get());
    if (!name.empty())
      diagnostic << " (" << name << ")";
    return diagnostic;
  }

  EmissionFormat format;
  const SourceValueNames &names;
  raw_ostream &text;
  /// Reused for every instruction, so that emission allocates nothing per
  /// instruction once the list has room for the widest one.
  SmallVector<Attribute, 3> operandConstants;
};

LogicalResult emitProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
                          raw_ostream &output, MLIRContext *context,
                          EmissionFormat format) {
  DialectRegistry registry;
  registry.insert<func::FuncDialect, arith::ArithDialect,
                  vorlu::mavo::MAVODialect,
                  vorlu::mavotest::MAVOTestDialect>();
  context->appendDialectRegistry(registry);

  SourceValueNames names;
  Block program;
  if (failed(parseProgram(sourceMgr, context, program, names)))
    return failure();

  std::string text;
  llvm::raw_string_ostream textStream(text);
  if (failed(ProgramEmitter(format, names, textStream).emit(program)))
    return failure();
  output << text;
  return success();
}

void registerEmissionTranslations() {
  static TranslateRegistration assembly(
      "emit-assembly", "write each instruction as a line of assembly text",
      [](const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
         raw_ostream &output, MLIRContext *context) {
        return emitProgram(sourceMgr, output, context,
                           EmissionFormat::Assembly);
      });
  static TranslateRegistration binary(
      "emit-binary",
      "write each instruction as its machine word in hexadecimal",
      [](const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
         raw_ostream &output, MLIRContext *context) {
        return emitProgram(sourceMgr, output, context, EmissionFormat::Binary);
      });
}

} // namespace

int main(int argc, char **argv) {
  registerEmissionTranslations();
  return failed(
      mlirTranslateMain(argc, argv, "mavotest test-program emitter\n"));
}
