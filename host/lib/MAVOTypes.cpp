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

// A label's name is written into standard assembly and into objects as a
// symbol, so it must be a name that GNU as and llvm-mc both read as that
// symbol and that no section of their objects or ours already has. Letters,
// digits, `_`, `.` and `$`, not starting with a digit: no label name can end
// an operand list early, start another statement or vanish. Beyond the
// characters: `.` alone is the location counter; llvm-mc reads `.` and a
// digit as the start of a number (`.1`), and reads a leading `$` as part of
// the name only before a letter or `_` (not in `$`, `$.`, `$$x`, `$1x`); and
// the assemblers define their sections' names as symbols of their own
// (`.text`, `.data`, `.bss` in GNU as; `.text`, `.symtab`, `.strtab`,
// `.rela.text` in llvm-mc and our objects), so a label of such a name is
// refused or becomes another symbol.
static const char *const kSectionNames[] = {
    ".text",   ".data",    ".bss",       ".rela.text", ".riscv.attributes",
    ".symtab", ".strtab",  ".shstrtab",
};

static StringRef getNameProblem(StringRef name) {
  if (name.empty() || llvm::isDigit(name.front()) ||
      !llvm::all_of(name, [](char c) {
        return llvm::isAlnum(c) || c == '_' || c == '.' || c == '$';
      }))
    return "is not a symbol name: expected letters, digits, '_', '.' and "
           "'$', not starting with a digit";
  if (name == ".")
    return "is the location counter, not a symbol name";
  if (name.front() == '$' &&
      (name.size() == 1 || !(llvm::isAlpha(name[1]) || name[1] == '_')))
    return "is not a symbol name: llvm-mc reads '$' as part of a name only "
           "before a letter or '_'";
  if (name.size() > 1 && name[0] == '.' && llvm::isDigit(name[1]))
    return "is not a symbol name: '.' and a digit start a number";
  if (llvm::is_contained(kSectionNames, name))
    return "is the name of a section";
  return {};
}

bool LabelAttr::isValidName(StringRef name) {
  return getNameProblem(name).empty();
}

LogicalResult LabelAttr::verify(function_ref<InFlightDiagnostic()> emitError,
                                StringRef name) {
  StringRef problem = getNameProblem(name);
  if (problem.empty())
    return success();
  std::string escaped;
  llvm::raw_string_ostream os(escaped);
  llvm::printEscapedString(name, os);
  return emitError() << "label name \"" << escaped << "\" " << problem;
}
