//===- MAVOProgram.h - where a program goes and starts ----------*- C++ -*-===//
//
// The module attributes in which a program carries its own addresses and
// entry. Tools read them as the defaults their flags override.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_MAVOPROGRAM_H
#define MAVO_MAVOPROGRAM_H

#include "mavo/MAVOTypes.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringRef.h"

#include <optional>

namespace vorlu::mavo {

/// `mavo.text_address`: the address of the first instruction.
inline constexpr llvm::StringLiteral kTextAddressAttrName = "mavo.text_address";
/// `mavo.data_address`: where the regions without an address of their own
/// begin.
inline constexpr llvm::StringLiteral kDataAddressAttrName = "mavo.data_address";
/// `mavo.entry`: the label at which the program starts.
inline constexpr llvm::StringLiteral kEntryAttrName = "mavo.entry";

/// What a module says of its program's placement; each part is missing when
/// the module does not say it.
struct ProgramPlacement {
  std::optional<uint64_t> textAddress;
  std::optional<uint64_t> dataAddress;
  LabelAttr entry;
};

/// Reads the placement attributes of `module`, which the verifier has seen.
ProgramPlacement getProgramPlacement(mlir::Operation *module);

/// Sets the placement attributes of `module` for the parts `placement` has,
/// the addresses as unsigned integers of `addressWidth` bits.
void setProgramPlacement(mlir::Operation *module,
                         const ProgramPlacement &placement,
                         unsigned addressWidth);

} // namespace vorlu::mavo

#endif // MAVO_MAVOPROGRAM_H
