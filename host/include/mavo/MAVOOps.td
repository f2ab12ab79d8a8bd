//===- MAVOOps.td - host operations ------------------------*- tablegen -*-===//

#ifndef MAVO_OPS_TD
#define MAVO_OPS_TD

include "mavo/MAVODialect.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"
include "mlir/Interfaces/InferTypeOpInterface.td"
include "mlir/Interfaces/SideEffectInterfaces.td"

class MAVO_Op<string mnemonic, list<Trait> traits = []>
    : Op<MAVO_Dialect, mnemonic, traits>;

def MAVO_ConstantOp : MAVO_Op<"constant",
    [ConstantLike, Pure,
     DeclareOpInterfaceMethods<InferTypeOpInterface>]> {
  let summary = "a constant of any typed attribute";
  let arguments = (ins TypedAttrInterface:$value);
  let results = (outs AnyType:$result);
  // `mavo.constant #mavotest.a0` or `mavo.constant 3 : index`: builtin
  // attributes carry their type, dialect attributes imply theirs.
  let hasCustomAssemblyFormat = 1;
  let hasFolder = 1;
}

def MAVO_ConstraintOp : MAVO_Op<"constraint"> {
  let summary = "constrains a boolean to be true in every generated test";
  let arguments = (ins I1:$condition);
  let assemblyFormat = "$condition attr-dict";
}

#endif // MAVO_OPS_TD
