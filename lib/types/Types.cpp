//===- Types.cpp - type and attribute classes and their registration ------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVOTypes.h"
#include "mavo/SymbolParsing.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace vorlu::mavotest;

// The id of `#mavotest.cpu<id>`: a decimal or `0x` hex literal whose
// magnitude fits 64 bits, optionally negative (taken as two's complement).
static FailureOr<size_t> parseCPUId(AsmParser &parser) {
  SMLoc loc = parser.getCurrentLocation();
  FailureOr<APInt> parsed = vorlu::mavo::parseIntegerLiteral(parser);
  if (failed(parsed))
    return failure();
  const APInt &literal = *parsed;
  // The literal comes back wide enough that a negative one is the negation
  // of its magnitude, however many digits were written: the magnitude must
  // fit 64 bits, and a negative id is its 64-bit two's complement.
  APInt magnitude = literal.isNegative() ? -literal : literal;
  if (magnitude.getActiveBits() > 64) {
    parser.emitError(loc, "integer value too large");
    return failure();
  }
  return size_t(literal.sextOrTrunc(64).getZExtValue());
}

#define GET_TYPEDEF_CLASSES
#include "mavotest/MAVOTestTypes.cpp.inc"

#define GET_ATTRDEF_CLASSES
#include "mavotest/MAVOTestAttrs.cpp.inc"

Attribute MAVOTestDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  return vorlu::mavo::parseDialectAttribute(parser, type, *this,
                                    generatedAttributeParser);
}

void MAVOTestDialect::printAttribute(Attribute attr,
                              DialectAsmPrinter &printer) const {
  (void)generatedAttributePrinter(attr, printer);
}

Type MAVOTestDialect::parseType(DialectAsmParser &parser) const {
  return vorlu::mavo::parseDialectType(parser, *this, generatedTypeParser);
}

void MAVOTestDialect::printType(Type type, DialectAsmPrinter &printer) const {
  (void)generatedTypePrinter(type, printer);
}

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
