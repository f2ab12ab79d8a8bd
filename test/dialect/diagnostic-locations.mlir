// Where the dialect's parse errors point, and in which order they come.
// RUN: not mavotest-opt %s -split-input-file 2>&1 | FileCheck --strict-whitespace %s

// An unknown mnemonic is reported at its first character.
// CHECK: diagnostic-locations.mlir:[[# @LINE + 1]]:30: error: unknown attribute `x1` in dialect `mavotest`{{$}}
%0 = mavo.constant #mavotest.x1

// -----

// CHECK: diagnostic-locations.mlir:[[# @LINE + 1]]:32: error: unknown  type `zero` in dialect `mavotest`{{$}}
func.func private @f(!mavotest.zero)

// -----

// A missing integer is reported where it should be; the parameter message
// follows at the same place, since nothing was consumed.
// CHECK: diagnostic-locations.mlir:[[# @LINE + 2]]:34: error: expected integer value{{$}}
// CHECK: diagnostic-locations.mlir:[[# @LINE + 1]]:34: error: failed to parse CPUAttr parameter 'id' which is to be a `size_t`{{$}}
%0 = mavo.constant #mavotest.cpu<>

// -----

// A too large integer is reported at its start, the parameter message just
// after it.
// CHECK: diagnostic-locations.mlir:[[# @LINE + 2]]:34: error: integer value too large{{$}}
// CHECK: diagnostic-locations.mlir:[[# @LINE + 1]]:54: error: failed to parse CPUAttr parameter 'id' which is to be a `size_t`{{$}}
%0 = mavo.constant #mavotest.cpu<18446744073709551616>
