//===- ObjectFile.h - a laid-out program as an ELF object -------*- C++ -*-===//

#ifndef MAVOTEST_PROGRAM_OBJECTFILE_H
#define MAVOTEST_PROGRAM_OBJECTFILE_H

#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <string>

namespace vorlu::mavotest::program {

class ProgramLayout;

/// Writes a laid-out program as an ELF32 RISC-V relocatable object for RV32I
/// with the soft-float ABI, through LLVM's MC layer: `.text` holds `words`
/// (one per laid-out instruction, little-endian), and every placed label is
/// a symbol at its offset in `.text`, global for the entry label and local
/// otherwise. `lui` of a label also gets the `R_RISCV_HI20` relocation of
/// its label, so that the object links correctly at any address. On failure
/// `error` says why (LLVM without its RISC-V target).
mlir::LogicalResult writeObjectFile(const ProgramLayout &layout,
                                    llvm::ArrayRef<uint32_t> words,
                                    llvm::SmallVectorImpl<char> &object,
                                    std::string &error);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_OBJECTFILE_H
