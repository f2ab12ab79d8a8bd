/* Loads the dialect through the C API registration handle and round-trips a
   module using it. */
// RUN: mavotest-capi-test 2>&1 | FileCheck %s

#include "mavotest-c/Dialect.h"
#include "mlir-c/IR.h"

#include <stdio.h>

static void printToStdout(MlirStringRef text, void *userData) {
  (void)userData;
  fwrite(text.data, 1, text.length, stdout);
}

int main(void) {
  MlirContext context = mlirContextCreate();
  MlirDialectHandle handle = mlirGetDialectHandle__mavotest__();
  // CHECK: namespace: mavotest
  MlirStringRef ns = mlirDialectHandleGetNamespace(handle);
  printf("namespace: %.*s\n", (int)ns.length, ns.data);

  mlirDialectHandleLoadDialect(handle, context);
  // Loading mavotest loads the host dialect first.
  // CHECK: host loaded: 1
  MlirDialect host = mlirContextGetOrLoadDialect(
      context, mlirStringRefCreateFromCString("mavo"));
  printf("host loaded: %d\n", !mlirDialectIsNull(host) &&
                                   mlirContextGetNumLoadedDialects(context) >= 3);

  // CHECK: %0 = mavo.constant #mavotest.cpu<7>
  // CHECK: %1 = mavo.constant #mavotest.t6
  MlirModule module = mlirModuleCreateParse(
      context, mlirStringRefCreateFromCString(
                   "%0 = mavo.constant #mavotest.cpu<7>\n"
                   "%1 = mavo.constant #mavotest.t6\n"));
  if (mlirModuleIsNull(module)) {
    printf("parse failed\n");
    return 1;
  }
  mlirOperationPrint(mlirModuleGetOperation(module), printToStdout, NULL);
  printf("\n");
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return 0;
}
