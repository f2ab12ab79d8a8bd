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
  // Our attributes implement the host's interfaces and folded constants
  // become host operations, so the host dialect is loaded before anything of
  // ours is registered. `loadDialect` skips it while the host is itself being
  // loaded.
  let dependentDialects = ["::vorlu::mavo::MAVODialect"];
  let useDefaultTypePrinterParser = 1;
  let useDefaultAttributePrinterParser = 1;
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
    void registerTypes();
    void registerAttributes();
    void registerBytecodeInterface();
  }];
}

#endif // MAVOTEST_DIALECT_TD
