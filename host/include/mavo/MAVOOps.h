//===- MAVOOps.h - host operations ------------------------------*- C++ -*-===//

#ifndef MAVO_MAVOOPS_H
#define MAVO_MAVOOPS_H

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#define GET_OP_CLASSES
#include "mavo/MAVOOps.h.inc"

namespace vorlu::mavo {
/// A dialect's constant materialisation onto host constants: a `ConstantOp`
/// when `value` is a typed attribute of exactly `type`, null otherwise. The
/// attribute may come from any dialect.
mlir::Operation *materializeHostConstant(mlir::OpBuilder &builder,
                                         mlir::Attribute value,
                                         mlir::Type type, mlir::Location loc);
} // namespace vorlu::mavo

#endif // MAVO_MAVOOPS_H
