//===- MAVOTestTypes.td - register classes and CPU handles -*- tablegen -*-===//

#ifndef MAVOTEST_TYPES_TD
#define MAVOTEST_TYPES_TD

include "mavotest/MAVOTestDialect.td"
include "mavo/MAVOInterfaces.td"
include "mlir/IR/AttrTypeBase.td"

class MAVOTest_Type<string name, string typeMnemonic, list<Trait> traits = []>
    : TypeDef<MAVOTest_Dialect, name, traits> {
  let mnemonic = typeMnemonic;
}

def CPUType : MAVOTest_Type<"CPU", "cpu", [
    DeclareTypeInterfaceMethods<ContextResourceTypeInterface>]> {
  let summary = "handle to a specific CPU";
}

def IntegerRegisterType : MAVOTest_Type<"IntegerRegister", "ireg", [
    DeclareTypeInterfaceMethods<RegisterTypeInterface,
      ["getRegisterClassSize", "getRegisterAttrForClassIndex"]>,
    DeclareTypeInterfaceMethods<ValidationTypeInterface>]> {
  let summary = "represents an integer register";
}

def FloatRegisterType : MAVOTest_Type<"FloatRegister", "freg", [
    DeclareTypeInterfaceMethods<RegisterTypeInterface,
      ["getRegisterClassSize", "getRegisterAttrForClassIndex"]>]> {
  let summary = "represents a floating-point register";
}

#endif // MAVOTEST_TYPES_TD
