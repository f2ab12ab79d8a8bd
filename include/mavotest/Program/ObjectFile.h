//===- ObjectFile.h - a laid-out program as an ELF object -------*- C++ -*-===//

#ifndef MAVOTEST_PROGRAM_OBJECTFILE_H
#define MAVOTEST_PROGRAM_OBJECTFILE_H

#include "mavotest/Program/Target.h"

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace vorlu::mavotest::program {

struct TargetDescription;

/// A placed label: a symbol at its offset in its section.
struct ObjectSymbol {
  llvm::StringRef name;
  uint32_t offset;
  /// The linker sees it from other objects; otherwise it is local.
  bool isGlobal = false;
  /// Its section, by position in the target's sections.
  unsigned section = 0;
};

/// A relocation of `kind` against `symbol` at `offset` in a section.
struct ObjectRelocation {
  uint32_t offset;
  llvm::StringRef symbol;
  RelocationKind kind;
  unsigned section = 0;
};

/// Writes a laid-out program as an ELF relocatable object for `target`
/// through LLVM's MC layer: the text section holds `words` (one per
/// laid-out instruction, little-endian), every placed label is a symbol at
/// its offset (`symbols` in address order), and every relocation is the
/// target's own name for its kind (`relocations` in address order), so
/// that the object links correctly at any address. On failure `error` says
/// why: LLVM without the target, or any error its MC layer reports (a label
/// that is also a section's name), after which no object is written.
mlir::LogicalResult
writeObjectFile(const TargetDescription &target,
                llvm::ArrayRef<uint32_t> words,
                llvm::ArrayRef<ObjectSymbol> symbols,
                llvm::ArrayRef<ObjectRelocation> relocations,
                llvm::SmallVectorImpl<char> &object, std::string &error);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_OBJECTFILE_H
