//===- ElfFile.h - RISC-V ELF32 files opened for reading --------*- C++ -*-===//
//
// Opens a file as a little-endian RISC-V ELF32 file through LLVM's Object
// library, or says in one line what the file is instead: a reader that
// needs a RISC-V ELF32 executable or object starts here.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_ELFFILE_H
#define MAVOTEST_PROGRAM_ELFFILE_H

#include "llvm/Object/ELFObjectFile.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/MemoryBufferRef.h"

namespace vorlu::mavotest::program {

/// `contents` as a RISC-V ELF32 little-endian file, its headers and section
/// table checked. Otherwise an error whose message says what the file is,
/// written to follow the file's name: "is an ELF executable
/// (elf64-littleriscv), not a 32-bit one", "is an ELF relocatable object
/// (elf32-i386), not one for RISC-V", "is a damaged ELF file: ...", "is
/// text, not an ELF file".
llvm::Expected<llvm::object::ELF32LEObjectFile>
openRiscv32Elf(llvm::MemoryBufferRef contents);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_ELFFILE_H
