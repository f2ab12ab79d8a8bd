//===- MAVOTestOps.h - operations of the dialect ----------------*- C++ -*-===//

#ifndef MAVOTEST_MAVOTESTOPS_H
#define MAVOTEST_MAVOTESTOPS_H

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mlir/Bytecode/BytecodeOpInterface.h"
#include "mlir/IR/BuiltinTypes.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/OpImplementation.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#define GET_OP_CLASSES
#include "mavotest/MAVOTestOps.h.inc"

#endif // MAVOTEST_MAVOTESTOPS_H
