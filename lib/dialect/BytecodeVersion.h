//===- BytecodeVersion.h - the dialect's bytecode encoding version -*- C++ -*-===//

#ifndef MAVOTEST_LIB_DIALECT_BYTECODEVERSION_H
#define MAVOTEST_LIB_DIALECT_BYTECODEVERSION_H

#include "mlir/Bytecode/BytecodeImplementation.h"

#include <cstdint>

namespace vorlu::mavotest {

/// The versions of the dialect's bytecode encoding:
///  1. registers, CPU handles and types by kind code;
///  2. and `constant_test`'s `value` as an optional attribute, so that an
///     unset one (which only unverified IR has) is written and read back
///     unset instead of crashing the writer.
constexpr uint64_t kBytecodeVersion = 2;

/// The version of the file being read: 0 for a file written before the
/// encoding had versions.
uint64_t getBytecodeVersion(const mlir::DialectBytecodeReader &reader);

} // namespace vorlu::mavotest

#endif // MAVOTEST_LIB_DIALECT_BYTECODEVERSION_H
