//===- MAVOOps.td - host operations ------------------------*- tablegen -*-===//

#ifndef MAVO_OPS_TD
#define MAVO_OPS_TD

include "mavo/MAVODialect.td"
// Not needed by the operations; it puts the types and attributes into the
// dialect's reference (-gen-dialect-doc).
include "mavo/MAVOTypes.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

class MAVO_Op<string mnemonic, list<Trait> traits = []>
    : Op<MAVO_Dialect, mnemonic, traits>;

def MAVO_ConstantOp : MAVO_Op<"constant",
    [ConstantLike, Pure,
     DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "a constant of any typed attribute";
  let description = [{
    Produces `value` as a value of its type, the type the attribute carries:
    how a program gives an instruction its registers, immediates and labels.

    ```mlir
    %a0 = mavo.constant #mavotest.a0        // !mavotest.ireg
    %i = mavo.constant #mavo.imm<12, -4>    // !mavo.imm<12>
    %l = mavo.constant #mavo.label<"loop">  // !mavo.label
    %n = mavo.constant 3 : index            // builtin attributes write theirs
    ```

    Folds to `value`; reads and writes nothing.
  }];
  let arguments = (ins TypedAttrInterface:$value);
  let results = (outs AnyType:$result);
  // `mavo.constant #mavotest.a0` or `mavo.constant 3 : index`: builtin
  // attributes carry their type, dialect attributes imply theirs.
  let hasCustomAssemblyFormat = 1;
  let hasFolder = 1;
}

def MAVO_ConstraintOp : MAVO_Op<"constraint"> {
  let summary = "constrains a boolean to be true in every generated test";
  let description = [{
    Operand: an `i1` condition, `mavo.constraint %c`. The framework's
    generator keeps only the tests in which it holds; emission writes
    nothing for it.
  }];
  let arguments = (ins I1:$condition);
  let assemblyFormat = "$condition attr-dict";
}

// A label operand: a value of `!mavo.label`, which the textual form does not
// write.
def MAVO_LabelOperand
    : Type<CPred<"::llvm::isa<::vorlu::mavo::LabelType>($_self)">,
           "a reference to a label", "::vorlu::mavo::LabelType">,
      BuildableType<"::vorlu::mavo::LabelType::get($_builder.getContext())">;

def MAVO_LabelOp : MAVO_Op<"label"> {
  let summary = "places a label at the next instruction of a program";
  let description = [{
    `mavo.label %l` gives the label that `%l` holds (normally
    `%l = mavo.constant #mavo.label<"loop">`) the address of the instruction
    that follows it in program order; several labels may stand for the same
    address. Instructions refer to the label through the same kind of value.

    A label is placed at most once in a program. The verifier reports a
    second placement of the same value in a block, naming both places;
    placements of one name through different values, or in different blocks,
    are reported, in the same words, by every output of a whole program,
    which sees all of it.

    `mavo.label %l global` makes the label global: other objects may refer
    to it, as to `_start`.
  }];
  let arguments = (ins MAVO_LabelOperand:$label, UnitAttr:$global);
  let assemblyFormat = "$label (`global` $global^)? attr-dict";
  let hasVerifier = 1;
  let extraClassDeclaration = [{
    /// The label placed, when its value is a constant; null otherwise.
    ::vorlu::mavo::LabelAttr getPlacedLabel();

    /// Reports that `again` places the label of `first` a second time.
    static ::mlir::LogicalResult emitPlacedTwice(::mlir::Operation *again,
                                                 ::mlir::Operation *first,
                                                 ::vorlu::mavo::LabelAttr label);
  }];
}

include "mavo/MAVOMemoryOps.td"

#endif // MAVO_OPS_TD
