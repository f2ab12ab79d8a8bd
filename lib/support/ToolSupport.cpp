//===- ToolSupport.cpp - command-line conventions of our tools ------------===//

#include "mavotest/ToolSupport.h"
#include "mavotest/Version.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Threading.h"
#include "llvm/Support/WithColor.h"
#include "llvm/Support/raw_ostream.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
  // those that LLVM's and MLIR's libraries register in their static
  // initializers, whether linked statically or loaded as shared libraries.
  cl::HideUnrelatedOptions(toolCategories);
}

void vorlu::mavotest::configureToolAllocator() {
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

StringRef vorlu::mavotest::getToolName(const char *argv0) {
  return sys::path::filename(argv0);
}

raw_ostream &vorlu::mavotest::toolError(StringRef toolName) {
  return WithColor::error(errs(), toolName);
}

cl::opt<unsigned> &
vorlu::mavotest::errorLimitOption(cl::OptionCategory &category) {
  static cl::opt<unsigned> option(
      "error-limit",
      cl::desc("Show at most this many errors, then only count them (0 for "
               "no limit; default: 20)"),
      cl::value_desc("N"), cl::init(20), cl::cat(category));
  return option;
}

cl::opt<unsigned> &vorlu::mavotest::threadsOption(cl::OptionCategory &category,
                                                  StringRef description) {
  static cl::opt<unsigned> *option = [&] {
    if (cl::Option *llvmOwn = cl::getRegisteredOptions().lookup("threads"))
      llvmOwn->setArgStr("llvm-threads");
    return new cl::opt<unsigned>("threads", cl::desc(description),
                                 cl::init(0), cl::cat(category));
  }();
  return *option;
}

bool vorlu::mavotest::isMLIRThreadingDisabled() {
  if (!llvm_is_multithreaded())
    return true;
  // Off unless the command line says otherwise; when it names the option,
  // a context reads it as MLIR does.
  cl::Option *option =
      cl::getRegisteredOptions().lookup("mlir-disable-threading");
  if (!option || !option->getNumOccurrences())
    return false;
  return !mlir::MLIRContext().isMultithreadingEnabled();
}

unsigned vorlu::mavotest::capThreadCount(StringRef toolName,
                                         unsigned requested) {
  // Each thread holds a context and the units it works on: more threads
  // than cores add memory, not speed.
  unsigned cores = hardware_concurrency().compute_thread_count();
  if (requested == 0)
    return cores;
  if (requested <= cores)
    return requested;
  WithColor::note(errs(), toolName)
      << "--threads=" << requested << " is more than the " << cores
      << " cores of this machine; using " << cores << "\n";
  return cores;
}

mlir::LogicalResult vorlu::mavotest::checkTextAddressOption(StringRef toolName,
                                                            uint64_t address,
                                                            bool isValid) {
  if (isValid)
    return mlir::success();
  toolError(toolName) << "--text-address=" << format_hex(address, 10)
                      << " is not a 32-bit address that is a multiple of 4\n";
  return mlir::failure();
}
