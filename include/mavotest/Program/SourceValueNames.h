//===- SourceValueNames.h - names of values as the input wrote them -*- C++
//-*-===//
//
// Diagnostics about a program name an operand as its author wrote it
// ("%base"), not only by position. The names are read back from the input
// text on demand, so they cost nothing until a diagnostic asks.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_SOURCEVALUENAMES_H
#define MAVOTEST_PROGRAM_SOURCEVALUENAMES_H

#include "mlir/IR/Location.h"
#include "mlir/IR/Value.h"
#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class MemoryBuffer;
class SourceMgr;
} // namespace llvm

namespace vorlu::mavotest::program {

/// Names SSA values the way the input text wrote them. The parser places
/// each block argument at its name and each operation at its name, after the
/// list of its results (`%sum = mavotest...`); the name is read back from the
/// text there. Values without such a place (bytecode input, locations
/// written in the text, result lists spread over several lines) have no
/// known name.
class SourceValueNames {
public:
  /// Reads names from the main buffer of `sourceMgr`, which must outlive
  /// this object.
  explicit SourceValueNames(llvm::SourceMgr &sourceMgr);

  /// The value's name as written, for example "%base", or "%pair#1" for one
  /// result of a group; empty when unknown.
  std::string lookup(mlir::Value value) const;

private:
  const llvm::MemoryBuffer &input() const;
  const char *locate(mlir::Location location) const;

  llvm::SourceMgr &sourceMgr;
  bool inputIsText;
};

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_SOURCEVALUENAMES_H
