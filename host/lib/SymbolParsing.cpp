//===- SymbolParsing.cpp - parsing a dialect's attributes and types -------===//

#include "mavo/SymbolParsing.h"

#include "mlir/IR/Dialect.h"
#include "mlir/IR/DialectImplementation.h"

using namespace mlir;
using namespace vorlu::mavo;

// MLIR's parser lets a dialect parse `#mavo.imm<3, 1>` on the lexer of the
// whole input, after it has already read the token that follows the
// attribute, and afterwards moves the lexer back to where that token starts.
// When the following text does not lex (a stray `@`, a string that never
// ends), the lexer reports it and hands out an error token whose place is
// past the offending character: moving back there skips it, and the parse
// goes on as if the text were fine, an input accepted with its errors
// printed. The dialect's own last token is lexed from the same text, so the
// dialect sees the same error token, and refuses the attribute or type:
// that ends the parse with the lexer's error.
//
// A token that lexes starts where the blanks, line breaks, NUL bytes and `//`
// comments after the previous one end (what MLIR's lexer skips); an error
// token may start later.
static const char *skipLexerSpace(const char *at, const char *end) {
  while (at != end) {
    char c = *at;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0') {
      ++at;
    } else if (c == '/' && end - at >= 2 && at[1] == '/') {
      // A comment ends at a line feed or a carriage return.
      while (at != end && *at != '\n' && *at != '\r')
        ++at;
    } else {
      break;
    }
  }
  return at;
}

static LogicalResult checkSymbolEnd(DialectAsmParser &parser,
                                    StringRef what) {
  const char *symbolEnd = parser.getFullSymbolSpec().end();
  SMLoc next = parser.getCurrentLocation();
  const char *nextToken = next.getPointer();
  // `#mavotest.zero<1>`: the attribute is `zero`, and MLIR's parser would
  // drop the rest of its text unread.
  if (nextToken < symbolEnd)
    return parser.emitError(next)
           << "unexpected text at the end of the " << what;
  if (skipLexerSpace(symbolEnd, nextToken) != nextToken)
    return failure();
  return success();
}

Attribute vorlu::mavo::parseDialectAttribute(DialectAsmParser &parser,
                                             Type type, const Dialect &dialect,
                                             AttributeDispatch dispatch) {
  SMLoc loc = parser.getCurrentLocation();
  StringRef mnemonic;
  Attribute attribute;
  OptionalParseResult parsed = dispatch(parser, &mnemonic, type, attribute);
  if (!parsed.has_value()) {
    parser.emitError(loc) << "unknown attribute `" << mnemonic
                          << "` in dialect `" << dialect.getNamespace() << "`";
    return {};
  }
  if (failed(*parsed) || failed(checkSymbolEnd(parser, "attribute")))
    return {};
  return attribute;
}

Type vorlu::mavo::parseDialectType(DialectAsmParser &parser,
                                   const Dialect &dialect,
                                   TypeDispatch dispatch) {
  SMLoc loc = parser.getCurrentLocation();
  StringRef mnemonic;
  Type type;
  OptionalParseResult parsed = dispatch(parser, &mnemonic, type);
  if (!parsed.has_value()) {
    // MLIR's own wording for a dialect's unknown type, double space and all.
    parser.emitError(loc) << "unknown  type `" << mnemonic << "` in dialect `"
                          << dialect.getNamespace() << "`";
    return {};
  }
  if (failed(*parsed) || failed(checkSymbolEnd(parser, "type")))
    return {};
  return type;
}
