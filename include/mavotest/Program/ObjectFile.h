//===- ObjectFile.h - a laid-out program as an ELF object -------*- C++ -*-===//

#ifndef MAVOTEST_PROGRAM_OBJECTFILE_H
#define MAVOTEST_PROGRAM_OBJECTFILE_H

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>

namespace vorlu::mavotest::program {

/// A placed label: a symbol at its offset in `.text`.
struct ObjectSymbol {
  llvm::StringRef name;
  uint32_t offset;
};

/// `lui rd, %hi(symbol)` at `offset` in `.text`.
struct ObjectHighRelocation {
  uint32_t offset;
  llvm::StringRef symbol;
};

/// Writes a laid-out program as an ELF32 RISC-V relocatable object for RV32I
/// with the soft-float ABI, through LLVM's MC layer: `.text` holds `words`
/// (one per laid-out instruction, little-endian), and every placed label is
/// a symbol at its offset in `.text` (`symbols` in program order), global
/// for the entry label and local otherwise. `lui` of a label also gets the
/// `R_RISCV_HI20` relocation of its label (`relocations` in program order),
/// so that the object links correctly at any address. On failure `error`
/// says why (LLVM without its RISC-V target).
mlir::LogicalResult
writeObjectFile(llvm::ArrayRef<uint32_t> words,
                llvm::ArrayRef<ObjectSymbol> symbols,
                llvm::ArrayRef<ObjectHighRelocation> relocations,
                llvm::SmallVectorImpl<char> &object, std::string &error);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_OBJECTFILE_H
