//===- SymbolParsing.h - parsing a dialect's attributes and types -*- C++ -*-===//
//
// The parse hooks of the `mavo` and `mavotest` dialects: both dispatch on the
// mnemonic through the parsers ODS generates and then make sure the input
// after the attribute or type still reads.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_SYMBOLPARSING_H
#define MAVO_SYMBOLPARSING_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Types.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/STLFunctionalExtras.h"

namespace mlir {
class AsmParser;
class Dialect;
class DialectAsmParser;
class OptionalParseResult;
} // namespace mlir

namespace vorlu::mavo {
/// ODS's `generatedAttributeParser` of a dialect: parses the attribute its
/// mnemonic names, or gives no result and the mnemonic when none does.
using AttributeDispatch = llvm::function_ref<mlir::OptionalParseResult(
    mlir::AsmParser &, llvm::StringRef *, mlir::Type, mlir::Attribute &)>;
/// ODS's `generatedTypeParser` of a dialect, likewise.
using TypeDispatch = llvm::function_ref<mlir::OptionalParseResult(
    mlir::AsmParser &, llvm::StringRef *, mlir::Type &)>;

/// `Dialect::parseAttribute` of `dialect`: the attribute `dispatch` parses,
/// null when it fails, when its mnemonic is unknown ("unknown attribute `x`
/// in dialect `d`"), when it leaves part of its own text unread ("unexpected
/// text at the end of the attribute"), or when the text after it does not
/// lex. The lexer reports that itself; see `SymbolParsing.cpp` for why the
/// parse would otherwise go on.
mlir::Attribute parseDialectAttribute(mlir::DialectAsmParser &parser,
                                      mlir::Type type,
                                      const mlir::Dialect &dialect,
                                      AttributeDispatch dispatch);

/// `Dialect::parseType` of `dialect`, with the same checks.
mlir::Type parseDialectType(mlir::DialectAsmParser &parser,
                            const mlir::Dialect &dialect,
                            TypeDispatch dispatch);
} // namespace vorlu::mavo

#endif // MAVO_SYMBOLPARSING_H
