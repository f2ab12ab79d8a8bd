//===- TestOps.td - folding and implicit-constraint test ops -*- tablegen -*-===//
//
// Small operations that let the framework's constant folding and its handling
// of implicit constraints be exercised against this target.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_TEST_OPS_TD
#define MAVOTEST_TEST_OPS_TD

include "mavo/MAVOInterfaces.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

// LLVM's `token` (`!llvm.token` in MLIR) stands for an opaque value that only
// its producing operation can create, so it can never be a constant.
def MAVOTest_AnyNonTokenType
    : Type<CPred<"!::llvm::isa<::mlir::LLVM::LLVMTokenType>($_self)">,
           "any non-token type">;

def MAVOTest_ConstantTestOp
    : MAVOTest_Op<"constant_test", [Pure, ConstantLike]> {
  let summary = "a constant of any attribute, for folding tests";
  let description = [{
    Produces `value` as a constant. Neither the kind of `value` nor its type is
    checked against the result type, so folding can be fed any attribute. It
    folds to `value`; MLIR's folding then turns a typed `value` of the result
    type into a `mavo.constant`. No operands; reads and writes nothing.

    ```mlir
    %0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3>}
    ```
  }];
  let arguments = (ins AnyAttr:$value);
  let results = (outs MAVOTest_AnyNonTokenType:$result);
  let assemblyFormat = "type($result) attr-dict";
  let hasFolder = 1;
  // `value` is written so that an unset one survives (lib/ops/TestOps.cpp).
  let useCustomPropertiesEncoding = 1;
}

def MAVOTest_GetHartIdOp : MAVOTest_Op<"get_hartid", [Pure]> {
  let summary = "the numeric id of a CPU (hart)";
  let description = [{
    Operand: a CPU handle (`!mavotest.cpu`). Result: its number, an
    `index`. Folds to the id of a constant `#mavotest.cpu<N>` handle, as an
    `index` with the same 64 bits (ids of 2^63 and up read as negative
    numbers); nothing is read or written at run time.

    ```mlir
    %1 = mavotest.get_hartid %0
    ```
  }];
  let arguments = (ins CPUType:$cpu);
  let results = (outs Index:$result);
  let assemblyFormat = "$cpu attr-dict";
  let hasFolder = 1;
}

def MAVOTest_ImplicitConstraintTestOp : MAVOTest_Op<"implicit_constraint_op", [
    DeclareOpInterfaceMethods<ImplicitConstraintOpInterface>]> {
  let summary = "carries a constraint as a flag until asked to make it explicit";
  let description = [{
    No operands. While the unit attribute `implicitConstraint` (written
    `implicit_constraint`) is set, the constraint is implicit;
    `materializeConstraint` (`ImplicitConstraintOpInterface`) emits it as a
    host constant `true` and a `mavo.constraint` on it at the caller's
    insertion point and clears the flag.

    ```mlir
    mavotest.implicit_constraint_op implicit_constraint
    ```
  }];
  let arguments = (ins UnitAttr:$implicitConstraint);
  // `(implicit_constraint)? attr-dict`, parsed by hand so that a non-unit
  // `implicitConstraint` in the dictionary is reported as the verifier
  // words it, without the parser's "custom op" prefix.
  let hasCustomAssemblyFormat = 1;
}

#endif // MAVOTEST_TEST_OPS_TD
