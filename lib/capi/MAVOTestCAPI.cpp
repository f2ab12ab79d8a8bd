//===- MAVOTestCAPI.cpp - C API registration handle -----------------------===//

#include "mavotest-c/Dialect.h"
#include "mavotest/MAVOTestDialect.h"

#include "mlir/CAPI/Registration.h"

// Defines the C handle through which C callers register and load this dialect in a context.
MLIR_DEFINE_CAPI_DIALECT_REGISTRATION(MAVOTest, mavotest,
                                      vorlu::mavotest::MAVOTestDialect)
