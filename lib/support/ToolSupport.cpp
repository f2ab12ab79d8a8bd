//===- ToolSupport.cpp - command-line conventions of our tools ------------===//

#include "mavotest/ToolSupport.h"
#include "mavotest/Version.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/DenseMap.h"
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

  DenseMap<StringRef, cl::Option *> &options = cl::getRegisteredOptions();
  // `--help` and `--version` share LLVM's generic category, which is not
  // reachable by name.
  SmallVector<const cl::OptionCategory *> kept(toolCategories);
  if (cl::Option *help = options.lookup("help"))
    kept.append(help->Categories.begin(), help->Categories.end());
  for (auto &entry : options) {
    cl::Option *option = entry.second;
    bool keep = any_of(option->Categories, [&](const cl::OptionCategory *c) {
      return is_contained(kept, c);
    });
    if (!keep && option->getOptionHiddenFlag() == cl::NotHidden)
      option->setHiddenFlag(cl::Hidden);
  }
}
