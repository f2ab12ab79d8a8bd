//===- RegionCompilerLoader.cpp - the compiler module, loaded when needed -===//
//
// The model's side of compiling to host code: finds the compiler module
// beside the file that holds this code (the library, or the executable it
// is linked into) or in ../lib from there, loads it on the first hot block
// of the process, and hands each machine a compiler of its own.
//
//===----------------------------------------------------------------------===//

#include "RegionCompiler.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/Path.h"

#include <dlfcn.h>

using namespace vorlu::mavotest::exec::detail;

/// The module's entry points, or null when it is not there or could not be
/// loaded; looked for once per process.
static const RegionCompilerEntryPoints *loadModule() {
  static const RegionCompilerEntryPoints *entryPoints =
      []() -> const RegionCompilerEntryPoints * {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void *>(&loadModule), &info) ||
        !info.dli_fname)
      return nullptr;
    llvm::StringRef folder = llvm::sys::path::parent_path(info.dli_fname);
    for (const char *relative : {".", "../lib"}) {
      llvm::SmallString<256> path(folder);
      llvm::sys::path::append(path, relative, kRegionCompilerModule);
      // Its own copy of LLVM stays its own.
      void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module)
        continue;
      using Getter = const RegionCompilerEntryPoints *(*)();
      if (auto getter = reinterpret_cast<Getter>(
              dlsym(module, "mavotestGetRegionCompiler")))
        return getter();
      dlclose(module);
    }
    return nullptr;
  }();
  return entryPoints;
}

std::unique_ptr<RegionCompiler> RegionCompiler::create() {
  const RegionCompilerEntryPoints *entryPoints = loadModule();
  if (!entryPoints)
    return nullptr;
  void *handle = entryPoints->create();
  if (!handle)
    return nullptr;
  return std::unique_ptr<RegionCompiler>(
      new RegionCompiler(*entryPoints, handle));
}

bool RegionCompiler::isAvailable() {
  return create() != nullptr;
}

RegionCompiler::~RegionCompiler() { entryPoints.destroy(handle); }
