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
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "mlir/Tools/mlir-translate/MlirTranslateMain.h"
#include "mlir/Tools/mlir-translate/Translation.h"
#include "llvm/ADT/StringExtras.h"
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

/// Names SSA values the way the input text wrote them, so that a diagnostic
/// can name an operand as its author did ("%base") and not only by position.
/// The parser places each block argument at its name and each operation at
/// its name, after the list of its results (`%sum = mavotest...`); the name
/// is read back from the text there, which costs nothing until a diagnostic
/// asks for it. Values without such a place (bytecode input, locations
/// written in the text, result lists spread over several lines) have no
/// known name.
class SourceValueNames {
public:
  explicit SourceValueNames(llvm::SourceMgr &sourceMgr)
      : sourceMgr(sourceMgr), inputIsText(!isBytecode(input())) {}

  /// The value's name as written, for example "%base", or "%pair#1" for one
  /// result of a group; empty when unknown.
  std::string lookup(Value value) const {
    // Bytecode keeps the locations of the text it was made from, which may
    // even carry the same buffer name ("<stdin>"), but not the text.
    if (!inputIsText)
      return {};
    if (auto argument = dyn_cast<BlockArgument>(value)) {
      const char *place = locate(argument.getLoc());
      if (!place)
        return {};
      return lexValueName(StringRef(place, inputEnd() - place)).str();
    }

    auto result = cast<OpResult>(value);
    const char *opName = locate(result.getOwner()->getLoc());
    if (!opName)
      return {};
    const char *lineStart = opName;
    while (lineStart != inputStart() && lineStart[-1] != '\n')
      --lineStart;
    // `%a, %pair:2, %b =` before the operation's name: find the group that
    // holds the result.
    StringRef results = StringRef(lineStart, opName - lineStart).trim();
    if (!results.consume_back("="))
      return {};
    unsigned resultNumber = result.getResultNumber();
    unsigned groupStart = 0;
    while (true) {
      StringRef name = lexValueName(results);
      if (name.empty())
        return {};
      results = results.drop_front(name.size()).ltrim();
      unsigned groupSize = 1;
      if (results.consume_front(":")) {
        results = results.ltrim();
        if (results.consumeInteger(/*Radix=*/10, groupSize) || groupSize == 0)
          return {};
        results = results.ltrim();
      }
      if (resultNumber < groupStart + groupSize) {
        if (groupSize == 1)
          return name.str();
        return (name + "#" + Twine(resultNumber - groupStart)).str();
      }
      groupStart += groupSize;
      if (!results.consume_front(","))
        return {};
      results = results.ltrim();
    }
  }

private:
  const llvm::MemoryBuffer &input() const {
    return *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  }
  const char *inputStart() const { return input().getBufferStart(); }
  const char *inputEnd() const { return input().getBufferEnd(); }

  /// The character of the input at `location`, or null if the location is
  /// not a place in the input.
  const char *locate(Location location) const {
    auto place = dyn_cast<FileLineColLoc>(location);
    if (!place || place.getFilename() != input().getBufferIdentifier())
      return nullptr;
    SMLoc found = sourceMgr.FindLocForLineAndColumn(
        sourceMgr.getMainFileID(), place.getLine(), place.getColumn());
    return found.isValid() ? found.getPointer() : nullptr;
  }

  /// The SSA name at the start of `text` ("%" and its identifier), or empty.
  static StringRef lexValueName(StringRef text) {
    if (!text.starts_with("%"))
      return {};
    size_t length = 1;
    while (length < text.size() && (llvm::isAlnum(text[length]) ||
                                    StringRef("$._-").contains(text[length])))
      ++length;
    return length > 1 ? text.take_front(length) : StringRef();
  }

  llvm::SourceMgr &sourceMgr;
  bool inputIsText;
};

//===----------------------------------------------------------------------===//
// Emission
//===----------------------------------------------------------------------===//

/// Whether `constant` is a value of an operand of type `operandType` in the
/// form the emitters read it: a register of the operand's register class, an
/// immediate of the operand's width, a label for a label operand. A memory
/// operand is given by its label or by an address of the memory's address
/// width.
bool isValueOfOperandType(Attribute constant, Type operandType) {
  // Immediates, the most common case, compare their widths instead of
  // building the immediate's type to compare with.
  if (auto imm = dyn_cast<vorlu::mavo::ImmediateAttr>(constant))
    if (auto immType = dyn_cast<vorlu::mavo::ImmediateType>(operandType))
      return imm.getValue().getBitWidth() == immType.getWidth();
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
      Attribute constant = getConstantValue(operand.get());
      if (!constant)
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

  /// The constant value of `value`: the attribute of the host constant that
  /// defines it, read directly since nearly every operand has one, or else
  /// whatever MLIR's constant matching finds; null when there is none.
  static Attribute getConstantValue(Value value) {
    if (auto constant = value.getDefiningOp<vorlu::mavo::ConstantOp>())
      return constant.getValue();
    Attribute matched;
    if (matchPattern(value, m_Constant(&matched)))
      return matched;
    return {};
  }

  /// Binary emission needs a real instruction whose operands are all numbers.
  LogicalResult checkHasMachineWord(InstructionOpInterface instruction) {
    auto machine = dyn_cast<vorlu::mavotest::MachineInstructionOpInterface>(
        instruction.getOperation());
    if (machine && !machine.hasMachineWord())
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
    InFlightDiagnostic diagnostic =
        instruction->emitOpError() << "operand #" << operand.getOperandNumber();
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
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();
  context->appendDialectRegistry(registry);

  // Parsing verifies; errors are MLIR's own diagnostics.
  Block program;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(context))))
    return failure();
  SourceValueNames names(*sourceMgr);

  // One buffered stream for the whole program: the emitters' many small
  // writes are copies into the buffer, not calls into the string.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  textStream.SetBuffered();
  LogicalResult emitted = ProgramEmitter(format, names, textStream).emit(program);
  textStream.flush();
  if (failed(emitted))
    return failure();
  output << text;
  return success();
}

// Registered with the source manager rather than a parsed module, because
// diagnostics read operand names back from the input text.
void registerEmissionTranslations() {
  static TranslateRegistration assembly(
      "emit-assembly", "write each instruction as a line of assembly text",
      [](const std::shared_ptr<llvm::SourceMgr> &sourceMgr, raw_ostream &output,
         MLIRContext *context) {
        return emitProgram(sourceMgr, output, context,
                           EmissionFormat::Assembly);
      });
  static TranslateRegistration binary(
      "emit-binary",
      "write each instruction as its machine word in hexadecimal",
      [](const std::shared_ptr<llvm::SourceMgr> &sourceMgr, raw_ostream &output,
         MLIRContext *context) {
        return emitProgram(sourceMgr, output, context, EmissionFormat::Binary);
      });
}

} // namespace

int main(int argc, char **argv) {
  registerEmissionTranslations();
  return failed(
      mlirTranslateMain(argc, argv, "mavotest test-program emitter\n"));
}
