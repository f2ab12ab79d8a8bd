//===- Types.cpp - type and attribute classes and their registration ------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace vorlu::mavotest;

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
