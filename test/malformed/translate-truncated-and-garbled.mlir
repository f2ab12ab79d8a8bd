// Every prefix of the sample programs, and seeded garbled copies, through
// both emitters of mavotest-translate: errors and a failing exit, never a
// signal or a sanitizer report.
// RUN: %python %S/Inputs/mangle.py %mavotest_src/examples/sample.mlir %mavotest_src/examples/sample-encodable.mlir > %t.mlir
// RUN: not mavotest-translate --emit-assembly -split-input-file %t.mlir > /dev/null 2> %t.assembly.err
// RUN: FileCheck %s < %t.assembly.err
// RUN: not mavotest-translate --emit-binary -split-input-file %t.mlir > /dev/null 2> %t.binary.err
// RUN: FileCheck %s < %t.binary.err

// CHECK: error:
