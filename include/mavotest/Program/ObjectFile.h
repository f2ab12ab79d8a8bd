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
#include <vector>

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

/// A section that holds data rather than instructions: its bytes, or for a
/// section of zeros (`.bss`) its size alone.
struct ObjectDataSection {
  /// Which section, by position in the target's sections.
  unsigned section;
  /// The alignment of its start, a power of two.
  uint64_t alignment = 1;
  /// The bytes it takes.
  uint64_t size = 0;
  /// Its bytes from the start; the bytes past them, up to `size`, are zero.
  llvm::ArrayRef<uint8_t> bytes;
};

/// The largest alignment of a section in an object: a huge page.
inline constexpr uint64_t kMaxObjectSectionAlignment = uint64_t(1) << 21;

/// Everything an object holds.
struct ObjectFileContents {
  /// The text section's words, one per laid-out instruction.
  llvm::ArrayRef<uint32_t> words;
  /// The symbols defined in the object, in any order.
  llvm::ArrayRef<ObjectSymbol> symbols;
  /// The relocations, in address order within each section.
  llvm::ArrayRef<ObjectRelocation> relocations;
  /// The symbols the object refers to and another object defines: global
  /// and undefined.
  llvm::ArrayRef<llvm::StringRef> undefinedSymbols;
  /// The data sections, in the target's section order; a section without
  /// an entry is not written.
  llvm::ArrayRef<ObjectDataSection> dataSections;
};

/// Writes a laid-out program as an ELF relocatable object for `target`
/// through LLVM's MC layer: the text section holds `words` (one per
/// laid-out instruction, little-endian), the data sections their bytes,
/// every placed label is a symbol at its offset in its section, every
/// undefined symbol a global one without section, and every relocation is
/// the target's own name for its kind, so that the object links correctly
/// at any address and with other objects. `.riscv.attributes` records the
/// target's architecture and stack alignment, as assemblers write them. On
/// failure `error` says why: LLVM without the target, or any error its MC
/// layer reports (a label that is also a section's name), after which no
/// object is written.
mlir::LogicalResult writeObjectFile(const TargetDescription &target,
                                    const ObjectFileContents &contents,
                                    llvm::SmallVectorImpl<char> &object,
                                    std::string &error);

/// An object of text alone: `words`, `symbols` and `relocations` in the
/// text section, nothing undefined.
mlir::LogicalResult
writeObjectFile(const TargetDescription &target,
                llvm::ArrayRef<uint32_t> words,
                llvm::ArrayRef<ObjectSymbol> symbols,
                llvm::ArrayRef<ObjectRelocation> relocations,
                llvm::SmallVectorImpl<char> &object, std::string &error);

/// The section in which objects for a target record its attributes
/// (`.riscv.attributes`): its name, ELF type and bytes.
struct AttributesSection {
  std::string name;
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};

/// The attributes section that `writeObjectFile` writes for `target`,
/// taken from an object of no contents, so that a file that is not
/// written by the MC layer (an executable) carries exactly the bytes an
/// object does. On failure `error` says why.
mlir::LogicalResult buildAttributesSection(const TargetDescription &target,
                                           AttributesSection &section,
                                           std::string &error);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_OBJECTFILE_H
