//===- MAVOInterfaces.td - interfaces targets implement ----*- tablegen -*-===//

#ifndef MAVO_INTERFACES_TD
#define MAVO_INTERFACES_TD

include "mlir/IR/OpBase.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"

//===----------------------------------------------------------------------===//
// Attribute interfaces
//===----------------------------------------------------------------------===//

def RegisterAttrInterface : AttrInterface<"RegisterAttrInterface", [TypedAttrInterface]> {
  let cppNamespace = "::vorlu::mavo";
  let description = [{
    A register of a register class. The attribute's type is the class type.
  }];
  let methods = [
    InterfaceMethod<"Index of the register within its class (its encoding).",
      "unsigned", "getClassIndex">,
    InterfaceMethod<"Name of the register in assembly text.",
      "::llvm::StringRef", "getRegisterAssembly">,
  ];
}

def ContextResourceAttrInterface
    : AttrInterface<"ContextResourceAttrInterface", [TypedAttrInterface]> {
  let cppNamespace = "::vorlu::mavo";
  let description = "Marks a constant naming a context resource (a CPU, say).";
}

//===----------------------------------------------------------------------===//
// Type interfaces
//===----------------------------------------------------------------------===//

def RegisterTypeInterface : TypeInterface<"RegisterTypeInterface"> {
  let cppNamespace = "::vorlu::mavo";
  let description = "A register class, enumerable by class index.";
  let methods = [
    StaticInterfaceMethod<"Number of registers in the class.",
      "unsigned", "getRegisterClassSize">,
    StaticInterfaceMethod<
      "The register of the given class index, or null past the class size.",
      "::vorlu::mavo::RegisterAttrInterface", "getRegisterAttrForClassIndex",
      (ins "::mlir::MLIRContext *":$context, "uint32_t":$index)>,
  ];
}

def ValidationTypeInterface : TypeInterface<"ValidationTypeInterface"> {
  let cppNamespace = "::vorlu::mavo";
  let description = [{
    Lets the framework validate the contents of a register class: which content
    types it holds, how a content value reads from text, and the simulator
    label under which a register's content is reported.
  }];
  let methods = [
    InterfaceMethod<"Whether a register of this class can hold `type`.",
      "bool", "isValidContentType", (ins "::mlir::Type":$type)>,
    InterfaceMethod<"Parses `text` as a content value of `type`; null on failure.",
      "::mlir::TypedAttr", "parseContentValue",
      (ins "::llvm::StringRef":$text, "::mlir::Type":$type)>,
    InterfaceMethod<"Label naming the content of `reg` for `identifier`.",
      "std::string", "getIntrinsicLabel",
      (ins "::mlir::Attribute":$reg, "::llvm::StringRef":$identifier)>,
  ];
}

def ContextResourceTypeInterface : TypeInterface<"ContextResourceTypeInterface"> {
  let cppNamespace = "::vorlu::mavo";
  let description = "Marks the type of a context resource handle.";
}

//===----------------------------------------------------------------------===//
// Operation interfaces and traits
//===----------------------------------------------------------------------===//

def RegisterAllocationOpInterface : OpInterface<"RegisterAllocationOpInterface"> {
  let cppNamespace = "::vorlu::mavo";
  let description = [{
    Tells register allocation, by operand position, which operands are
    registers the operation reads or writes.
  }];
  let methods = [
    InterfaceMethod<"Whether operand `index` is a register that is read.",
      "bool", "isSourceRegister", (ins "uint32_t":$index)>,
    InterfaceMethod<"Whether operand `index` is a register that is written.",
      "bool", "isDestinationRegister", (ins "uint32_t":$index)>,
  ];
}

def InstructionOpInterface
    : OpInterface<"InstructionOpInterface", [RegisterAllocationOpInterface]> {
  let cppNamespace = "::vorlu::mavo";
  let description = [{
    An instruction that emits itself, given one constant attribute per
    operand in operand order, as its machine word in hex or as assembly text.
  }];
  let methods = [
    StaticInterfaceMethod<"Writes the machine word as hexadecimal text.",
      "void", "printInstructionBinary",
      (ins "::llvm::raw_ostream &":$stream,
           "::llvm::ArrayRef<::mlir::Attribute>":$operands)>,
    StaticInterfaceMethod<"Writes one line of assembly text, without newline.",
      "void", "printInstructionAssembly",
      (ins "::llvm::raw_ostream &":$stream,
           "::llvm::ArrayRef<::mlir::Attribute>":$operands)>,
  ];
}

def ImplicitConstraintOpInterface : OpInterface<"ImplicitConstraintOpInterface"> {
  let cppNamespace = "::vorlu::mavo";
  let description = [{
    An operation that carries a constraint implicitly and can emit it as
    explicit host operations on request.
  }];
  let methods = [
    InterfaceMethod<"Whether the constraint has been made explicit.",
      "bool", "isConstraintMaterialized">,
    InterfaceMethod<
      "Emits the constraint at the builder's insertion point; returns the op.",
      "::mlir::Operation *", "materializeConstraint",
      (ins "::mlir::OpBuilder &":$builder)>,
  ];
}

// Marks instruction operations whose emitters work on a generic adaptor over
// operand attributes.
def InstructionOpAdaptorTrait : NativeOpTrait<"InstructionOpAdaptorTrait"> {
  let cppNamespace = "::vorlu::mavo";
}

#endif // MAVO_INTERFACES_TD
