/*===- mavotest-c/Dialect.h - C API of the mavotest dialect -------*- C -*-===*/

#ifndef MAVOTEST_C_DIALECT_H
#define MAVOTEST_C_DIALECT_H

#include "mlir-c/IR.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares mlirGetDialectHandle__mavotest__(); loading the handle's dialect
   loads the host dialect `mavo` as well. */
MLIR_DECLARE_CAPI_DIALECT_REGISTRATION(MAVOTest, mavotest);

#ifdef __cplusplus
}
#endif

#endif /* MAVOTEST_C_DIALECT_H */
