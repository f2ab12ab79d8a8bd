//===- mavotest-opt.cpp - mlir-opt with the mavotest dialects -------------===//

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/InputLimits.h"
#include "mavotest/ToolSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"

int main(int argc, char **argv) {
  vorlu::mavotest::initToolCommandLine();
  // The passes that act on programs of straight-line instructions and
  // constants; the loop, memory and aggregate passes of MLIR have nothing to
  // do on them and would only lengthen --help.
  mlir::registerCanonicalizerPass();
  mlir::registerCSEPass();
  mlir::registerSCCPPass();
  mlir::registerSymbolDCEPass();
  mlir::registerStripDebugInfoPass();
  mlir::registerPrintOpStatsPass();

  mlir::DialectRegistry registry;
  registry.insert<mlir::func::FuncDialect, mlir::arith::ArithDialect,
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();

  return mlir::asMainReturnCode(vorlu::mavotest::optMainWithInputLimits(
      argc, argv, "mavotest optimizer driver\n", registry));
}
