//===- Emission.cpp - a whole test program as text or words ---------------===//
//
// One line per instruction, in program order, holding exactly what the
// instruction's static emitter writes. The whole program is emitted into
// memory first and written only when every instruction could be emitted, so
// a failing run leaves no partial program.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"

#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Matchers.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

using namespace mlir;
using namespace vorlu::mavotest::program;
using vorlu::mavo::InstructionOpInterface;

void vorlu::mavotest::program::registerProgramDialects(
    DialectRegistry &registry) {
  registry.insert<func::FuncDialect, arith::ArithDialect,
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();
}

namespace {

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
  ProgramEmitter(OutputFormat format, const SourceValueNames &names,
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
    if (format == OutputFormat::Binary &&
        failed(checkHasMachineWord(instruction)))
      return failure();

    uint64_t start = text.tell();
    if (format == OutputFormat::Assembly)
      instruction.printInstructionAssembly(text, operandConstants);
    else
      instruction.printInstructionBinary(text, operandConstants);
    // Emitters write nothing for operands they cannot encode; an empty line
    // would silently shift every later instruction.
    if (text.tell() == start)
      return instruction->emitOpError()
             << "wrote no "
             << (format == OutputFormat::Assembly ? "assembly text"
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

  OutputFormat format;
  const SourceValueNames &names;
  raw_ostream &text;
  /// Reused for every instruction, so that emission allocates nothing per
  /// instruction once the list has room for the widest one.
  SmallVector<Attribute, 3> operandConstants;
};

} // namespace

LogicalResult vorlu::mavotest::program::emitProgram(
    Block &program, const EmissionOptions &options,
    const SourceValueNames &names, raw_ostream &output) {
  // One buffered stream for the whole program: the emitters' many small
  // writes are copies into the buffer, not calls into the string.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  textStream.SetBuffered();
  LogicalResult emitted =
      ProgramEmitter(options.format, names, textStream).emit(program);
  textStream.flush();
  if (failed(emitted))
    return failure();
  output << text;
  return success();
}

LogicalResult vorlu::mavotest::program::translateProgram(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, raw_ostream &output) {
  DialectRegistry registry;
  registerProgramDialects(registry);
  context->appendDialectRegistry(registry);

  // Parsing verifies; errors are MLIR's own diagnostics.
  Block program;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(context))))
    return failure();
  SourceValueNames names(*sourceMgr);
  return emitProgram(program, options, names, output);
}
