//===- mavotest-opt.cpp - mlir-opt with the mavotest dialects -------------===//
//
// MLIR's mlir-opt driver over our dialects. The input and output files are
// handled here rather than by the driver, so that an output that names the
// input is refused before it is read, the old output is replaced only by a
// complete one, and a run that printed an error fails.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/InputLimits.h"
#include "mavotest/Program/Passes.h"
#include "mavotest/ToolSupport.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Support/FileUtilities.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"

#include <link.h>

using namespace vorlu::mavotest;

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
      toolError(getToolName(argv[0]))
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
  llvm::InitLLVM initLLVM(argc, argv);
  llvm::StringRef toolName = getToolName(argv[0]);
  installFatalErrorHandlers(toolName);
  configureToolAllocator();
  initToolCommandLine();
  program::registerProgramPasses();

  mlir::DialectRegistry registry;
  registry.insert<mlir::func::FuncDialect, mlir::arith::ArithDialect,
                  vorlu::mavo::MAVODialect, vorlu::mavotest::MAVOTestDialect>();

  auto [inputName, outputName] = mlir::registerAndParseCLIOptions(
      argc, argv, "mavotest optimizer driver\n", registry);
  mlir::MlirOptMainConfig config = mlir::MlirOptMainConfig::createFromCLOptions();
  // What reads no input: the driver does it as it would.
  if (config.shouldShowDialects() || config.shouldListPasses())
    return mlir::asMainReturnCode(
        mlir::MlirOptMain(argc, argv, inputName, outputName, registry));

  if (failed(checkOutputsSpareInputs(toolName, {inputName}, {outputName})))
    return 1;
  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      mlir::openInputFile(inputName, &errorMessage);
  if (!input) {
    toolError(toolName) << errorMessage << "\n";
    return 1;
  }
  // Text past what MLIR's parser can take is refused before it parses.
  if (std::optional<InputLimitViolation> violation =
          findInputLimitViolation(input->getBuffer())) {
    llvm::SourceMgr sourceMgr;
    const char *at = input->getBufferStart() + violation->offset;
    sourceMgr.AddNewSourceBuffer(std::move(input), llvm::SMLoc());
    sourceMgr.PrintMessage(llvm::SMLoc::getFromPointer(at),
                           llvm::SourceMgr::DK_Error, violation->message);
    return 1;
  }
  std::unique_ptr<OutputFile> output = OutputFile::open(outputName, errorMessage);
  if (!output) {
    toolError(toolName) << errorMessage << "\n";
    return 1;
  }
  // Errors that -verify-diagnostics expects are what the run checks, not
  // failures.
  if (!config.shouldVerifyDiagnostics())
    watchErrorsOfContexts(registry);
  ActivityScope activity("reading " + inputName);
  if (failed(mlir::MlirOptMain(output->os(), std::move(input), registry,
                               config)) ||
      watchedContextsSawError())
    return 1;
  if (failed(output->commit(errorMessage))) {
    toolError(toolName) << errorMessage << "\n";
    return 1;
  }
  return 0;
}
