//===- MAVOTypes.td - host types and attributes ------------*- tablegen -*-===//

#ifndef MAVO_TYPES_TD
#define MAVO_TYPES_TD

include "mavo/MAVODialect.td"
include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"

class MAVO_Type<string name, string typeMnemonic, list<Trait> traits = []>
    : TypeDef<MAVO_Dialect, name, traits> {
  let mnemonic = typeMnemonic;
}

def ImmediateType : MAVO_Type<"Immediate", "imm"> {
  let summary = "an immediate of a fixed bit width";
  let description = [{
    `!mavo.imm<W>`: an immediate of W bits (1 to 4096), the type of an
    instruction's immediate operands and of `#mavo.imm<W, V>`. Whether the
    bits are read as signed is up to the instruction that takes it.
  }];
  let parameters = (ins "unsigned":$width);
  let assemblyFormat = "`<` $width `>`";
  let genVerifyDecl = 1;
}

def LabelType : MAVO_Type<"Label", "label"> {
  let summary = "a reference to a label";
  let description = [{
    `!mavo.label`: the type of `#mavo.label<"name">` and of a target operand
    that names a label instead of giving its immediate; layout resolves it.
  }];
}

def MemoryType : MAVO_Type<"Memory", "memory"> {
  let summary = "addressable memory";
  let description = [{
    `!mavo.memory<W>`: memory addressed with W-bit addresses (1 to 4096); an
    `la` of a memory loads its address.
  }];
  let parameters = (ins "unsigned":$addressWidth);
  let assemblyFormat = "`<` $addressWidth `>`";
  let genVerifyDecl = 1;
}

class MAVO_Attr<string name, string attrMnemonic, list<Trait> traits = []>
    : AttrDef<MAVO_Dialect, name, traits> {
  let mnemonic = attrMnemonic;
}

def ImmediateAttr : MAVO_Attr<"Immediate", "imm", [TypedAttrInterface]> {
  let summary = "an immediate value";
  let description = [{
    A W-bit integer of type `!mavo.imm<W>`. Written `#mavo.imm<W, V>` with V in
    decimal (negative values are taken as two's complement) or `0x` hex;
    printed as unsigned decimal.
  }];
  let parameters = (ins APIntParameter<"value">:$value);
  let hasCustomAssemblyFormat = 1;
  let extraClassDeclaration = [{
    ::mlir::Type getType() const;
  }];
}

def LabelAttr : MAVO_Attr<"Label", "label", [TypedAttrInterface]> {
  let summary = "a label, by name";
  let description = [{
    A label of a program, `#mavo.label<"loop">`. Its name is written into
    assembly text as it is, so it must be a symbol name that assemblers read as
    one token: letters, digits, `_`, `.` and `$`, not empty and not starting
    with a digit. Any other name is refused when the label is parsed or made
    with `getChecked`.
  }];
  let parameters = (ins StringRefParameter<"label name">:$name);
  let assemblyFormat = "`<` $name `>`";
  let genVerifyDecl = 1;
  let extraClassDeclaration = [{
    ::mlir::Type getType() const;

    /// Whether `name` is a symbol name that a label can have.
    static bool isValidName(::llvm::StringRef name);
  }];
}

#endif // MAVO_TYPES_TD
