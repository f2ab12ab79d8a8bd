//===- MAVOTestDialect.h - the RISC-V test target dialect -------*- C++ -*-===//

#ifndef MAVOTEST_MAVOTESTDIALECT_H
#define MAVOTEST_MAVOTESTDIALECT_H

#include "mlir/IR/Dialect.h"

#include <memory>

namespace vorlu::mavotest::detail {
class DecoderTable;
} // namespace vorlu::mavotest::detail

#include "mavotest/MAVOTestDialect.h.inc"

#endif // MAVOTEST_MAVOTESTDIALECT_H
