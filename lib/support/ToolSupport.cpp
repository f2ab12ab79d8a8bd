//===- ToolSupport.cpp - command-line conventions of our tools ------------===//

#include "mavotest/ToolSupport.h"
#include "mavotest/Version.h"

#include "llvm/Support/Path.h"
#include "llvm/Support/WithColor.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

/// `--version`: ours, then LLVM's own text, which PrintVersionMessage writes
/// to outs() whatever printer is installed. LLVM hands us outs() as well.
static void printToolVersion(raw_ostream &os) {
  os << "mavotest version " << vorlu::mavotest::getVersion() << "\n";
  os.flush();
  cl::PrintVersionMessage();
}

void vorlu::mavotest::initToolCommandLine(
    ArrayRef<const cl::OptionCategory *> toolCategories) {
  cl::SetVersionPrinter(printToolVersion);
  // Hides every option registered so far that is in none of the tool's
  // categories nor LLVM's generic one (--help, --version): at this point,
  // those that libLLVM.so and libMLIR.so register as they load.
  cl::HideUnrelatedOptions(toolCategories);
}

StringRef vorlu::mavotest::getToolName(const char *argv0) {
  return sys::path::filename(argv0);
}

raw_ostream &vorlu::mavotest::toolError(StringRef toolName) {
  return WithColor::error(errs(), toolName);
}

/// The stream of one diagnostic, after "<tool>: <severity>: ".
static raw_ostream &startDiagnostic(StringRef toolName,
                                    mlir::DiagnosticSeverity severity) {
  switch (severity) {
  case mlir::DiagnosticSeverity::Error:
    return WithColor::error(errs(), toolName);
  case mlir::DiagnosticSeverity::Warning:
    return WithColor::warning(errs(), toolName);
  case mlir::DiagnosticSeverity::Remark:
    return WithColor::remark(errs(), toolName);
  case mlir::DiagnosticSeverity::Note:
    return WithColor::note(errs(), toolName);
  }
  llvm_unreachable("unknown diagnostic severity");
}

/// Writes a diagnostic without a source place; a location that is not
/// unknown is still shown, as MLIR's own handlers show it.
static void printWithoutPlace(StringRef toolName,
                              const mlir::Diagnostic &diagnostic) {
  raw_ostream &os = startDiagnostic(toolName, diagnostic.getSeverity());
  if (!isa<mlir::UnknownLoc>(diagnostic.getLocation()))
    os << diagnostic.getLocation() << ": ";
  os << diagnostic << "\n";
}

vorlu::mavotest::ToolDiagnosticHandler::ToolDiagnosticHandler(
    mlir::MLIRContext *context, StringRef toolName)
    : ScopedDiagnosticHandler(context) {
  setHandler([toolName = toolName.str()](mlir::Diagnostic &diagnostic) {
    if (diagnostic.getLocation()->findInstanceOf<mlir::FileLineColLoc>())
      return mlir::failure();
    printWithoutPlace(toolName, diagnostic);
    for (const mlir::Diagnostic &note : diagnostic.getNotes())
      printWithoutPlace(toolName, note);
    return mlir::success();
  });
}
