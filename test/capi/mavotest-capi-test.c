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

  // A fresh context holds the builtin dialect only; loading mavotest through
  // its handle adds the host dialect and mavotest itself. Neither is in the
  // context's registry, so "mavo" can only be found if mavotest loaded it.
  // CHECK-NEXT: loaded before: 1
  // CHECK-NEXT: loaded after: 3
  // CHECK-NEXT: mavo: loaded
  // CHECK-NEXT: mavotest: mavotest
  printf("loaded before: %d\n", (int)mlirContextGetNumLoadedDialects(context));
  MlirDialect dialect = mlirDialectHandleLoadDialect(handle, context);
  printf("loaded after: %d\n", (int)mlirContextGetNumLoadedDialects(context));
  MlirDialect host = mlirContextGetOrLoadDialect(
      context, mlirStringRefCreateFromCString("mavo"));
  printf("mavo: %s\n", mlirDialectIsNull(host) ? "missing" : "loaded");
  MlirStringRef loadedNs = mlirDialectGetNamespace(dialect);
  printf("mavotest: %.*s\n", (int)loadedNs.length, loadedNs.data);

  // CHECK-NEXT: module {
  // CHECK-NEXT:   %0 = mavo.constant #mavotest.cpu<7>
  // CHECK-NEXT:   %1 = mavo.constant #mavotest.t6
  // CHECK-NEXT: }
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
