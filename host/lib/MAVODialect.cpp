//===- MAVODialect.cpp - the host test-generation dialect -----------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

using namespace mlir;
using namespace vorlu::mavo;

#include "mavo/MAVODialect.cpp.inc"

// The widest immediate whose type the dialect makes once, when it is loaded:
// every instruction operand and register content is at most this wide.
static constexpr unsigned kWidestCachedImmediateWidth = 64;

void MAVODialect::initialize() {
  registerTypes();
  registerAttributes();
  registerBytecodeInterface();
  // Slot 0 stays null: there is no 0-bit immediate.
  immediateTypes.push_back(Type());
  for (unsigned width = 1; width <= kWidestCachedImmediateWidth; ++width)
    immediateTypes.push_back(ImmediateType::get(getContext(), width));
  addOperations<
#define GET_OP_LIST
#include "mavo/MAVOOps.cpp.inc"
      >();
}

Operation *vorlu::mavo::materializeHostConstant(OpBuilder &builder,
                                                Attribute value, Type type,
                                                Location loc) {
  auto typed = dyn_cast_if_present<TypedAttr>(value);
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, typed);
}

Operation *MAVODialect::materializeConstant(OpBuilder &builder, Attribute value,
                                            Type type, Location loc) {
  return materializeHostConstant(builder, value, type, loc);
}
