//===- ProgramBuilder.cpp - building test programs in memory --------------===//

#include "mavotest/Program/ProgramBuilder.h"

#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"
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

// Builds a test program inside one block, either of a module it creates and owns or of one the
// caller supplies, and then checks and emits it. Registers, immediates and labels become constants
// and memory regions become operations, all kept in a run at the head of the block, while
// instructions and placed labels are appended behind them. Operands given by name or number are
// first resolved to values of that head run, and then the instruction is created from the values.
// The methods share the maps of known constants and regions and the last operation of the head
// run, which fixes where the next one goes. Failures are reported at the builder's location and
// returned as a null or false result, so a caller must test each result before using it.
ProgramBuilder::ProgramBuilder(MLIRContext &context)
    : ProgramBuilder(ModuleOp::create(UnknownLoc::get(&context))) {
  // The delegated constructor has already set the block to the new module's body, so its parent is
  // that module. A ModuleOp is only a handle, and this reference is what frees the module with the
  // builder.
  ownedModule = OwningOpRef<ModuleOp>(cast<ModuleOp>(block->getParentOp()));
}

ProgramBuilder::ProgramBuilder(ModuleOp module)
    : ProgramBuilder(*module.getBody(), module.getLoc()) {}

// Only regions are gathered from a filled block. Its constants are not, so the first request for
// one creates a new operation at the start of the block.
ProgramBuilder::ProgramBuilder(Block &block, Location location)
    : builder(location.getContext()), block(&block), location(location) {
  // Instructions are looked up by name among registered operations, which exist only once their
  // dialect is loaded.
  location.getContext()->getOrLoadDialect<MAVOTestDialect>();
  // A builder of a program built before names its regions too.
  for (auto region : block.getOps<mavo::MemoryRegionOp>())
    regions[region.getRegionName()] = region.getMemory();
}

// Null when the block has no parent or when its parent is another operation, such as a function.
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

