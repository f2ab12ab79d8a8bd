//===- MAVODialect.cpp - the host test-generation dialect -----------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

using namespace mlir;
using namespace vorlu::mavo;

#include "mavo/MAVODialect.cpp.inc"

void MAVODialect::initialize() {
  registerTypes();
  registerAttributes();
  addOperations<
#define GET_OP_LIST
#include "mavo/MAVOOps.cpp.inc"
      >();
}

Operation *MAVODialect::materializeConstant(OpBuilder &builder, Attribute value,
                                            Type type, Location loc) {
  auto typed = dyn_cast_if_present<TypedAttr>(value);
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, typed);
}
