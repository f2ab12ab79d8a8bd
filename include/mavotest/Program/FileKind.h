//===- FileKind.h - what a file looks like ----------------------*- C++ -*-===//
//
// Each reader of the tools takes one kind of file: MLIR text or bytecode,
// machine words as hexadecimal text, ELF files. Given another kind, a tool
// names what it got in one line instead of echoing its bytes.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_FILEKIND_H
#define MAVOTEST_PROGRAM_FILEKIND_H

#include "llvm/Support/MemoryBufferRef.h"

#include <string>

namespace vorlu::mavotest::program {

/// Whether `contents` reads as text: its first 4 KiB hold no NUL and no
/// control character other than blanks (tab, line feed, vertical tab, form
/// feed, carriage return) and escape. An empty file is text.
bool looksLikeText(llvm::MemoryBufferRef contents);

/// What `contents` look like, as a noun phrase for a message: "an ELF
/// executable (elf32-littleriscv)", "an ELF relocatable object
/// (elf64-x86-64)", "MLIR bytecode", "an ar archive", "binary data", "text".
std::string describeFileContents(llvm::MemoryBufferRef contents);

/// Whether `contents` start as an ELF file does.
bool looksLikeElf(llvm::MemoryBufferRef contents);

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_FILEKIND_H
