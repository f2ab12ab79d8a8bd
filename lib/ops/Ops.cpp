//===- Ops.cpp - generated operation classes ------------------------------===//
//
// All operation classes come from one generated file; the hand-written parts
// of the test operations and the instruction operations live beside it.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestOps.h"

#include "ops/Encoding.h"

#include "mavo/MAVOOps.h"
#include "mlir/Dialect/LLVMIR/LLVMTypes.h" // the token type constant_test refuses
#include "mlir/IR/Builders.h"
#include "mlir/IR/OpImplementation.h"

using namespace mlir;
using namespace vorlu::mavotest;

#include "mavotest/ExecFamily.cpp.inc"
#include "mavotest/MachineInstructionInterface.cpp.inc"

#define GET_OP_CLASSES
#include "mavotest/MAVOTestOps.cpp.inc"
