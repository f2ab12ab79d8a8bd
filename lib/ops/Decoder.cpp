//===- Decoder.cpp - machine words back into instructions -----------------===//
//
// The decoder reads the same facts the encoders write from: each
// instruction class's generated field list, fixed fields and operand kinds.
// No instruction has code of its own here.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Decoder.h"

#include "ops/DecoderTable.h"
#include "ops/FieldLayout.h"

#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"

#include "llvm/ADT/Twine.h"
#include "llvm/Support/ErrorHandling.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::detail;

/// A mask of the `width` low bits.
static constexpr uint32_t lowBits(unsigned width) {
  // A shift by 32 would be undefined for a 32-bit value, so the full width gets its own case.
  return width >= 32 ? ~uint32_t(0) : (uint32_t(1) << width) - 1;
}

// Faults here lie in the instruction tables, not in the word being decoded, so they end the
// process; a word that matches nothing just yields an empty result from `decode`.
[[noreturn]] static void reportTableFault(StringRef name, const Twine &fault) {
  llvm::report_fatal_error("decoder: " + name + " " + fault);
}

/// The fixed fields become the mask and value a word must have, the operand
/// fields the places its operands are read from. The layout must fit the
/// operand kinds: register fields of register operands, immediate bits
/// within the immediate's width.
void DecoderMatchTable::add(TypeID id, StringRef name,
                            ArrayRef<FieldSlice> layout,
                            const encoding::FixedFields &fixed,
                            ArrayRef<OperandKind> kinds) {
  Entry entry{id, name, 0, 0, kinds, {}};
  // `decode` gathers operand values in an array of `kMaxOperands` elements, so this bound keeps
  // its indexing in range.
  if (kinds.size() > encoding::kMaxOperands)
    reportTableFault(name, "has more operands than any format");
  if (layout.empty())
    reportTableFault(name, "has a machine word but a format without fields");
  // Slices run from bit 31 down, and after the subtraction `position` is the slice's lowest bit:
  // leading widths of 7 and 5 give positions 25 and 20.
  unsigned position = 32;
  for (const FieldSlice &slice : layout) {
    position -= slice.width();
    if (slice.isFixed()) {
      uint32_t bits = (fixed.get(slice.source) >> slice.lo) &
                      lowBits(slice.width());
      entry.mask |= lowBits(slice.width()) << position;
      entry.value |= bits << position;
      continue;
    }
    if (slice.operand >= kinds.size())
      reportTableFault(name, "has a format that reads operand #" +
                                 Twine(slice.operand) + ", which it lacks");
    OperandKind kind = kinds[slice.operand];
    // A register must come whole from one 5-bit slice, which keeps its number below 32; an
    // immediate may be split over several slices, but none may reach past its width. `decode`
    // indexes its attribute arrays with these values unchecked.
    if (kind.isRegister() ? slice.lo != 0 || slice.width() != 5
                          : slice.hi >= kind.immediateWidth)
      reportTableFault(name, "has a format whose field of operand #" +
                                 Twine(slice.operand) +
                                 " does not fit the operand's kind");
    entry.fields.push_back({slice.operand, uint8_t(position),
                            uint8_t(slice.width()), slice.lo});
  }
  entries.push_back(std::move(entry));
}

// Must run after the last `add`, since the index stores entry positions and covers only the
// entries present now.
void DecoderMatchTable::finish() {
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry &entry = entries[i];
    for (size_t j = 0; j < i; ++j) {
      const Entry &other = entries[j];
      // One word can match both entries exactly when their values agree on every bit that both
      // masks fix. Masks 0x707F and 0x7F with values 0x1013 and 0x13 differ only in bit 12, which
      // the second leaves open, so they clash.
      if (((entry.value ^ other.value) & entry.mask & other.mask) == 0)
        reportTableFault(entry.name,
                         "and " + other.name + " fix their fields alike");
    }
    // An entry that fixes all seven low bits lands in one list; one that leaves some of them open
    // is added to each list it could match.
    for (uint32_t low = 0; low < byLowBits.size(); ++low)
      if (((low ^ entry.value) & entry.mask & 0x7F) == 0)
        byLowBits[low].push_back(i);
  }
}

