//===- MAVOTestDialect.cpp - dialect object and registration --------------===//

#include "mavotest/MAVOTestDialect.h"
#include "OperationRegistration.h"
#include "ops/DecoderTable.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"

using namespace mlir;
using namespace vorlu::mavotest;

#include "mavotest/MAVOTestDialect.cpp.inc"

// The constructor has loaded the host dialect by the time this runs.
void MAVOTestDialect::initialize() {
  registerTypes();
  registerAttributes();
  registerBytecodeInterface();
  detail::registerOperations<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
      >(*this);
  decoderTable = std::make_unique<detail::DecoderTable>(*this);
}

// A folded value re-enters the IR as a host constant when it is a typed
// attribute of exactly the requested type; the attribute may come from any
// dialect (hart ids fold to builtin index attributes).
Operation *MAVOTestDialect::materializeConstant(OpBuilder &builder,
                                                Attribute value, Type type,
                                                Location loc) {
  return vorlu::mavo::materializeHostConstant(builder, value, type, loc);
}
