//===- ProgramBuilder.cpp - building test programs in memory --------------===//

#include "mavotest/Program/ProgramBuilder.h"

#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Contents.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/Verifier.h"
#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/SourceMgr.h"

using namespace mlir;
using namespace vorlu;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;

ProgramBuilder::ProgramBuilder(MLIRContext &context)
    : ProgramBuilder(ModuleOp::create(UnknownLoc::get(&context))) {
  ownedModule = OwningOpRef<ModuleOp>(cast<ModuleOp>(block->getParentOp()));
}

ProgramBuilder::ProgramBuilder(ModuleOp module)
    : ProgramBuilder(*module.getBody(), module.getLoc()) {}

ProgramBuilder::ProgramBuilder(Block &block, Location location)
    : builder(location.getContext()), block(&block), location(location) {
  location.getContext()->getOrLoadDialect<MAVOTestDialect>();
}

ModuleOp ProgramBuilder::getModule() const {
  return dyn_cast_or_null<ModuleOp>(block->getParentOp());
}

void ProgramBuilder::setInsertionPointToEnd() {
  // Before a terminator (the `func.return` of a function's body), which must
  // stay last.
  if (!block->empty() && block->back().hasTrait<OpTrait::IsTerminator>())
    builder.setInsertionPoint(&block->back());
  else
    builder.setInsertionPointToEnd(block);
}

InFlightDiagnostic ProgramBuilder::emitError() const {
  return mlir::emitError(location);
}

Attribute ProgramBuilder::getRegisterAttr(MLIRContext *context,
                                          StringRef name) {
  unsigned number;
  if (name.consume_front("x") && !name.getAsInteger(10, number) &&
      number < IntegerRegisterType::getRegisterClassSize())
    return IntegerRegisterType::getRegisterAttrForClassIndex(context, number);
  for (unsigned index = 0, size = IntegerRegisterType::getRegisterClassSize();
       index < size; ++index) {
    auto reg = IntegerRegisterType::getRegisterAttrForClassIndex(context, index);
    if (reg.getRegisterAssembly() == name)
      return reg;
  }
  for (unsigned index = 0, size = FloatRegisterType::getRegisterClassSize();
       index < size; ++index) {
    auto reg = FloatRegisterType::getRegisterAttrForClassIndex(context, index);
    if (reg.getRegisterAssembly() == name)
      return reg;
  }
  return {};
}

Value ProgramBuilder::constant(TypedAttr value) {
  if (Value known = constants.lookup(value))
    return known;
  OpBuilder::InsertionGuard guard(builder);
  if (lastConstant)
    builder.setInsertionPointAfter(lastConstant);
  else
    builder.setInsertionPointToStart(block);
  auto op = mavo::ConstantOp::create(builder, location, value);
  lastConstant = op;
  constants[value] = op.getResult();
  return op.getResult();
}

Value ProgramBuilder::reg(StringRef name) {
  auto attr = dyn_cast_or_null<TypedAttr>(getRegisterAttr(getContext(), name));
  if (!attr) {
    emitError() << "no register is named '" << name << "'";
    return {};
  }
  return constant(attr);
}

TypedAttr ProgramBuilder::getImmediateAttr(
    MLIRContext *context, unsigned width, int64_t value,
    llvm::function_ref<InFlightDiagnostic()> emitError) {
  if (width == 0 || width > 64 ||
      !(llvm::isIntN(width, value) ||
        (value >= 0 && llvm::isUIntN(width, static_cast<uint64_t>(value))))) {
    emitError() << "immediate " << value << " does not fit in " << width
                << " bits";
    return {};
  }
  return mavo::ImmediateAttr::get(
      context, llvm::APInt(width, static_cast<uint64_t>(value),
                           /*isSigned=*/value < 0, /*implicitTrunc=*/true));
}

Value ProgramBuilder::imm(unsigned width, int64_t value) {
  TypedAttr attr = getImmediateAttr(getContext(), width, value,
                                    [&] { return emitError(); });
  return attr ? constant(attr) : Value();
}

Value ProgramBuilder::label(StringRef name) {
  auto attr = mavo::LabelAttr::getChecked([&] { return emitError(); },
                                          getContext(), name);
  if (!attr)
    return {};
  return constant(attr);
}

Operation *ProgramBuilder::placeLabel(StringRef name) {
  Value value = label(name);
  if (!value)
    return nullptr;
  setInsertionPointToEnd();
  return mavo::LabelOp::create(builder, location, value);
}

/// The registered instruction of `mnemonic`, with or without the dialect's
/// prefix.
static std::optional<RegisteredOperationName>
lookupInstruction(MLIRContext *context, StringRef mnemonic) {
  std::string name = mnemonic.starts_with("mavotest.")
                         ? mnemonic.str()
                         : ("mavotest." + mnemonic).str();
  std::optional<RegisteredOperationName> registered =
      RegisteredOperationName::lookup(name, context);
  if (!registered || !registered->hasInterface<MachineInstructionOpInterface>())
    return std::nullopt;
  return registered;
}

Operation *ProgramBuilder::create(StringRef mnemonic,
                                  ArrayRef<Operand> operands) {
  std::optional<RegisteredOperationName> name =
      lookupInstruction(getContext(), mnemonic);
  if (!name) {
    emitError() << "no instruction is named '" << mnemonic << "'";
    return nullptr;
  }
  ArrayRef<OperandKind> kinds =
      name->getInterface<MachineInstructionOpInterface>()->getOperandKinds();
  if (kinds.size() != operands.size()) {
    emitError() << "'" << mnemonic << "' takes " << kinds.size()
                << " operands, not " << operands.size();
    return nullptr;
  }
  SmallVector<Value, 3> values;
  for (auto [operand, kind] : llvm::zip_equal(operands, kinds)) {
    Value value;
    switch (operand.getKind()) {
    case Operand::Kind::Register:
      value = reg(operand.getName());
      break;
    case Operand::Kind::Immediate:
      if (kind.isRegister()) {
        emitError() << "'" << mnemonic << "' takes a register, not the value "
                    << operand.getValue();
        return nullptr;
      }
      value = imm(kind.immediateWidth, operand.getValue());
      break;
    case Operand::Kind::Label:
      value = label(operand.getName());
      break;
    }
    if (!value)
      return nullptr;
    values.push_back(value);
  }
  return create(mnemonic, values);
}

Operation *ProgramBuilder::create(StringRef mnemonic, ArrayRef<Value> operands) {
  std::optional<RegisteredOperationName> name =
      lookupInstruction(getContext(), mnemonic);
  if (!name) {
    emitError() << "no instruction is named '" << mnemonic << "'";
    return nullptr;
  }
  setInsertionPointToEnd();
  OperationState state(location, *name);
  state.addOperands(operands);
  return builder.create(state);
}

LogicalResult ProgramBuilder::verify(Block &program) {
  if (Operation *holder = program.getParentOp()) {
    if (failed(mlir::verify(holder)))
      return failure();
  } else {
    for (Operation &op : program)
      if (failed(mlir::verify(&op)))
        return failure();
  }
  return verifyProgramContents(program);
}

LogicalResult ProgramBuilder::emit(const EmissionOptions &options,
                                   llvm::raw_ostream &output) const {
  if (failed(verify()))
    return failure();
  llvm::SourceMgr noSource;
  SourceValueNames names(noSource);
  return emitProgram(getContext(), *block, options, names, output);
}
