//===- MAVOTestDialect.cpp - dialect object and registration --------------===//

#include "mavotest/MAVOTestDialect.h"
#include "MachineInstructionModel.h"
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
  detail::attachMachineInstructionModels<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
      >(*getContext());
  // The decoder's match table is made once per process; the context's part
  // is made on its first decode.
  decoderTable = std::make_unique<detail::DecoderTable>(getContext());
}

// A folded value re-enters the IR as a host constant when it is a typed
// attribute of exactly the requested type; the attribute may come from any
// dialect (hart ids fold to builtin index attributes).
Operation *MAVOTestDialect::materializeConstant(OpBuilder &builder,
                                                Attribute value, Type type,
                                                Location loc) {
  return vorlu::mavo::materializeHostConstant(builder, value, type, loc);
}
