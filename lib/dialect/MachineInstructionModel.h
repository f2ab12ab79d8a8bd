//===- MachineInstructionModel.h - ISA facts attached at load ---*- C++ -*-===//
//
// The instruction classes carry exactly the traits of their contract; their
// ISA facts are static members generated from their `.td` records. The
// dialect attaches MachineInstructionOpInterface to every instruction class
// as this external model when it loads, so that program-level tools ask any
// operation for its facts without knowing its class.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_DIALECT_MACHINEINSTRUCTIONMODEL_H
#define MAVOTEST_LIB_DIALECT_MACHINEINSTRUCTIONMODEL_H

#include "ops/FieldLayout.h"

#include "mavotest/MachineInstruction.h"

#include "mlir/IR/MLIRContext.h"

namespace vorlu::mavotest::detail {

template <typename Op>
struct MachineInstructionModel
    : MachineInstructionOpInterface::ExternalModel<MachineInstructionModel<Op>,
                                                   Op> {
  static bool hasMachineWord() { return Op::hasMachineWord(); }
  static llvm::StringRef getExtension() { return Op::getExtension(); }
  static unsigned getSizeInBytes() { return Op::getSizeInBytes(); }
  static LabelFixup getLabelFixup() { return Op::getLabelFixup(); }
  static InstructionFormat getFormat() { return Op::getFormat(); }
  static std::optional<uint32_t> getOpcode() { return Op::getOpcode(); }
  static std::optional<uint32_t> getFunct3() { return Op::getFunct3(); }
  static std::optional<uint32_t> getFunct7() { return Op::getFunct7(); }
  static std::optional<uint32_t> getFunct12() { return Op::getFunct12(); }
  static llvm::ArrayRef<OperandKind> getOperandKinds() {
    return Op::getOperandKinds();
  }
  static llvm::ArrayRef<FieldSlice> getFields() { return Op::getFields(); }
  static uint32_t getDroppedBits() {
    return mavotest::getDroppedBits(Op::getFields(), Op::getOperandKinds());
  }
  static bool signExtendsImmediate() { return Op::signExtendsImmediate(); }
  static ExecFamily getExecFamily() { return Op::getExecFamily(); }
  static unsigned getExecVariant() { return Op::getExecVariant(); }
  static std::optional<uint32_t> encode(llvm::ArrayRef<mlir::Attribute> attrs) {
    return Op::encode(attrs);
  }
};

/// Attaches the model to each of `Ops` that is an instruction class; they
/// must be registered in `context`.
template <typename... Ops>
void attachMachineInstructionModels(mlir::MLIRContext &context) {
  (
      [&] {
        if constexpr (encoding::IsInstructionClass<Ops>::value)
          Ops::template attachInterface<MachineInstructionModel<Ops>>(context);
      }(),
      ...);
}

} // namespace vorlu::mavotest::detail

#endif // MAVOTEST_LIB_DIALECT_MACHINEINSTRUCTIONMODEL_H
