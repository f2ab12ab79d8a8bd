//===- MAVOOps.cpp - host operations --------------------------------------===//

#include "mavo/MAVOOps.h"

#include "mlir/IR/BuiltinDialect.h"
#include "mlir/IR/Matchers.h"

using namespace mlir;
using namespace vorlu::mavo;

// The result type is the value's own type, so the two cannot disagree. Fails without a diagnostic
// when the value is missing.
LogicalResult ConstantOp::inferReturnTypes(
    MLIRContext *, std::optional<Location>, ValueRange,
    DictionaryAttr attributes, OpaqueProperties properties, RegionRange,
    SmallVectorImpl<Type> &inferredReturnTypes) {
  ConstantOp::Adaptor adaptor(ValueRange{}, attributes, properties);
  auto value = adaptor.getValueAttr();
  if (!value)
    return failure();
  inferredReturnTypes.push_back(value.getType());
  return success();
}

ParseResult ConstantOp::parse(OpAsmParser &parser, OperationState &result) {
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  SMLoc valueLoc = parser.getCurrentLocation();
  Attribute value;
  if (parser.parseAttribute(value))
    return failure();
  // An untyped attribute is refused because the syntax has no separate result type to fall back
  // on.
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed)
    return parser.emitError(valueLoc, "expected a typed attribute, but got ")
           << value;
  result.getOrAddProperties<Properties>().value = typed;
  result.addTypes(typed.getType());
  return success();
}

void ConstantOp::print(OpAsmPrinter &printer) {
  // `value` is left out of the dictionary because it is printed after it, where `parse` expects
  // it.
  printer.printOptionalAttrDict((*this)->getAttrs(), {"value"});
  printer << ' ';
  TypedAttr value = getValueAttr();
  // A builtin attribute such as 5 : i32 needs its type in the text to be read back the same.
  if (isa<BuiltinDialect>(value.getDialect()))
    printer.printAttribute(value);
  else
    printer.printAttributeWithoutType(value);
}

// There are no operands to compute with: the op folds to its own attribute, which is what
// `m_Constant` obtains in `getPlacedLabel`.
OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

// Null when the operand is not a known constant, such as a block argument, or when the constant is
// not a label.
LabelAttr LabelOp::getPlacedLabel() {
  Attribute value;
  if (!matchPattern(getLabel(), m_Constant(&value)))
    return {};
  return dyn_cast<LabelAttr>(value);
}

LogicalResult LabelOp::emitPlacedTwice(Operation *again, Operation *first,
                                       LabelAttr label) {
  InFlightDiagnostic diagnostic = again->emitOpError()
                                  << "places the label \"" << label.getName()
                                  << "\" a second time";
  diagnostic.attachNote(first->getLoc()) << "first placed here";
  return diagnostic;
}

// A second placement of the same value is found among the value's users,
// so that verifying costs the value's uses, not the block's length. Two
// values of one label name are the layout's to find: it sees the whole
// program.
LogicalResult LabelOp::verify() {
  Block *block = (*this)->getBlock();
  for (Operation *user : getLabel().getUsers()) {
    // The block test must precede `isBeforeInBlock`, which requires both ops in one block. Only
    // the later op of a pair reports, so a pair gives one error.
    if (user == getOperation() || !isa<LabelOp>(user) ||
        user->getBlock() != block || !user->isBeforeInBlock(getOperation()))
      continue;
    if (LabelAttr label = getPlacedLabel())
      return emitPlacedTwice(getOperation(), user, label);
    // Reached when the label's name is not known, so the message goes without it.
    InFlightDiagnostic diagnostic =
        emitOpError() << "places its label a second time";
    diagnostic.attachNote(user->getLoc()) << "first placed here";
    return diagnostic;
  }
  return success();
}

#define GET_OP_CLASSES
#include "mavo/MAVOOps.cpp.inc"
