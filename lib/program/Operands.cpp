//===- Operands.cpp - the constant values of an instruction's operands ----===//

#include "Operands.h"

#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace vorlu::mavotest::program;

/// Whether `constant` is a value of an operand of type `operandType` in the
/// form the emitters read it: a register of the operand's register class, an
/// immediate of the operand's width, a label for a label operand. A memory
/// operand is given by its label or by an address of the memory's address
/// width.
static bool isValueOfOperandType(Attribute constant, Type operandType) {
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

// The host constant is read directly since nearly every operand has one.
Attribute vorlu::mavotest::program::getConstantValue(Value value) {
  Operation *definition = value.getDefiningOp();
  if (auto constant = dyn_cast_or_null<vorlu::mavo::ConstantOp>(definition))
    return constant.getValue();
  if (auto region = dyn_cast_or_null<vorlu::mavo::MemoryRegionOp>(definition))
    return vorlu::mavo::LabelAttr::get(region.getContext(),
                                       region.getRegionName());
  Attribute matched;
  if (matchPattern(value, m_Constant(&matched)))
    return matched;
  return {};
}

LogicalResult OperandReader::read(Operation *instruction,
                                  SmallVectorImpl<Attribute> &constants) const {
  constants.clear();
  for (OpOperand &operand : instruction->getOpOperands()) {
    Attribute constant = getConstantValue(operand.get());
    if (!constant)
      return emitOperandDiagnostic(instruction, operand)
             << " is not a constant; emission needs the value of every "
                "operand";
    if (!isValueOfOperandType(constant, operand.get().getType()))
      return emitOperandDiagnostic(instruction, operand)
             << " holds " << constant << ", which is not a value of type "
             << operand.get().getType();
    constants.push_back(constant);
  }
  return success();
}

InFlightDiagnostic
OperandReader::emitOperandDiagnostic(Operation *instruction, OpOperand &operand,
                                     DiagnosticSeverity severity) const {
  auto start = [&]() -> InFlightDiagnostic {
    if (severity == DiagnosticSeverity::Error)
      return instruction->emitOpError();
    // MLIR has no operation warning; it reads like the operation error.
    // It is emitted at the instruction's location rather than through the
    // operation, which would print the operation after it: a warning is no
    // reason to stop, and a program of many is printed in quadratic time.
    InFlightDiagnostic other =
        severity == DiagnosticSeverity::Warning
            ? mlir::emitWarning(instruction->getLoc())
            : mlir::emitRemark(instruction->getLoc());
    other << "'" << instruction->getName() << "' op ";
    return other;
  };
  InFlightDiagnostic diagnostic = start();
  diagnostic << describeOperand(operand);
  return diagnostic;
}

std::string OperandReader::describeOperand(OpOperand &operand) const {
  std::string description =
      "operand #" + std::to_string(operand.getOperandNumber());
  std::string name = names.lookup(operand.get());
  if (!name.empty())
    description += " (" + name + ")";
  return description;
}

vorlu::mavo::LabelAttr LabelPlacements::place(Operation *placement) {
  auto op = cast<vorlu::mavo::LabelOp>(placement);
  vorlu::mavo::LabelAttr label = op.getPlacedLabel();
  if (!label) {
    op.emitOpError() << "places a label that is not a constant; emission "
                        "needs its name";
    return {};
  }
  return placeName(label, placement) ? label : vorlu::mavo::LabelAttr();
}

bool LabelPlacements::placeName(vorlu::mavo::LabelAttr label,
                                Operation *placement) {
  auto [first, inserted] = firstPlacements.try_emplace(label, placement);
  if (!inserted) {
    (void)vorlu::mavo::LabelOp::emitPlacedTwice(placement, first->second,
                                                label);
    return false;
  }
  return true;
}
