//===- Semantics.h - instruction kinds of the executable model --*- C++ -*-===//
//
// The run loop dispatches on one byte per instruction, its kind: a semantic
// family and the variant within it, where the variant is the field that the
// ISA manual uses to select the operation inside the family (funct3, plus
// the alternate bit funct7[5] of sub, sra and srai; funct12 for the system
// instructions). The program builder computes kinds from an instruction's
// encoding facts; the semantic functions in Machine.cpp are instantiated
// once per kind.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_EXEC_SEMANTICS_H
#define MAVOTEST_LIB_EXEC_SEMANTICS_H

#include <cstdint>

namespace vorlu::mavotest::exec::detail {

/// The semantic families, one function each.
enum class Family : uint8_t {
  /// Register-register ALU (OP).
  RegisterAlu,
  /// Immediate ALU and shifts by an immediate amount (OP-IMM).
  ImmediateAlu,
  Load,
  Store,
  Branch,
  LoadUpper,
  AddUpperToPc,
  JumpAndLink,
  JumpAndLinkRegister,
  /// ecall and ebreak (SYSTEM), told apart by funct12.
  System,
  /// A word that is no instruction of this target.
  Illegal,
  /// Not an instruction: the entry past the end of a running program, where
  /// a run that leaves the program or stops continues.
  Halt,
};

inline constexpr unsigned kNumFamilies = 12;
/// funct3 (3 bits) and the alternate bit.
inline constexpr unsigned kVariantsPerFamily = 16;
inline constexpr unsigned kNumKinds = kNumFamilies * kVariantsPerFamily;

constexpr uint8_t makeKind(Family family, unsigned funct3 = 0,
                           bool alternate = false) {
  return static_cast<uint8_t>(static_cast<unsigned>(family) *
                                  kVariantsPerFamily +
                              (funct3 << 1) + (alternate ? 1 : 0));
}

/// Whether the model has a semantic function for `kind`.
bool hasSemantics(uint8_t kind);

/// RV32I's major opcodes, as the ISA manual's opcode map names them: which
/// family an instruction belongs to.
namespace opcode {
inline constexpr uint32_t Load = 0b0000011;
inline constexpr uint32_t OpImm = 0b0010011;
inline constexpr uint32_t Auipc = 0b0010111;
inline constexpr uint32_t Store = 0b0100011;
inline constexpr uint32_t Op = 0b0110011;
inline constexpr uint32_t Lui = 0b0110111;
inline constexpr uint32_t Branch = 0b1100011;
inline constexpr uint32_t Jalr = 0b1100111;
inline constexpr uint32_t Jal = 0b1101111;
inline constexpr uint32_t System = 0b1110011;
} // namespace opcode

/// funct7 of the alternate operations (sub, sra, srai).
inline constexpr uint32_t kAlternateFunct7 = 0b0100000;

/// The register index that writes to x0 go to.
inline constexpr uint8_t kSinkRegister = 32;

} // namespace vorlu::mavotest::exec::detail

#endif // MAVOTEST_LIB_EXEC_SEMANTICS_H
