//===- Target.h - the machine and the sections a program is laid out for -===//
//
// Everything the program library knows about the machine beyond the
// instructions themselves: its triple, address width and ABI, what `la`
// expands into, the relocations an object asks a linker for, and the
// sections a program is laid out in. The layout, the standard assembly
// header and the object writer read this one description, so that none of
// them writes the target into its own code.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_TARGET_H
#define MAVOTEST_PROGRAM_TARGET_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>

namespace vorlu::mavotest::program {

/// What a section holds, which decides its flags in an object and its
/// directive in standard assembly.
enum class SectionKind {
  /// Instructions: allocated and executable.
  Text,
  /// Data with initial contents: allocated and writable.
  Data,
  /// Data that starts as zeros, which a file holds only the size of:
  /// allocated and writable.
  ZeroData,
};

/// One section of the programs of a target.
struct SectionDescription {
  /// Its name in objects and the directive that starts it in standard
  /// assembly.
  llvm::StringLiteral name;
  SectionKind kind;
  /// The alignment of its start, as a power of two.
  unsigned alignmentLog2;
};

/// The relocations a laid-out program asks a linker for, each named by
/// the target (`TargetDescription::getRelocationName`).
enum class RelocationKind {
  /// The upper 20 bits of a symbol's absolute address (`lui`, `%hi`).
  AbsoluteHigh20,
};

/// A machine that programs are laid out and written for.
struct TargetDescription {
  /// LLVM's triple, the processor and its features for the MC layer, and
  /// the ABI named in objects.
  llvm::StringLiteral triple;
  llvm::StringLiteral cpu;
  llvm::StringLiteral features;
  llvm::StringLiteral abi;
  /// The width of an address and of a register, in bits.
  unsigned xlen;
  /// The directives that open a standard assembly file, before its first
  /// section: what keeps assemblers from choosing other words than ours.
  llvm::StringLiteral assemblyPrologue;
  /// The operations `la` expands into: `la rd, label` is the pc-relative
  /// high part and the low part (`auipc`, `addi`), `la rd, number` the
  /// absolute high part and the low part (`lui`, `addi`).
  llvm::StringLiteral loadAddressPcRelativeHigh;
  llvm::StringLiteral loadAddressAbsoluteHigh;
  llvm::StringLiteral loadAddressLow;
  /// The sections a program is laid out in, in address order; the first
  /// holds the instructions, one of each kind follows.
  llvm::ArrayRef<SectionDescription> sections;

  /// The first address past the address space.
  uint64_t getAddressLimit() const { return uint64_t(1) << xlen; }
  /// The section the instructions go into.
  const SectionDescription &getTextSection() const { return sections.front(); }
  /// The position in `sections` of the section of `kind`.
  unsigned getSection(SectionKind kind) const;
  /// Whether `address` can start `section`: an address of the target that
  /// is a multiple of the section's alignment.
  bool isValidSectionAddress(const SectionDescription &section,
                             uint64_t address) const {
    return address % (uint64_t(1) << section.alignmentLog2) == 0 &&
           address < getAddressLimit();
  }
  /// The name objects give a relocation of `kind`.
  llvm::StringRef getRelocationName(RelocationKind kind) const;
};

/// RV32I with the soft-float ABI, without compressed instructions or linker
/// relaxation, its instructions in `.text`, its data in `.data` and `.bss`.
const TargetDescription &getRV32ITarget();

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_TARGET_H
