//===- OptMain.cpp - mlir-opt's main, with the input scanned first --------===//
//
// Apart from the object that holds `checkInputLimits`, so that only a tool
// that calls this links MLIR's mlir-opt library.
//
//===----------------------------------------------------------------------===//

#include "mavotest/InputLimits.h"

#include "mlir/Support/FileUtilities.h"
#include "mlir/Tools/mlir-opt/MlirOptMain.h"
#include "llvm/Support/InitLLVM.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"

using namespace mlir;

// What `MlirOptMain(argc, argv, toolName, registry)` does, with the scan
// between reading the input and parsing it.
LogicalResult vorlu::mavotest::optMainWithInputLimits(
    int argc, char **argv, llvm::StringRef toolName,
    DialectRegistry &registry) {
  llvm::InitLLVM initLLVM(argc, argv);
  auto [inputName, outputName] =
      registerAndParseCLIOptions(argc, argv, toolName, registry);
  MlirOptMainConfig config = MlirOptMainConfig::createFromCLOptions();
  // These read no input.
  if (config.shouldShowDialects() || config.shouldListPasses())
    return MlirOptMain(argc, argv, inputName, outputName, registry);

  std::string errorMessage;
  std::unique_ptr<llvm::MemoryBuffer> input =
      openInputFile(inputName, &errorMessage);
  if (!input) {
    llvm::errs() << errorMessage << "\n";
    return failure();
  }
  if (std::optional<InputLimitViolation> violation =
          findInputLimitViolation(input->getBuffer())) {
    llvm::SourceMgr sourceMgr;
    const char *at = input->getBufferStart() + violation->offset;
    sourceMgr.AddNewSourceBuffer(std::move(input), llvm::SMLoc());
    sourceMgr.PrintMessage(llvm::SMLoc::getFromPointer(at),
                           llvm::SourceMgr::DK_Error, violation->message);
    return failure();
  }
  std::unique_ptr<llvm::ToolOutputFile> output =
      openOutputFile(outputName, &errorMessage);
  if (!output) {
    llvm::errs() << errorMessage << "\n";
    return failure();
  }
  if (failed(MlirOptMain(output->os(), std::move(input), registry, config)))
    return failure();
  output->keep();
  return success();
}
