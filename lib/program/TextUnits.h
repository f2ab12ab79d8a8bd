//===- TextUnits.h - a module's text cut into its top-level units -*- C++ -*-===//
//
// MLIR's text parser reads a whole buffer. A program whose module holds
// functions (or other operations with regions) can instead be read piece by
// piece, each piece in parallel with the others, when the pieces share no
// SSA values: this finds where they are, from the text alone.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_PROGRAM_TEXTUNITS_H
#define MAVOTEST_LIB_PROGRAM_TEXTUNITS_H

#include "llvm/ADT/StringRef.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace vorlu::mavotest::program::detail {

/// Whole lines of the text, from the start of a line: one or more top-level
/// operations of the module, the last of them with a region.
struct TextUnit {
  size_t begin = 0;
  size_t end = 0;
  /// The line `begin` is on, counted from 1.
  unsigned line = 1;
};

/// The units of `text` when it is exactly `module {`, then units that each
/// begin with an operation name on a line of their own, then `}`, with only
/// blanks and `//` comments around; nothing for any other shape (aliases,
/// resources, attributes on the module, values defined at the module's top,
/// fewer than two units). A unit ends at the end of a line on which a region
/// of its own closed, when the next line starts with an operation name or
/// with the module's end.
///
/// This reads no more than brackets, strings and comments, and skips
/// between units only what MLIR's lexer skips. A piece that fails to parse
/// on its own is reported as it is: the error is the input's, at its line
/// in the input.
std::optional<std::vector<TextUnit>> splitModuleText(llvm::StringRef text);

} // namespace vorlu::mavotest::program::detail

#endif // MAVOTEST_LIB_PROGRAM_TEXTUNITS_H
