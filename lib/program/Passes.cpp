//===- Passes.cpp - the passes that act on test programs ------------------===//

#include "mavotest/Program/Passes.h"

#include "mlir/Transforms/Passes.h"

void vorlu::mavotest::program::registerProgramPasses() {
  // The loop, memory and aggregate passes of MLIR have nothing to do on a
  // program of instructions and constants and would only lengthen the lists
  // that --help and pipeline errors show.
  mlir::registerCanonicalizerPass();
  mlir::registerCSEPass();
  mlir::registerSCCPPass();
  mlir::registerSymbolDCEPass();
  mlir::registerStripDebugInfoPass();
  mlir::registerPrintOpStatsPass();
}