namespace {
// The `if constexpr` discards the body for other operations, which therefore need not have
// `kFields` and the other members named here.
template <typename Op> void addIfMachineWord(DecoderMatchTable &table) {
  if constexpr (encoding::IsInstructionClass<Op>::value) {
    if (!Op::hasMachineWord())
      return;
    table.add(TypeID::get<Op>(), Op::getOperationName(), Op::kFields,
              Op::kFixedFields, Op::kOperandKinds);
  }
}

template <typename... Ops> DecoderMatchTable makeMatchTable() {
  DecoderMatchTable table;
  (addIfMachineWord<Ops>(table), ...);
  table.finish();
  return table;
}
} // namespace

const DecoderMatchTable &DecoderMatchTable::get() {
  // The included operation list expands to the template arguments, so an operation added to the
  // dialect reaches the table without a change here.
  static const DecoderMatchTable table = makeMatchTable<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
      >();
  return table;
}

// Fills the mutable members, and runs only through the `call_once` in `decode`. `names` gets one
// element per entry in the same order, so one index serves both.
void DecoderTable::make() const {
  const DecoderMatchTable &table = DecoderMatchTable::get();
  for (const DecoderMatchTable::Entry &entry : table.getEntries()) {
    std::optional<RegisteredOperationName> name =
        RegisteredOperationName::lookup(entry.id, context);
    if (!name)
      reportTableFault(entry.name, "is not registered in the context");
    names.push_back(*name);
    for (OperandKind kind : entry.kinds) {
      unsigned width = kind.immediateWidth;
      // Operands of equal width share one list, and the emptiness test keeps a second such operand
      // from appending the values again.
      if (kind.isRegister() || width > kWidestCachedImmediate ||
          !immediates[width].empty())
        continue;
      // Values are appended in ascending order from 0, so an immediate's bits are its index; a
      // width of 12 gives 4096 attributes.
      for (uint32_t value = 0; value < (uint32_t(1) << width); ++value)
        immediates[width].push_back(
            vorlu::mavo::ImmediateAttr::get(context, APInt(width, value)));
    }
  }
  for (uint32_t index = 0; index < registers.size(); ++index)
    registers[index] =
        IntegerRegisterType::getRegisterAttrForClassIndex(context, index);
}

std::optional<DecodedInstruction> DecoderTable::decode(uint32_t word) const {
  std::call_once(made, [this] { make(); });
  const DecoderMatchTable &table = DecoderMatchTable::get();
  ArrayRef<DecoderMatchTable::Entry> entries = table.getEntries();
  std::optional<DecodedInstruction> decoded;
  for (unsigned index : table.getCandidates(word)) {
    const DecoderMatchTable::Entry &entry = entries[index];
    // Candidates share only the low seven bits with the word, so the remaining fixed bits still
    // have to be compared.
    if ((word & entry.mask) != entry.value)
      continue;
    // Must start at zero because slices are ORed in; operand bits that no field carries stay zero.
    uint32_t values[encoding::kMaxOperands] = {};
    // A slice with `wordLo` 25, `width` 7 and `operandLo` 5 takes 0x7F from the word 0xFE000000
    // and contributes 0xFE0 to its operand.
    for (const DecoderMatchTable::OperandField &field : entry.fields)
      values[field.operand] |= ((word >> field.wordLo) & lowBits(field.width))
                               << field.operandLo;
    decoded.emplace(DecodedInstruction{names[index], {}});
    llvm::SmallVectorImpl<Attribute> &operands = decoded->operands;
    for (size_t operand = 0, e = entry.kinds.size(); operand != e; ++operand) {
      OperandKind kind = entry.kinds[operand];
      if (kind.isRegister())
        operands.push_back(registers[values[operand]]);
      else if (kind.immediateWidth <= kWidestCachedImmediate)
        operands.push_back(immediates[kind.immediateWidth][values[operand]]);
      else
        operands.push_back(vorlu::mavo::ImmediateAttr::get(
            context, APInt(kind.immediateWidth, values[operand])));
    }
    // `finish` has ruled out two entries matching one word, so the first match is the only one.
    break;
  }
  return decoded;
}

std::optional<DecodedInstruction>
vorlu::mavotest::decodeInstruction(MLIRContext *context, uint32_t word) {
  // Loading the dialect first also registers its operations, which `make` looks up by type.
  return context->getOrLoadDialect<MAVOTestDialect>()->getDecoderTable().decode(
      word);
}
