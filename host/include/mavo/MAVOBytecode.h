//===- MAVOBytecode.h - versions of dialect bytecode encodings --*- C++ -*-===//
//
// Dialects that write their attributes and types into MLIR bytecode in an
// encoding of their own give it a version, written once per file. The host
// library offers the version's reading and writing to every such dialect.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_MAVOBYTECODE_H
#define MAVO_MAVOBYTECODE_H

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <memory>

namespace vorlu::mavo {

/// The version of a dialect's encoding in the file being read.
struct BytecodeEncodingVersion : mlir::DialectVersion {
  explicit BytecodeEncodingVersion(uint64_t version) : version(version) {}
  uint64_t version;
};

/// Writes `version`, the newest the dialect's reader knows.
void writeBytecodeEncodingVersion(mlir::DialectBytecodeWriter &writer,
                                  uint64_t version);

/// Reads a version from 1 to `newest`; any other is refused with
/// "<dialect> bytecode version <N> is not one this reader knows (1 to
/// <newest>)".
std::unique_ptr<mlir::DialectVersion>
readBytecodeEncodingVersion(mlir::DialectBytecodeReader &reader,
                            llvm::StringRef dialect, uint64_t newest);

/// The version of `dialect`'s encoding in the file being read: 0 for a file
/// written before the encoding had versions.
uint64_t getBytecodeEncodingVersion(const mlir::DialectBytecodeReader &reader,
                                    llvm::StringRef dialect);

} // namespace vorlu::mavo

#endif // MAVO_MAVOBYTECODE_H
