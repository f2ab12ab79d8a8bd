//===- ExecutableFile.h - a laid-out program as an ELF executable -*- C++ -*-===//
//
// A statically linked ELF executable of a program: its sections at their
// addresses, one loadable segment per kind of access, its entry and its
// labels as symbols. The kernel's loader, qemu-user and the project's own
// runner load it as it is; no linker or other tool is involved. The file is
// written by LLVM's ObjectYAML ELF writer from a description built in
// memory, so that headers, string tables and the symbol table are laid out
// by LLVM, not packed here.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_EXECUTABLEFILE_H
#define MAVOTEST_PROGRAM_EXECUTABLEFILE_H

#include "mavotest/Program/Target.h"

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorlu::mavotest::program {

/// Where an executable's text starts when neither the command line nor the
/// program says: what GNU ld uses for riscv32 ELF. Address 0 would do for
/// every other output, but the kernel and qemu-user refuse to map the first
/// pages of the address space (`vm.mmap_min_addr`), so an executable there
/// does not start.
inline constexpr uint64_t kDefaultExecutableTextAddress = 0x10000;

/// The size of a page as the kernel and qemu-user map an executable's
/// segments: a segment's file offset and address agree modulo it.
inline constexpr uint64_t kExecutablePageSize = 0x1000;

/// One section of an executable.
struct ExecutableSection {
  llvm::StringRef name;
  /// Text is loaded readable and executable, data and zero data readable
  /// and writable; zero data takes no room in the file.
  SectionKind kind;
  uint64_t address;
  uint64_t size;
  /// A power of two; 0 and 1 both mean none.
  uint64_t alignment;
  /// The initial bytes from the start (none for zero data); bytes past
  /// them up to `size` are zero.
  llvm::ArrayRef<uint8_t> bytes;
};

/// A symbol of an executable: a label of the program.
struct ExecutableSymbol {
  llvm::StringRef name;
  uint64_t address;
  /// Its section, by position in `ExecutableImage::sections`.
  unsigned section;
  /// Seen by other files (binding global); otherwise local.
  bool isGlobal;
};

/// What an executable holds.
struct ExecutableImage {
  /// The address of the first instruction to run.
  uint64_t entry;
  /// In any order; none may overlap another.
  std::vector<ExecutableSection> sections;
  /// In any order; the file lists the local ones first, as ELF requires.
  std::vector<ExecutableSymbol> symbols;
};

/// Writes `image` as a statically linked ELF executable for `target` into
/// `out`: the ELF header (class and machine of the target, header flags of
/// its ABI, the entry), one `PT_LOAD` segment per run of sections that are
/// accessed alike (text; data followed by zero data), each section at a
/// file offset that agrees with its address modulo a page, `.symtab` and
/// `.strtab`. Sections that share a page share a segment, with the access
/// of both, since pages are mapped whole. Empty sections are written but
/// loaded by no segment. The target's attributes section, the bytes its
/// objects carry (`buildAttributesSection`), is written unloaded, with a
/// `PT_RISCV_ATTRIBUTES` header of its own before the loaded segments, as
/// GNU ld links it. On failure writes nothing and says why in `error`
/// (overlapping sections, a symbol outside the sections, what LLVM's writer
/// reports).
mlir::LogicalResult writeExecutableFile(const TargetDescription &target,
                                        const ExecutableImage &image,
                                        llvm::SmallVectorImpl<char> &out,
                                        std::string &error);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_EXECUTABLEFILE_H
