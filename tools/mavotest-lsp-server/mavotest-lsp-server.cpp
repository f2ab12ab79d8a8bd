//===- mavotest-lsp-server.cpp - language server for mavotest programs ----===//
//
// MLIR's language server with the dialects a program may hold registered:
// editors with MLIR's LSP client get diagnostics, hover and go-to-definition
// on mavotest programs, which the stock mlir-lsp-server cannot parse.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/Emission.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-lsp-server/MlirLspServerMain.h"

int main(int argc, char **argv) {
  mlir::DialectRegistry registry;
  vorlu::mavotest::program::registerProgramDialects(registry);
  return mlir::failed(mlir::MlirLspServerMain(argc, argv, registry));
}
