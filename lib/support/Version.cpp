//===- Version.cpp - version of the mavotest library ----------------------===//

#include "mavotest/Version.h"

llvm::StringRef vorlu::mavotest::getVersion() {
  return MAVOTEST_VERSION_STRING;
}
