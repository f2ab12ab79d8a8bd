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
  let description = [{
    A CPU (hart) of the target, as a value: `!mavotest.cpu`. Its constants are
    `#mavotest.cpu<N>`; `mavotest.get_hartid` reads the number back. Marked
    as a context resource of the framework (`ContextResourceTypeInterface`).
  }];
}

def IntegerRegisterType : MAVOTest_Type<"IntegerRegister", "ireg", [
    DeclareTypeInterfaceMethods<RegisterTypeInterface,
      ["getRegisterClassSize", "getRegisterAttrForClassIndex"]>,
    DeclareTypeInterfaceMethods<ValidationTypeInterface>]> {
  let summary = "represents an integer register";
  let description = [{
    The class of the 32 RV32I integer registers, `!mavotest.ireg`: the type
    of every register operand of an instruction. Its register attributes are
    `#mavotest.zero` (x0) to `#mavotest.t6` (x31), by ABI name; a register's
    class index is its architectural number, which the machine word encodes.

    Register allocation enumerates the class through `RegisterTypeInterface`
    (32 registers, the register of each index). Through
    `ValidationTypeInterface` a register holds any `!mavo.imm<W>`: a value is
    read from text as an unsigned number below 2^W (decimal, `0x`, `0b` or
    `0` octal), and a register's content is reported for the Spike simulator
    under the label `spike.pre.printreg.x<index>.<identifier>`.
  }];
}

def FloatRegisterType : MAVOTest_Type<"FloatRegister", "freg", [
    DeclareTypeInterfaceMethods<RegisterTypeInterface,
      ["getRegisterClassSize", "getRegisterAttrForClassIndex"]>]> {
  let summary = "represents a floating-point register";
  let description = [{
    The floating-point register class, `!mavotest.freg`, with the single
    register `#mavotest.f0` (class index 0). No instruction of the dialect
    takes one; a value of this type fails every register operand.
  }];
}

#endif // MAVOTEST_TYPES_TD
