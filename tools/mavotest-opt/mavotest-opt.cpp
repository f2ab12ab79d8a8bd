//===- mavotest-opt.cpp - mlir-opt with the mavotest dialects -------------===//

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/ToolSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "mlir/Transforms/Passes.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Path.h"

#include <link.h>

/// Whether this process runs on the shared libMLIR.so rather than on a copy
/// of MLIR linked into the executable.
static bool loadsSharedMLIR() {
  return dl_iterate_phdr(
             [](dl_phdr_info *object, size_t, void *) -> int {
               return llvm::sys::path::filename(object->dlpi_name)
                   .starts_with("libMLIR.so");
             },
             nullptr) != 0;
}

/// A plugin links libMLIR.so: loaded beside a static copy of MLIR, it would
/// register its dialects and options into a second set of MLIR's and LLVM's
/// registries. Such a tool refuses plugins before any is loaded.
static bool refusesPlugin(int argc, char **argv) {
  if (loadsSharedMLIR())
    return false;
  for (int i = 1; i < argc; ++i) {
    llvm::StringRef arg = llvm::StringRef(argv[i]).ltrim('-');
    if (arg.starts_with("load-dialect-plugin") ||
        arg.starts_with("load-pass-plugin")) {
      vorlu::mavotest::toolError(vorlu::mavotest::getToolName(argv[0]))
          << "this mavotest-opt is linked statically and cannot load plugins; "
             "load them into mlir-opt\n";
      return true;
    }
  }
  return false;
}

int main(int argc, char **argv) {
  if (refusesPlugin(argc, argv))
    return 1;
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

  return mlir::asMainReturnCode(mlir::MlirOptMain(
      argc, argv, "mavotest optimizer driver\n", registry));
}
