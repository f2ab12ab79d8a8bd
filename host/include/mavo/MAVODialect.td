//===- MAVODialect.td - the host test-generation dialect ---*- tablegen -*-===//
//
// A small stand-in for the framework's own `mavo` dialect: exactly the types,
// attributes, operations and interfaces that target dialects use of it.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_DIALECT_TD
#define MAVO_DIALECT_TD

include "mlir/IR/OpBase.td"

def MAVO_Dialect : Dialect {
  let name = "mavo";
  let cppNamespace = "::vorlu::mavo";
  let summary = "Host dialect of the instruction-level test generation framework";
  let useDefaultTypePrinterParser = 1;
  let useDefaultAttributePrinterParser = 1;
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
  private:
    void registerTypes();
    void registerAttributes();
  public:
  }];
}

#endif // MAVO_DIALECT_TD
