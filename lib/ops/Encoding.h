//===- Encoding.h - RV32I word formats and assembly layouts -----*- C++ -*-===//
//
// The emitters of every instruction operation are thin calls into these
// functions: one per binary format (R, I, I-shift, S, B, U, J, fixed) and one
// per assembly layout. The operations pass their mnemonic and encoding
// constants and the operand attributes taken from their generic adaptor.
//
// Every function checks its operand attributes before it writes anything and
// writes nothing at all when one of them does not fit: a register position
// must hold an integer register with a class index below 32, an immediate
// position an immediate of exactly the operand's width. Targets (B, U, J and
// the target layouts) may hold a label; the binary formats have no word for a
// label and write nothing, the assembly layouts write its name. A target that
// is neither label nor immediate ends the assembly text after its ", ".
//
// Nothing here allocates: words are built in a uint32_t and written as
// upper-case hex without leading zeros, immediates as decimal numbers.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_ENCODING_H
#define MAVOTEST_LIB_OPS_ENCODING_H

#include "mlir/IR/Attributes.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdint>

namespace vorlu::mavotest::encoding {

//===----------------------------------------------------------------------===//
// Binary formats
//===----------------------------------------------------------------------===//

/// funct7 · rs2 · rs1 · funct3 · rd · opcode.
void writeRTypeWord(llvm::raw_ostream &os, uint32_t funct7, uint32_t funct3,
                    uint32_t opcode, mlir::Attribute rd, mlir::Attribute rs1,
                    mlir::Attribute rs2);

/// imm[11:0] · rs1 · funct3 · rd · opcode, from a 12-bit immediate.
void writeITypeWord(llvm::raw_ostream &os, uint32_t funct3, uint32_t opcode,
                    mlir::Attribute rd, mlir::Attribute rs1,
                    mlir::Attribute imm);

/// funct7 · shamt[4:0] · rs1 · funct3 · rd · opcode, from a 5-bit immediate.
void writeIShiftTypeWord(llvm::raw_ostream &os, uint32_t funct7,
                         uint32_t funct3, uint32_t opcode, mlir::Attribute rd,
                         mlir::Attribute rs1, mlir::Attribute shamt);

/// imm[11:5] · rs2 · rs1 · funct3 · imm[4:0] · opcode, from a 12-bit
/// immediate; rs2 is the stored value, rs1 the base.
void writeSTypeWord(llvm::raw_ostream &os, uint32_t funct3, uint32_t opcode,
                    mlir::Attribute rs2, mlir::Attribute rs1,
                    mlir::Attribute imm);

/// imm[12] · imm[10:5] · rs2 · rs1 · funct3 · imm[4:1] · imm[11] · opcode,
/// from a 13-bit immediate target.
void writeBTypeWord(llvm::raw_ostream &os, uint32_t funct3, uint32_t opcode,
                    mlir::Attribute rs1, mlir::Attribute rs2,
                    mlir::Attribute target);

/// imm[31:12] · rd · opcode, from a 32-bit immediate.
void writeUTypeWord(llvm::raw_ostream &os, uint32_t opcode, mlir::Attribute rd,
                    mlir::Attribute imm);

/// imm[20] · imm[10:1] · imm[11] · imm[19:12] · rd · opcode, from a 21-bit
/// immediate target.
void writeJTypeWord(llvm::raw_ostream &os, uint32_t opcode, mlir::Attribute rd,
                    mlir::Attribute target);

/// A word that has no operands.
void writeFixedWord(llvm::raw_ostream &os, uint32_t word);

//===----------------------------------------------------------------------===//
// Assembly layouts
//===----------------------------------------------------------------------===//

/// How the decimal digits of an immediate operand read its bits.
enum class Decimal { Signed, Unsigned };

/// The kind of an immediate or target operand in assembly text.
struct ImmediateKind {
  unsigned width;
  Decimal form;
};

/// "mnemonic r0, r1, r2".
void writeThreeRegisters(llvm::raw_ostream &os, llvm::StringRef mnemonic,
                         mlir::Attribute first, mlir::Attribute second,
                         mlir::Attribute third);

/// "mnemonic rd, rs1, imm".
void writeTwoRegistersAndImmediate(llvm::raw_ostream &os,
                                   llvm::StringRef mnemonic, ImmediateKind kind,
                                   mlir::Attribute rd, mlir::Attribute rs1,
                                   mlir::Attribute imm);

/// "mnemonic reg, offset(base)": the destination of a load or jalr, or the
/// stored value of a store. The offset is a signed 12-bit immediate.
void writeOffsetAndBase(llvm::raw_ostream &os, llvm::StringRef mnemonic,
                        mlir::Attribute reg, mlir::Attribute base,
                        mlir::Attribute offset);

/// "mnemonic rs1, rs2, target".
void writeTwoRegistersAndTarget(llvm::raw_ostream &os, llvm::StringRef mnemonic,
                                ImmediateKind kind, mlir::Attribute rs1,
                                mlir::Attribute rs2, mlir::Attribute target);

/// "mnemonic rd, target".
void writeRegisterAndTarget(llvm::raw_ostream &os, llvm::StringRef mnemonic,
                            ImmediateKind kind, mlir::Attribute rd,
                            mlir::Attribute target);

/// "mnemonic", with no operands and no trailing blank.
void writeBare(llvm::raw_ostream &os, llvm::StringRef mnemonic);

} // namespace vorlu::mavotest::encoding

#endif // MAVOTEST_LIB_OPS_ENCODING_H
