//===- Placement.h - where the C API lays a program out ---------*- C++ -*-===//
//
// Shared by emission and the model: the C API's calls take a text address,
// which the placement the program's module carries replaces.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_LIB_CAPI_PLACEMENT_H
#define MAVOTEST_LIB_CAPI_PLACEMENT_H

#include "mavotest/Program/Layout.h"

#include "mlir/IR/BuiltinOps.h"

#include <cstdint>
#include <optional>

namespace vorlu::mavotest::capi {

/// The layout options of `module`: its own placement over `textAddress`;
/// nothing, after an error at `module`, when no program can start at the
/// text address.
std::optional<program::LayoutOptions> getLayoutOptions(mlir::ModuleOp module,
                                                       uint64_t textAddress);

} // namespace vorlu::mavotest::capi

#endif // MAVOTEST_LIB_CAPI_PLACEMENT_H
