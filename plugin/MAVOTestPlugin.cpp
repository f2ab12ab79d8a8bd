//===- MAVOTestPlugin.cpp - dialect plugin for mlir-opt -------------------===//

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/Version.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/Tools/Plugins/DialectPlugin.h"

// The plugin loader finds this function by its unmangled name, hence the C linkage; weak linkage
// lets another definition coexist in one link.
extern "C" LLVM_ATTRIBUTE_WEAK ::mlir::DialectPluginLibraryInfo
mlirGetDialectPluginInfo() {
  return {MLIR_PLUGIN_API_VERSION, "MAVOTest", MAVOTEST_VERSION_STRING,
          [](mlir::DialectRegistry *registry) {
            // Programs mix both dialects, as in `mavo.constant #mavotest.a0`, so parsing them
            // needs both registered.
            registry->insert<vorlu::mavo::MAVODialect,
                             vorlu::mavotest::MAVOTestDialect>();
          }};
}
