//===- Operands.h - the constant values of an instruction's operands -*- C++
//-*-===//
//
// The emitters take one constant attribute per operand. These helpers find
// them (the host constant that defines each operand, or whatever MLIR's
// constant matching finds) and start diagnostics that name an operand as
// the input wrote it.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_PROGRAM_OPERANDS_H
#define MAVOTEST_LIB_PROGRAM_OPERANDS_H

#include "mavo/MAVOTypes.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <string>

namespace vorlu::mavotest::program {

class SourceValueNames;

/// The constant value of `value`, or null when it has none. The memory of a
/// `mavo.memory_region` is the label of the region's name: its address is
/// the region's.
mlir::Attribute getConstantValue(mlir::Value value);

/// Reads and checks the operands of instructions.
class OperandReader {
public:
  explicit OperandReader(const SourceValueNames &names) : names(names) {}

  /// Fills `constants` with the constant value of every operand of
  /// `instruction`, in operand order. Reports the first operand that is not
  /// a constant, or whose constant is not a value of its type.
  mlir::LogicalResult
  read(mlir::Operation *instruction,
       llvm::SmallVectorImpl<mlir::Attribute> &constants) const;

  /// Starts a diagnostic of `severity` at the instruction, in the form of an
  /// operation error ("'name' op operand #N (%name)"), naming the operand by
  /// position and, where the input text gave it one, by name.
  mlir::InFlightDiagnostic
  emitOperandDiagnostic(mlir::Operation *instruction, mlir::OpOperand &operand,
                        mlir::DiagnosticSeverity severity =
                            mlir::DiagnosticSeverity::Error) const;

  /// How diagnostics name `operand`: "operand #N", followed by " (%name)"
  /// where the input text gave it a name.
  std::string describeOperand(mlir::OpOperand &operand) const;

private:
  const SourceValueNames &names;
};

/// The labels a program places, each at most once.
class LabelPlacements {
public:
  /// The label the `mavo.label` operation `placement` places, now recorded;
  /// null, after an error at `placement`, when its label is not a constant
  /// or was placed before.
  vorlu::mavo::LabelAttr place(mlir::Operation *placement);

  /// Records that `placement` (a `mavo.label`, or the `mavo.memory_region`
  /// of a region's name or label) places `label`; false, after an error at
  /// `placement`, when it was placed before.
  bool placeName(vorlu::mavo::LabelAttr label, mlir::Operation *placement);

private:
  llvm::DenseMap<vorlu::mavo::LabelAttr, mlir::Operation *> firstPlacements;
};

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_LIB_PROGRAM_OPERANDS_H
