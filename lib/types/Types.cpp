//===- Types.cpp - type and attribute classes and their registration ------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace vorlu::mavotest;

// The id of `#mavotest.cpu<id>`: a decimal or `0x` hex literal, optionally
// negative (taken as two's complement), that fits 64 bits.
static FailureOr<size_t> parseCPUId(AsmParser &parser) {
  SMLoc loc = parser.getCurrentLocation();
  if (succeeded(parser.parseOptionalKeyword("true")) ||
      succeeded(parser.parseOptionalKeyword("false"))) {
    parser.emitError(loc, "expected integer value");
    return failure();
  }
  size_t id = 0;
  if (parser.parseInteger(id))
    return failure();
  return id;
}

#define GET_TYPEDEF_CLASSES
#include "mavotest/MAVOTestTypes.cpp.inc"

#define GET_ATTRDEF_CLASSES
#include "mavotest/MAVOTestAttrs.cpp.inc"

void MAVOTestDialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "mavotest/MAVOTestTypes.cpp.inc"
      >();
}

void MAVOTestDialect::registerAttributes() {
  addAttributes<
#define GET_ATTRDEF_LIST
#include "mavotest/MAVOTestAttrs.cpp.inc"
      >();
}
