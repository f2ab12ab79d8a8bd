//===- FieldLayout.h - the fixed fields of an instruction -------*- C++ -*-===//
//
// Each format's layout is a list of fields in its `.td` record, generated
// into every instruction class as `kFields` (a `FieldSlice` per field, from
// the most significant down). The encoders concatenate those slices, the
// decoder reads the same slices back out of a word. What an instruction
// fixes in its fields (opcode, funct3, funct7, funct12) is `FixedFields`.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_OPS_FIELDLAYOUT_H
#define MAVOTEST_LIB_OPS_FIELDLAYOUT_H

#include "mavotest/MachineInstruction.h"

#include <cstdint>
#include <type_traits>

namespace vorlu::mavotest::encoding {

/// The most operands an instruction of any format has.
constexpr unsigned kMaxOperands = 3;

using vorlu::mavotest::FixedFields;

/// The bits a format's fields add up to: 32 for a word, 0 for a
/// pseudo-instruction.
template <const auto &Fields> constexpr unsigned getFieldsWidth() {
  unsigned width = 0;
  for (const FieldSlice &slice : Fields)
    width += slice.width();
  return width;
}

/// Whether the operation class `Op` is an instruction class: it has a word
/// field list.
template <typename Op, typename = void>
struct IsInstructionClass : std::false_type {};
template <typename Op>
struct IsInstructionClass<Op, std::void_t<decltype(Op::kFields)>>
    : std::true_type {};

} // namespace vorlu::mavotest::encoding

#endif // MAVOTEST_LIB_OPS_FIELDLAYOUT_H
