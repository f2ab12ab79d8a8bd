//===- Contents.cpp - what a test program may hold ------------------------===//

#include "mavotest/Program/Contents.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"

#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"

using namespace mlir;

// Constants are matched by trait, so one from any dialect counts; the other kinds are a closed
// list of classes.
bool vorlu::mavotest::program::isProgramScaffolding(Operation *op) {
  if (op->hasTrait<OpTrait::ConstantLike>())
    return true;
  return isa<ModuleOp, func::FuncOp, func::ReturnOp, vorlu::mavo::ConstraintOp,
             vorlu::mavo::LabelOp>(op);
}

// Checks nested operations too and carries on after a failure, so one run reports each misplaced
// operation; an empty block succeeds.
LogicalResult vorlu::mavotest::program::verifyProgramContents(Block &program) {
  bool allBelong = true;
  for (Operation &topLevel : program)
    topLevel.walk<WalkOrder::PreOrder>([&](Operation *op) {
      // Advancing descends into the operation's regions, which is how the bodies of modules and
      // functions get checked.
      if (isa<vorlu::mavo::InstructionOpInterface,
              vorlu::mavo::MemoryRegionOp>(op) ||
          isProgramScaffolding(op))
        return WalkResult::advance();
      op->emitOpError()
          << "is neither an instruction nor a constant, label, constraint, "
             "module or function; a test program cannot hold it";
      // Skipping does not interrupt the walk, so this flag alone carries the failure to the
      // result.
      allBelong = false;
      // What it holds is reported with it.
      return WalkResult::skip();
    });
  return success(allBelong);
}
