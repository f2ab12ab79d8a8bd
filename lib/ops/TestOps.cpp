//===- TestOps.cpp - folding and implicit-constraint test operations ------===//
//
// The parts of the test operations that ODS leaves to us: the folders and the
// materialisation of an implicit constraint. Parsing, printing, verification
// and the properties functions are generated.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestOps.h"

#include "dialect/BytecodeVersion.h"

#include "mavo/MAVOOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/OpImplementation.h"

using namespace mlir;
using namespace vorlu::mavotest;

//===----------------------------------------------------------------------===//
// ConstantTestOp
//===----------------------------------------------------------------------===//

// Whatever `value` holds is the constant, even when its kind or type has
// nothing to do with the result type. Read the storage directly: the
// generated accessor casts, which must not see an unset value. An unset one
// (only unverified IR has it) does not fold.
OpFoldResult ConstantTestOp::fold(FoldAdaptor) { return getProperties().value; }

// Verified IR always has a value; unverified IR may not, and the writer must
// not be handed a null attribute. From version 2 on `value` is written as an
// optional attribute, so an unset one is written and read back unset, and
// the reader's verification then reports it. Older files wrote it as a plain
// attribute.
LogicalResult ConstantTestOp::readProperties(DialectBytecodeReader &reader,
                                             OperationState &state) {
  Properties &properties = state.getOrAddProperties<Properties>();
  if (getBytecodeVersion(reader) >= 2)
    return reader.readOptionalAttribute(properties.value);
  return reader.readAttribute(properties.value);
}

void ConstantTestOp::writeProperties(DialectBytecodeWriter &writer) {
  writer.writeOptionalAttribute(getProperties().value);
}

//===----------------------------------------------------------------------===//
// GetHartIdOp
//===----------------------------------------------------------------------===//

// A constant CPU folds to its id. The id is unsigned and `index` is signless,
// so the 64 bits carry over unchanged: ids from 2^63 up print as negative
// numbers.
OpFoldResult GetHartIdOp::fold(FoldAdaptor adaptor) {
  auto cpu = dyn_cast_if_present<CPUAttr>(adaptor.getCpu());
  if (!cpu)
    return {};
  uint64_t id = cpu.getId();
  return IntegerAttr::get(IndexType::get(getContext()),
                          APInt(/*numBits=*/64, id));
}

//===----------------------------------------------------------------------===//
// ImplicitConstraintTestOp
//===----------------------------------------------------------------------===//

ParseResult ImplicitConstraintTestOp::parse(OpAsmParser &parser,
                                            OperationState &result) {
  if (succeeded(parser.parseOptionalKeyword("implicit_constraint")))
    result.getOrAddProperties<Properties>().implicitConstraint =
        parser.getBuilder().getUnitAttr();
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  // The parser's own errors start with "custom op '<name>'"; this one reads
  // as the generic form's does.
  return verifyInherentAttrs(result.name, result.attributes, [&] {
    return mlir::emitError(parser.getEncodedSourceLoc(loc))
           << "'" << result.name.getStringRef() << "' op ";
  });
}

void ImplicitConstraintTestOp::print(OpAsmPrinter &printer) {
  if (getImplicitConstraint())
    printer << " implicit_constraint";
  printer.printOptionalAttrDict((*this)->getAttrs(),
                                /*elidedAttrs=*/{getImplicitConstraintAttrName()});
}

bool ImplicitConstraintTestOp::isConstraintMaterialized() {
  return !getImplicitConstraint();
}

// The implicit constraint is "always true": it becomes a host constraint on a
// host constant `true`, both at wherever the caller placed the builder. The
// flag is not consulted, so a second call emits a second pair.
Operation *ImplicitConstraintTestOp::materializeConstraint(OpBuilder &builder) {
  Location loc = getLoc();
  auto trueAttr = cast<TypedAttr>(builder.getBoolAttr(true));
  auto condition = vorlu::mavo::ConstantOp::create(builder, loc, trueAttr);
  vorlu::mavo::ConstraintOp::create(builder, loc, condition.getResult());
  setImplicitConstraint(false);
  return getOperation();
}
