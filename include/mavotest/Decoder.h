//===- Decoder.h - machine words back into instructions ---------*- C++ -*-===//
//
// Reads a 32-bit machine word back as the instruction operation it encodes.
// The decoder knows exactly the instructions the dialect registers: each
// one's format and fixed fields (opcode, funct3, funct7, funct12, the fields
// a format holds at zero) select it, and the format's field layout, the same
// one the encoders write, gives its operands. Any other word, among them
// RV32I words the dialect does not define (fence, CSR access), words with a
// nonzero field that the format fixes and compressed encodings, is none.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_DECODER_H
#define MAVOTEST_DECODER_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OperationSupport.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <optional>

namespace vorlu::mavotest {

/// The instruction a machine word encodes: its registered operation and one
/// constant attribute per operand, in operand order (register attributes,
/// `#mavo.imm<W, V>` of the operand's width).
struct DecodedInstruction {
  mlir::RegisteredOperationName name;
  llvm::SmallVector<mlir::Attribute, 3> operands;
};

/// Nothing when `word` is not an instruction of this target. Loads the
/// dialect into `context` if it is not loaded yet; once it is, calls from
/// several threads on one context are safe.
std::optional<DecodedInstruction> decodeInstruction(mlir::MLIRContext *context,
                                                    uint32_t word);

} // namespace vorlu::mavotest

#endif // MAVOTEST_DECODER_H
