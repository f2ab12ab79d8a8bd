//===- MAVOOps.cpp - host operations --------------------------------------===//

#include "mavo/MAVOOps.h"

#include "mlir/IR/BuiltinDialect.h"
#include "mlir/IR/Matchers.h"
#include "llvm/ADT/DenseMap.h"

using namespace mlir;
using namespace vorlu::mavo;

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
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed)
    return parser.emitError(valueLoc, "expected a typed attribute, but got ")
           << value;
  result.getOrAddProperties<Properties>().value = typed;
  result.addTypes(typed.getType());
  return success();
}

void ConstantOp::print(OpAsmPrinter &printer) {
  printer.printOptionalAttrDict((*this)->getAttrs(), {"value"});
  printer << ' ';
  TypedAttr value = getValueAttr();
  if (isa<BuiltinDialect>(value.getDialect()))
    printer.printAttribute(value);
  else
    printer.printAttributeWithoutType(value);
}

OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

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

// The first label of a block checks the whole block, so that a block of n
// operations costs O(n) whatever its number of labels: every other label
// only looks back to the label before it.
LogicalResult LabelOp::verify() {
  for (Operation *before = (*this)->getPrevNode(); before;
       before = before->getPrevNode())
    if (isa<LabelOp>(before))
      return success();

  bool once = true;
  llvm::SmallDenseMap<LabelAttr, Operation *> placements;
  for (Operation *op = getOperation(); op; op = op->getNextNode()) {
    auto placement = dyn_cast<LabelOp>(op);
    if (!placement)
      continue;
    LabelAttr label = placement.getPlacedLabel();
    if (!label)
      continue;
    auto [known, inserted] = placements.try_emplace(label, op);
    if (!inserted) {
      (void)emitPlacedTwice(op, known->second, label);
      once = false;
    }
  }
  return success(once);
}

#define GET_OP_CLASSES
#include "mavo/MAVOOps.cpp.inc"
