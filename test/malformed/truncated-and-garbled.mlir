// Every prefix of the example programs, and a seeded set of garbled copies,
// parsed one by one: whatever the damage, the tool reports errors and exits
// with a failure, never with a signal or a sanitizer report.
// RUN: %python %S/Inputs/mangle.py %mavotest_src/examples/registers.mlir %mavotest_src/examples/sample.mlir %mavotest_src/examples/test-ops.mlir > %t.mlir
// RUN: not mavotest-opt -split-input-file %t.mlir > /dev/null 2> %t.err
// RUN: FileCheck %s < %t.err

// CHECK: error:
