//===- MAVOInterfaces.h - interfaces targets implement ----------*- C++ -*-===//

#ifndef MAVO_MAVOINTERFACES_H
#define MAVO_MAVOINTERFACES_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/BuiltinAttributeInterfaces.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/Types.h"
#include "llvm/Support/raw_ostream.h"

#include <string>

namespace vorlu::mavo {
/// Marks instruction operations whose emitters work on a generic adaptor over
/// operand attributes. It adds no methods and no verification.
template <typename ConcreteOp>
class InstructionOpAdaptorTrait
    : public mlir::OpTrait::TraitBase<ConcreteOp, InstructionOpAdaptorTrait> {};
} // namespace vorlu::mavo

#include "mavo/MAVOAttrInterfaces.h.inc"
#include "mavo/MAVOTypeInterfaces.h.inc"
#include "mavo/MAVOOpInterfaces.h.inc"

#endif // MAVO_MAVOINTERFACES_H
