//===- FileKind.cpp - what a file looks like ------------------------------===//

#include "mavotest/Program/FileKind.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "llvm/BinaryFormat/Magic.h"
#include "llvm/Object/ObjectFile.h"
#include "llvm/Support/Error.h"

using namespace vorlu::mavotest::program;

/// How much of a file is looked at to tell text from binary data.
static constexpr size_t kTextProbeSize = 4096;

// Only the first `kTextProbeSize` bytes decide, so a zero byte at offset 5000 goes unnoticed. An
// empty buffer counts as text, because `all_of` holds for an empty range.
bool vorlu::mavotest::program::looksLikeText(llvm::MemoryBufferRef contents) {
  llvm::StringRef probe = contents.getBuffer().take_front(kTextProbeSize);
  return llvm::all_of(probe, [](char c) {
    // Where `char` is signed, a UTF-8 byte such as 0xc3 would be negative and fail the test below;
    // as unsigned it is 195 and passes.
    auto byte = static_cast<unsigned char>(c);
    // Besides printable bytes, this admits tab to carriage return (0x09 to 0x0d) and escape, which
    // starts terminal colour sequences. Any other control byte below 0x20, zero included, makes
    // the file binary.
    return byte >= 0x20 || (byte >= '\t' && byte <= '\r') || byte == 0x1b;
  });
}

bool vorlu::mavotest::program::looksLikeElf(llvm::MemoryBufferRef contents) {
  // The literal is split because `E` is a hex digit and would otherwise be read as part of the
  // `\x7f` escape.
  return contents.getBuffer().starts_with("\x7f"
                                          "ELF");
}

/// The kind of an ELF file by its type, as LLVM's magic tells it.
static llvm::StringRef describeElfType(llvm::file_magic magic) {
  switch (magic) {
  case llvm::file_magic::elf_relocatable:
    return "an ELF relocatable object";
  case llvm::file_magic::elf_executable:
    return "an ELF executable";
  case llvm::file_magic::elf_shared_object:
    return "an ELF shared object";
  case llvm::file_magic::elf_core:
    return "an ELF core dump";
  // Also reached by a file cut off soon after its first four bytes, which `looksLikeElf` accepts
  // but `identify_magic` cannot classify.
  default:
    return "an ELF file";
  }
}

std::string
vorlu::mavotest::program::describeFileContents(llvm::MemoryBufferRef contents) {
  // Asked first because `file_magic` has no kind for MLIR bytecode, which would otherwise fall
  // through to the text probe at the end.
  if (mlir::isBytecode(contents))
    return "MLIR bytecode";
  llvm::file_magic magic = llvm::identify_magic(contents.getBuffer());
  if (looksLikeElf(contents)) {
    std::string description = describeElfType(magic).str();
    // The format's name as objdump gives it, when the headers can be read.
    llvm::Expected<std::unique_ptr<llvm::object::ObjectFile>> object =
        llvm::object::ObjectFile::createELFObjectFile(contents,
                                                      /*InitContent=*/false);
    // Unreadable headers are no failure here: the description just stays without its parenthesis.
    // The error must still be consumed, as an `llvm::Error` dropped unhandled aborts in builds
    // that check for it.
    if (object)
      description += " (" + (*object)->getFileFormatName().str() + ")";
    else
      llvm::consumeError(object.takeError());
    return description;
  }
  switch (magic) {
  case llvm::file_magic::archive:
    return "an ar archive";
  case llvm::file_magic::bitcode:
    return "LLVM bitcode";
  case llvm::file_magic::macho_object:
  case llvm::file_magic::macho_executable:
  case llvm::file_magic::macho_dynamically_linked_shared_lib:
  case llvm::file_magic::macho_bundle:
  case llvm::file_magic::macho_universal_binary:
    return "a Mach-O file";
  case llvm::file_magic::coff_object:
  case llvm::file_magic::pecoff_executable:
    return "a COFF or PE file";
  case llvm::file_magic::wasm_object:
    return "a WebAssembly file";
  default:
    break;
  }
  // The last resort, for contents without a known signature; an empty file ends up here as "text".
  return looksLikeText(contents) ? "text" : "binary data";
}