// Returns a null attribute for an unknown name and reports nothing; reg() adds the message.
Attribute ProgramBuilder::getRegisterAttr(MLIRContext *context,
                                          StringRef name) {
  unsigned number;
  // getAsInteger returns true on failure, hence the negation. "x10" gives 10, which is checked
  // against the class size before it serves as an index.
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

// Gives one operation per distinct attribute, so repeated uses of a register, number or label
// share a value.
Value ProgramBuilder::constant(TypedAttr value) {
  if (Value known = constants.lookup(value))
    return known;
  // The guard puts the insertion point back afterwards, so asking for a constant does not move
  // where the caller was inserting.
  OpBuilder::InsertionGuard guard(builder);
  // Going after the previous head operation keeps request order and leaves every constant ahead of
  // the appended instructions, so each definition precedes its uses.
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

// Accepts a value that fits the width as signed or, if not negative, as unsigned: at width 12 that
// is -2048 to 4095. The callback lets a caller without a builder choose where the error is
// reported.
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
  // Only the low bits are kept, so at width 12 both -1 and 4095 become 0xFFF and constant()
  // returns the same value for them.
  return mavo::ImmediateAttr::get(
      context, llvm::APInt(width, static_cast<uint64_t>(value),
                           /*isSigned=*/value < 0, /*implicitTrunc=*/true));
}

Value ProgramBuilder::imm(unsigned width, int64_t value) {
  TypedAttr attr = getImmediateAttr(getContext(), width, value,
                                    [&] { return emitError(); });
  return attr ? constant(attr) : Value();
}

// Makes the label's name available as an operand without placing it. As the constant stands at the
// head of the block, a jump may name a label that is placed later.
Value ProgramBuilder::label(StringRef name) {
  auto attr = mavo::LabelAttr::getChecked([&] { return emitError(); },
                                          getContext(), name);
  if (!attr)
    return {};
  return constant(attr);
}

// Returns the region's memory value, or null with the block and the maps unchanged.
Value ProgramBuilder::addRegion(const MemoryRegion &region) {
  // The block's verifier finds a second region of one name only where the
  // first comes before it.
  if (regions.contains(region.name)) {
    emitError() << "a region named '" << region.name << "' exists already";
    return {};
  }
  Builder attributes(getContext());
  SmallVector<NamedAttribute> labels;
  SmallVector<Attribute> globals;
  // The region's own name comes first in the list, followed by its labels in the loop below.
  if (region.isGlobal)
    globals.push_back(attributes.getStringAttr(region.name));
  for (const auto &[name, offset] : region.labels) {
    labels.push_back(attributes.getNamedAttr(
        name, attributes.getI64IntegerAttr(static_cast<int64_t>(offset))));
    if (region.isGlobal)
      globals.push_back(attributes.getStringAttr(name));
  }
  auto asI64 = [&](uint64_t value) {
    return attributes.getI64IntegerAttr(static_cast<int64_t>(value));
  };
  // With the constants, before every instruction: an `la` may come first.
  OpBuilder::InsertionGuard guard(builder);
  if (lastConstant)
    builder.setInsertionPointAfter(lastConstant);
  else
    builder.setInsertionPointToStart(block);
  // Optional attributes are left null when there is nothing to say. An address of 0 is still
  // written, since only an absent address is omitted.
  auto op = mavo::MemoryRegionOp::create(
      builder, location, mavo::MemoryType::get(getContext(), 32),
      attributes.getStringAttr(region.name), asI64(region.size),
      asI64(region.alignment),
      region.address ? asI64(*region.address) : IntegerAttr(),
      region.initialBytes.empty()
          ? StringAttr()
          : attributes.getStringAttr(StringRef(
                reinterpret_cast<const char *>(region.initialBytes.data()),
                region.initialBytes.size())),
      labels.empty() ? DictionaryAttr() : attributes.getDictionaryAttr(labels),
      globals.empty() ? ArrayAttr() : attributes.getArrayAttr(globals));
  // Refused at once, as a bad operand is, so that the generator learns
  // which call was wrong.
  if (failed(mlir::verify(op))) {
    // Neither the map nor the last head operation has been updated yet, so after the erase the
    // same name can be tried again.
    op->erase();
    return {};
  }
  // Later constants and regions now follow this one.
  lastConstant = op;
  regions[region.name] = op.getMemory();
  return op.getMemory();
}

// Everything is checked before the module is touched, so a false result leaves its placement as it
// was.
bool ProgramBuilder::setPlacement(const PlacementFlags &placement) {
  ModuleOp module = getModule();
  if (!module) {
    emitError() << "a program's placement needs a module to hold it";
    return false;
  }
  // Absent addresses are skipped. 4294967295 is the highest accepted, and 4294967296 is refused.
  for (std::optional<uint64_t> address :
       {placement.textAddress, placement.dataAddress})
    if (address && !llvm::isUInt<32>(*address)) {
      emitError() << "the address " << *address << " is not a 32-bit address";
      return false;
    }
  mavo::ProgramPlacement placed;
  placed.textAddress = placement.textAddress;
  placed.dataAddress = placement.dataAddress;
  if (placement.entry) {
    placed.entry = mavo::LabelAttr::getChecked([&] { return emitError(); },
                                               getContext(), StringRef(*placement.entry));
    if (!placed.entry)
      return false;
  }
  mavo::setProgramPlacement(module, placed, /*addressWidth=*/32);
  return true;
}

LayoutOptions ProgramBuilder::applyPlacement(LayoutOptions defaults,
                                             ModuleOp module) {
  // The empty flags mean that only the defaults and the module's own placement take part.
  return applyProgramPlacement(std::move(defaults), module, PlacementFlags());
}

// Uses the same constant as operands naming this label. A refused name returns null before any
// operation is placed.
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
  // Operations without the instruction interface are refused too, because create() calls the
  // interface without testing for it.
  if (!registered || !registered->hasInterface<MachineInstructionOpInterface>())
    return std::nullopt;
  return registered;
}

// Resolves each operand to a value and hands over to the overload below. If a later operand fails,
// no instruction is added, but constants made for earlier ones stay in the block.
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
      // A register operand has no immediate width to encode a number with, so this is refused
      // before imm() is called.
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
    case Operand::Kind::Region:
      value = lookupRegion(operand.getName());
      if (!value)
        emitError() << "no region is named '" << operand.getName() << "'";
      break;
    case Operand::Kind::Value:
      // A value made earlier is used as it is, and a null one ends the call below without a
      // message from here.
      value = operand.getMadeValue();
      break;
    }
    if (!value)
      return nullptr;
    values.push_back(value);
  }
  return create(mnemonic, values);
}

// Appends the instruction without checking the number or types of its operands.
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

// A block with a parent is checked through that parent, and a free-standing one operation by
// operation. The program's contents are examined only once the operations themselves verify.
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
  // Nothing is written unless the whole program verifies.
  if (failed(verify()))
    return failure();
  // The caller's options are constant, so the layout is replaced in a copy.
  EmissionOptions placed = options;
  placed.layout = getLayoutOptions(options.layout);
  // With no buffer in the source manager, every name lookup comes back empty. It must outlive the
  // names object, which keeps a reference to it.
  llvm::SourceMgr noSource;
  SourceValueNames names(noSource);
  return emitProgram(getContext(), *block, placed, names, output);
}
