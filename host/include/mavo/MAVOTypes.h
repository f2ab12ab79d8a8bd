//===- MAVOTypes.h - host types and attributes ------------------*- C++ -*-===//

#ifndef MAVO_MAVOTYPES_H
#define MAVO_MAVOTYPES_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributeInterfaces.h"
#include "mlir/IR/Types.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/APInt.h"
#include "llvm/Support/LogicalResult.h"

#define GET_TYPEDEF_CLASSES
#include "mavo/MAVOTypes.h.inc"

#define GET_ATTRDEF_CLASSES
#include "mavo/MAVOAttrs.h.inc"

namespace mlir {
class AsmParser;
} // namespace mlir

namespace vorlu::mavo {
/// Parses an integer literal (decimal or `0x` hex, optionally negative) for
/// an attribute of a target dialect. MLIR's integer parsing also reads the
/// keywords `true` and `false`, as 1-bit integers; they are refused here
/// with "expected integer value", as anything else that is no integer. The
/// literal comes back at least 4 bits wide, with a zero top bit unless it
/// was negated, so it can be read as signed throughout.
mlir::FailureOr<llvm::APInt> parseIntegerLiteral(mlir::AsmParser &parser);
} // namespace vorlu::mavo

#endif // MAVO_MAVOTYPES_H
