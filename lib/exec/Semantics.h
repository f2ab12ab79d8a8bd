//===- Semantics.h - instruction kinds of the executable model --*- C++ -*-===//
//
// The run loop dispatches on one byte per instruction, its kind: a semantic
// family and the variant within it, both named in the instruction's record
// (`execFamily`, `execVariant` in InstructionOps.td); the variant is the
// field that the ISA manual uses to select the operation inside the family
// (funct3, plus the alternate bit funct7[5] of sub, sra and srai; funct12 for
// the system instructions). The semantic functions in Machine.cpp are
// instantiated once per kind.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_EXEC_SEMANTICS_H
#define MAVOTEST_LIB_EXEC_SEMANTICS_H

#include "mavotest/MachineInstruction.h"

#include <cstdint>

namespace vorlu::mavotest::exec::detail {

/// The semantic families, one function each: the list of ExecFamily
/// (ExecFamily.td), which ends with the model's own
/// entries (Illegal, Halt, None).
using Family = vorlu::mavotest::ExecFamily;

inline constexpr unsigned kNumFamilies = getMaxEnumValForExecFamily() + 1;
/// funct3 (3 bits) and the alternate bit.
inline constexpr unsigned kVariantsPerFamily = 16;
/// The kinds a kind byte can name: the run loop has a label for each.
inline constexpr unsigned kMaxFamilies = 16;
inline constexpr unsigned kNumKinds = kMaxFamilies * kVariantsPerFamily;
static_assert(kNumFamilies <= kMaxFamilies, "a kind is one byte");

constexpr uint8_t makeKind(Family family, unsigned variant = 0) {
  return static_cast<uint8_t>(static_cast<unsigned>(family) *
                                  kVariantsPerFamily +
                              variant);
}

/// The model's own variant bit of branches and `jal`, whose records leave
/// the alternate bit clear: set on a machine's copy of an instruction whose
/// target is an instruction of the program, checked when the copy was made,
/// so that taking the branch needs no check of alignment or range.
inline constexpr unsigned kInsideTargetBit = 1;

/// The kinds past the families' are the model's own: the short backward
/// branches that close small loops. Their distance (1 to `kMaxLoopDistance`
/// instructions back) is in the kind, so that a taken one steps a constant
/// back from itself; the offset of any other branch is a load from its record
/// on the way to the next dispatch, the longest chain of a loop's iteration.
/// `kind = kFirstLoopKind + condition * kMaxLoopDistance + distance - 1`,
/// the condition numbering funct3 0, 1, 4, 5, 6, 7 (beq ... bgeu) from 0.
inline constexpr unsigned kFirstLoopKind = kNumFamilies * kVariantsPerFamily;
inline constexpr unsigned kBranchConditions = 6;
inline constexpr unsigned kMaxLoopDistance =
    (kNumKinds - kFirstLoopKind) / kBranchConditions;
static_assert(kMaxLoopDistance >= 1, "room for the kinds of short loops");

/// funct3 of the branch condition `condition` (0 beq ... 5 bgeu), and back.
constexpr unsigned getBranchFunct3(unsigned condition) {
  return condition < 2 ? condition : condition + 2;
}
constexpr unsigned getBranchCondition(unsigned funct3) {
  return funct3 < 2 ? funct3 : funct3 - 2;
}

/// A kind taken apart: its family, funct3 (or funct12 of the system
/// instructions) and alternate bit, and for the kinds of short loops, which
/// are branches to an inside target, the distance back.
struct KindFields {
  Family family;
  unsigned funct3;
  bool alternate;
  unsigned loopDistance;
};
constexpr KindFields getKindFields(unsigned kind) {
  if (kind >= kFirstLoopKind) {
    unsigned loop = kind - kFirstLoopKind;
    return {Family::Branch, getBranchFunct3(loop / kMaxLoopDistance),
            /*alternate=*/true, loop % kMaxLoopDistance + 1};
  }
  return {static_cast<Family>(kind / kVariantsPerFamily),
          (kind % kVariantsPerFamily) >> 1, (kind & 1) != 0, 0};
}

/// Whether the instructions of `family` always go on to the next one (or
/// end the run where they are), transferring no control.
constexpr bool isStraightLine(Family family) {
  switch (family) {
  case Family::RegisterAlu:
  case Family::ImmediateAlu:
  case Family::Load:
  case Family::Store:
  case Family::LoadUpper:
  case Family::AddUpperToPc:
    return true;
  default:
    return false;
  }
}

/// Whether the model has a semantic function for `kind`.
bool hasSemantics(unsigned kind);

/// The register index that writes to x0 go to.
inline constexpr uint8_t kSinkRegister = 32;

} // namespace vorlu::mavotest::exec::detail

#endif // MAVOTEST_LIB_EXEC_SEMANTICS_H
