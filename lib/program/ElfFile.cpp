//===- ElfFile.cpp - RISC-V ELF32 files opened for reading ----------------===//

#include "mavotest/Program/ElfFile.h"

#include "mavotest/Program/FileKind.h"

#include "llvm/BinaryFormat/ELF.h"

using namespace llvm;
using namespace vorlu::mavotest::program;

/// An error that completes "'<file>' ...".
static Error fileIs(const Twine &what) {
  return createStringError(inconvertibleErrorCode(), "is " + what);
}

Expected<object::ELF32LEObjectFile>
vorlu::mavotest::program::openRiscv32Elf(MemoryBufferRef contents) {
  if (!looksLikeElf(contents))
    return fileIs(describeFileContents(contents) + ", not an ELF file");
  StringRef bytes = contents.getBuffer();
  // The identification bytes come before any header LLVM reads, so that a
  // file of the wrong class or byte order is named as such even when it is
  // also too short for the header of the class asked for.
  if (bytes.size() > ELF::EI_DATA) {
    if (bytes[ELF::EI_CLASS] != ELF::ELFCLASS32)
      return fileIs(describeFileContents(contents) +
                    ", not a 32-bit one (ELFCLASS32)");
    if (bytes[ELF::EI_DATA] != ELF::ELFDATA2LSB)
      return fileIs(describeFileContents(contents) +
                    ", not a little-endian one");
  }
  Expected<object::ELF32LEObjectFile> file =
      object::ELF32LEObjectFile::create(contents);
  if (!file)
    return fileIs("a damaged ELF file: " + toString(file.takeError()));
  if (file->getELFFile().getHeader().e_machine != ELF::EM_RISCV)
    return fileIs(describeFileContents(contents) + ", not one for RISC-V");
  // The section table is read here, so that every later reader may take it
  // as whole.
  if (Expected<object::ELF32LE::ShdrRange> sections =
          file->getELFFile().sections();
      !sections)
    return fileIs("a damaged ELF file: " + toString(sections.takeError()));
  return file;
}
