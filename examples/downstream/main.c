/*===- main.c - a C program built on the installed mavotest C API ---------===*/
/*                                                                            */
/* Loads the dialect through its registration handle, parses a program,      */
/* verifies it, names its operations and prints it back.                      */
/*                                                                            */
/*===----------------------------------------------------------------------===*/

/*! [program] */
#include "mavotest-c/Dialect.h"
#include "mlir-c/IR.h"

#include <stdio.h>

/* MLIR may call this many times for one print, each with a chunk that need not end in NUL, hence
   the write by length. */
static void printToStdout(MlirStringRef text, void *userData) {
  (void)userData;
  fwrite(text.data, 1, text.length, stdout);
}

int main(void) {
  MlirContext context = mlirContextCreate();
  /* Must come before the parse, which rejects operations of dialects the context does not know. */
  mlirDialectHandleLoadDialect(mlirGetDialectHandle__mavotest__(), context);

  /* The text has no enclosing module, so the parser wraps its four operations in one. */
  MlirModule module = mlirModuleCreateParse(
      context, mlirStringRefCreateFromCString(
                   "%a0 = mavo.constant #mavotest.a0\n"
                   "%a1 = mavo.constant #mavotest.a1\n"
                   "%imm = mavo.constant #mavo.imm<12, -1>\n"
                   "mavotest.addi %a0, %a1, %imm\n"));
  if (mlirModuleIsNull(module)) {
    fprintf(stderr, "the program does not parse\n");
    return 1;
  }
  /* A view of the module, which keeps ownership, so only the module is destroyed below. */
  MlirOperation program = mlirModuleGetOperation(module);
  printf("verifies: %s\n", mlirOperationVerify(program) ? "yes" : "no");

  /* Visits top-level operations only: three times mavo.constant, then mavotest.addi. */
  for (MlirOperation op = mlirBlockGetFirstOperation(mlirModuleGetBody(module));
       !mlirOperationIsNull(op); op = mlirOperationGetNextInBlock(op)) {
    MlirStringRef name = mlirIdentifierStr(mlirOperationGetName(op));
    printf("%.*s\n", (int)name.length, name.data);
  }
  mlirOperationPrint(program, printToStdout, NULL);
  printf("\n");

  /* The module goes first because its types and attributes live in the context. */
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return 0;
}
/*! [program] */
