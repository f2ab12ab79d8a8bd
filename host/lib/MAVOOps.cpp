//===- MAVOOps.cpp - host operations --------------------------------------===//

#include "mavo/MAVOOps.h"

#include "mlir/IR/BuiltinDialect.h"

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

#define GET_OP_CLASSES
#include "mavo/MAVOOps.cpp.inc"
