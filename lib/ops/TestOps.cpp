//===- TestOps.cpp - folding and implicit-constraint test operations ------===//
//
// The parts of the test operations that ODS leaves to us: the folders and the
// materialisation of an implicit constraint. Parsing, printing, verification
// and the properties functions are generated.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestOps.h"

#include "mavo/MAVOOps.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinAttributes.h"

using namespace mlir;
using namespace vorlu::mavotest;

//===----------------------------------------------------------------------===//
// ConstantTestOp
//===----------------------------------------------------------------------===//

// Whatever `value` holds is the constant, even when its kind or type has
// nothing to do with the result type. Read the storage directly: the
// generated accessor casts, which must not see an unset value.
OpFoldResult ConstantTestOp::fold(FoldAdaptor) { return getProperties().value; }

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
