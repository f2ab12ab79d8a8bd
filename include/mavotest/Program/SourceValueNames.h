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
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringRef.h"

#include <memory>
#include <mutex>
#include <optional>

#include <string>

namespace llvm {
class MemoryBuffer;
class SourceMgr;
} // namespace llvm

namespace vorlu::mavotest::program {

/// Names SSA values the way the input text wrote them. The parser places
/// each block argument at its name and each operation at its name, after the
/// list of its results (`%sum = mavotest...`); the name is read back from the
/// text there, from the operation's name backwards, so several operations on
/// one line each find their own results. A value has no known name when the
/// input is bytecode, or when its place (a `loc(...)` written in the text may
/// name any) does not hold its definition's syntax or is claimed by another
/// value or operation too: no name is better than another value's.
class SourceValueNames {
public:
  /// Reads names from the main buffer of `sourceMgr`, which must outlive
  /// this object. A `SourceMgr` without buffers, as for a program built in
  /// memory, names no value.
  explicit SourceValueNames(llvm::SourceMgr &sourceMgr);

  /// The value's name as written, for example "%base", or "%pair#1" for one
  /// result of a group; empty when unknown.
  std::string lookup(mlir::Value value) const;

  /// These names for operations read from a piece of the input on lines of
  /// their own: the piece's line 2 and on are the input's `shift` lines
  /// further down.
  SourceValueNames onLinesShiftedBy(unsigned shift) const {
    SourceValueNames shifted = *this;
    shifted.lineShift = shift;
    return shifted;
  }

private:
  const llvm::MemoryBuffer &input() const;
  const char *locate(mlir::Location location) const;
  /// Whether exactly one operation or block argument of the program that
  /// holds `anyOp` has `location`; counted once, on the first question.
  bool isUniquePlace(mlir::Operation *anyOp, mlir::Location location) const;

  /// Whether the text writes any location of its own (`loc(...)`): only
  /// then can two values or operations claim one place, and only then are
  /// places counted. Read once, on the first question, and shared by the
  /// copies that units make.
  bool textWritesLocations() const;

  /// Indexes the input's lines for `locate`, once for this object and the
  /// copies that units make on several threads: the source manager indexes
  /// them on its first question, which two threads must not ask at once.
  /// Nothing is indexed until a diagnostic asks for a name.
  void indexLines() const;

  llvm::SourceMgr &sourceMgr;
  bool inputIsText;
  unsigned lineShift = 0;
  mutable std::optional<llvm::DenseMap<mlir::Location, unsigned>> placeCounts;
  struct WrittenLocations {
    std::once_flag once;
    bool any = false;
  };
  std::shared_ptr<WrittenLocations> writtenLocations =
      std::make_shared<WrittenLocations>();
  std::shared_ptr<std::once_flag> linesIndexed =
      std::make_shared<std::once_flag>();
};

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_SOURCEVALUENAMES_H
