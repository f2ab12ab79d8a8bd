//===- MAVOTypes.cpp - host types and attributes --------------------------===//

#include "mavo/MAVOTypes.h"
#include "mavo/MAVODialect.h"
#include "mavo/SymbolParsing.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/DialectImplementation.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/ADT/TypeSwitch.h"

using namespace mlir;
using namespace vorlu::mavo;

#define GET_TYPEDEF_CLASSES
#include "mavo/MAVOTypes.cpp.inc"

#define GET_ATTRDEF_CLASSES
#include "mavo/MAVOAttrs.cpp.inc"

Attribute MAVODialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  return parseDialectAttribute(parser, type, *this,
                                    generatedAttributeParser);
}

void MAVODialect::printAttribute(Attribute attr,
                              DialectAsmPrinter &printer) const {
  (void)generatedAttributePrinter(attr, printer);
}

Type MAVODialect::parseType(DialectAsmParser &parser) const {
  return parseDialectType(parser, *this, generatedTypeParser);
}

void MAVODialect::printType(Type type, DialectAsmPrinter &printer) const {
  (void)generatedTypePrinter(type, printer);
}

void MAVODialect::registerTypes() {
  addTypes<
#define GET_TYPEDEF_LIST
#include "mavo/MAVOTypes.cpp.inc"
      >();
}

void MAVODialect::registerAttributes() {
  addAttributes<
#define GET_ATTRDEF_LIST
#include "mavo/MAVOAttrs.cpp.inc"
      >();
}

// Widths are bounded so that a few bytes of text cannot make an immediate
// costly: `#mavo.imm<W, -1>` holds W one-bits, which take W/8 bytes and are
// printed in decimal, whose conversion grows with the square of W (at 2^20
// bits it takes minutes). 4096 bits is far beyond any instruction operand or
// register content and prints in microseconds.
static constexpr unsigned kMaxImmediateWidth = 4096;

static LogicalResult verifyWidth(function_ref<InFlightDiagnostic()> emitError,
                                 StringRef what, unsigned width) {
  if (width < 1 || width > kMaxImmediateWidth)
    return emitError() << what << " must be between 1 and "
                       << kMaxImmediateWidth << " bits, but got " << width;
  return success();
}

LogicalResult
ImmediateType::verify(function_ref<InFlightDiagnostic()> emitError,
                      unsigned width) {
  return verifyWidth(emitError, "immediate width", width);
}

LogicalResult MemoryType::verify(function_ref<InFlightDiagnostic()> emitError,
                                 unsigned addressWidth) {
  return verifyWidth(emitError, "address width", addressWidth);
}

Type ImmediateAttr::getType() const {
  unsigned width = getValue().getBitWidth();
  if (Type type = cast<MAVODialect>(getDialect()).lookupImmediateType(width))
    return type;
  return ImmediateType::get(getContext(), width);
}

Type LabelAttr::getType() const { return LabelType::get(getContext()); }

FailureOr<APInt> vorlu::mavo::parseIntegerLiteral(AsmParser &parser) {
  SMLoc loc = parser.getCurrentLocation();
  APInt literal;
  OptionalParseResult parsed = parser.parseOptionalInteger(literal);
  // Every numeric literal comes back at least 4 bits wide; `true` and
  // `false` come back 1 bit wide.
  if (!parsed.has_value() ||
      (succeeded(*parsed) && literal.getBitWidth() == 1)) {
    parser.emitError(loc, "expected integer value");
    return failure();
  }
  if (failed(*parsed))
    return failure();
  return literal;
}

// `<` width `,` value `>`; the value may be negative (two's complement) or hex.
Attribute ImmediateAttr::parse(AsmParser &parser, Type) {
  unsigned width = 0;
  if (parser.parseLess())
    return {};
  SMLoc widthLoc = parser.getCurrentLocation();
  if (parser.parseInteger(width))
    return {};
  if (failed(verifyWidth([&] { return parser.emitError(widthLoc); },
                         "immediate width", width)))
    return {};
  if (parser.parseComma())
    return {};

  SMLoc valueLoc = parser.getCurrentLocation();
  FailureOr<APInt> parsed = parseIntegerLiteral(parser);
  if (failed(parsed))
    return {};
  const APInt &literal = *parsed;
  // The literal comes back with a zero top bit unless it was negated, so it
  // can be read as signed throughout.
  bool fitsUnsigned = !literal.isNegative() && literal.getActiveBits() <= width;
  bool fitsSigned = literal.getSignificantBits() <= width;
  if (!fitsUnsigned && !fitsSigned) {
    parser.emitError(valueLoc)
        << "immediate value " << llvm::toString(literal, 10, /*Signed=*/true)
        << " does not fit in " << width << " bits";
    return {};
  }
  if (parser.parseGreater())
    return {};
  return ImmediateAttr::get(parser.getContext(), literal.sextOrTrunc(width));
}

void ImmediateAttr::print(AsmPrinter &printer) const {
  const APInt &value = getValue();
  printer << "<" << value.getBitWidth() << ", ";
  value.print(printer.getStream(), /*isSigned=*/false);
  printer << ">";
}

// Letters, digits, `_`, `.` and `$`, not starting with a digit: a name that
// GNU as and llvm-mc read as one symbol, so that no label name can end an
// operand list early, start another statement or vanish.
bool LabelAttr::isValidName(StringRef name) {
  if (name.empty() || llvm::isDigit(name.front()))
    return false;
  return llvm::all_of(name, [](char c) {
    return llvm::isAlnum(c) || c == '_' || c == '.' || c == '$';
  });
}

LogicalResult LabelAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                                StringRef name) {
  if (isValidName(name))
    return success();
  InFlightDiagnostic diagnostic = emitError() << "label name \"";
  std::string escaped;
  llvm::raw_string_ostream os(escaped);
  llvm::printEscapedString(name, os);
  return diagnostic << escaped
                    << "\" is not a symbol name: expected letters, digits, "
                       "'_', '.' and '$', not starting with a digit";
}
