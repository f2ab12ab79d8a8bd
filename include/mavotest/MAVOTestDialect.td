//===- MAVOTestDialect.td - the RISC-V test target dialect -*- tablegen -*-===//

#ifndef MAVOTEST_DIALECT_TD
#define MAVOTEST_DIALECT_TD

include "mlir/IR/OpBase.td"

def MAVOTest_Dialect : Dialect {
  let name = "mavotest";
  let cppNamespace = "::vorlu::mavotest";
  let summary = "RV32I target of the instruction-level test generator";
  let description = [{
    Register file, CPU handles and RV32I instruction operations that verify
    themselves, report the registers they read and write, and emit themselves
    as assembly text or as their machine word.
  }];
  let useDefaultTypePrinterParser = 1;
  let useDefaultAttributePrinterParser = 1;
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
    void registerTypes();
    void registerAttributes();
  }];
}

#endif // MAVOTEST_DIALECT_TD
