//===- ElfFileTest.cpp - what a file looks like, ELF files opened ---------===//

#include "mavotest/Program/ElfFile.h"
#include "mavotest/Program/FileKind.h"

#include "llvm/ObjectYAML/yaml2obj.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/YAMLTraits.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlu::mavotest::program;

namespace {

/// An ELF file of `machine` and `elfClass`, made by LLVM's yaml2obj.
std::string makeElf(llvm::StringRef elfClass, llvm::StringRef machine,
                    llvm::StringRef type = "ET_EXEC") {
  // The pieces are joined as a Twine, which only refers to its operands, so the result is turned
  // into a string within the same expression. The parser below reads from that string, which
  // therefore has to stay alive until the conversion is done.
  std::string yaml = ("--- !ELF\n"
                      "FileHeader:\n"
                      "  Class: " +
                      elfClass +
                      "\n"
                      "  Data: ELFDATA2LSB\n"
                      "  Type: " +
                      type +
                      "\n"
                      "  Machine: " +
                      machine +
                      "\n"
                      "Sections:\n"
                      "  - Name: .text\n"
                      "    Type: SHT_PROGBITS\n"
                      "    Flags: [ SHF_ALLOC, SHF_EXECINSTR ]\n"
                      "    Content: \"13000000\"\n")
                         .str();
  std::string file;
  llvm::raw_string_ostream os(file);
  llvm::yaml::Input input(yaml);
  bool converted =
      llvm::yaml::convertYAML(input, os, [](const llvm::Twine &message) {
        // Conversion errors arrive through this callback, and recording them as test failures
        // keeps the reason visible beside the failed check below.
        ADD_FAILURE() << message.str();
      });
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
  // string. After a failure the caller still gets whatever was written.
  EXPECT_TRUE(converted);
  return file;
}

// The result only points at the bytes, so the string passed in must outlive it and anything opened
// from it.
llvm::MemoryBufferRef asBuffer(const std::string &bytes) {
  return llvm::MemoryBufferRef(bytes, "file");
}

TEST(FileKindTest, NamesWhatAFileLooksLike) {
  struct Case {
    // A std::string can carry a zero byte, given an explicit length: the row with "13" passes 5,
    // or the contents would end at the zero. The short ELF row splits its literal because the E
    // would otherwise be read as a further hex digit of the escape.
    std::string contents;
    const char *description;
    bool isText;
  } cases[] = {
      {"", "text", true},
      {"module {\n\tmavotest.ecall\r\n}\n", "text", true},
      // Bytes past 0x7f are UTF-8 text.
      {"// caf\xc3\xa9\n", "text", true},
      {std::string("13\n\0\n", 5), "binary data", false},
      {"\x01\x02\x03", "binary data", false},
      {"ML\xefR\x06", "MLIR bytecode", false},
      // An archive's magic is text; what it is comes from the magic.
      {"!<arch>\nrest", "an ar archive", true},
      {makeElf("ELFCLASS32", "EM_RISCV"),
       "an ELF executable (elf32-littleriscv)", false},
      {makeElf("ELFCLASS64", "EM_RISCV", "ET_REL"),
       "an ELF relocatable object (elf64-littleriscv)", false},
      {makeElf("ELFCLASS32", "EM_386", "ET_DYN"),
       "an ELF shared object (elf32-i386)", false},
      // Too short for LLVM to read: the type and format are not named.
      {"\x7f"
       "ELF\x01\x01",
       "an ELF file", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(describeFileContents(asBuffer(c.contents)), c.description)
        << c.description;
    // Asked separately from the description because the two can differ: the archive row is
    // described by its magic and still counts as text.
    EXPECT_EQ(looksLikeText(asBuffer(c.contents)), c.isText) << c.description;
  }
}

TEST(ElfFileTest, OpensRiscv32AndSaysWhatElseAFileIs) {
  std::string riscv = makeElf("ELFCLASS32", "EM_RISCV");
  // The opened object reads from the bytes of `riscv`, which stays in scope for the whole test and
  // is also cut short for the damaged case below.
  llvm::Expected<llvm::object::ELF32LEObjectFile> opened =
      openRiscv32Elf(asBuffer(riscv));
  ASSERT_TRUE(bool(opened)) << llvm::toString(opened.takeError());
  EXPECT_EQ(opened->getELFFile().getHeader().e_machine, llvm::ELF::EM_RISCV);

  // Each row fails for its own reason: the 64-bit file has the right machine but the wrong class,
  // and the ARM file the right class but the wrong machine. The 40-byte prefix keeps the ELF magic
  // but is shorter than the 52-byte header.
  struct Case {
    std::string contents;
    const char *message;
  } cases[] = {
      {makeElf("ELFCLASS64", "EM_RISCV"),
       "is an ELF executable (elf64-littleriscv), not a 32-bit one "
       "(ELFCLASS32)"},
      {makeElf("ELFCLASS32", "EM_ARM"),
       "is an ELF executable (elf32-littlearm), not one for RISC-V"},
      {riscv.substr(0, 40), "is a damaged ELF file: invalid buffer: the size "
                            "(40) is smaller than an ELF header (52)"},
      {"13\n", "is text, not an ELF file"},
      {"ML\xefR\x06", "is MLIR bytecode, not an ELF file"},
  };
  for (const Case &c : cases) {
    llvm::Expected<llvm::object::ELF32LEObjectFile> refused =
        openRiscv32Elf(asBuffer(c.contents));
    // Stops on an unexpected success, before the error is taken. Converting the error to a string
    // also consumes it, which LLVM requires of an error before it is destroyed.
    ASSERT_FALSE(bool(refused)) << c.message;
    EXPECT_EQ(llvm::toString(refused.takeError()), c.message);
  }
}

} // namespace
