// A `constant_test` without `value` exists only where verification was
// skipped. Writing it as bytecode is not a crash: it is written unset, and
// reading the file back reports it.

// RUN: mavotest-opt --mlir-very-unsafe-disable-verifier-on-parsing --verify-each=0 --emit-bytecode %s -o %t.mlirbc
// RUN: not mavotest-opt %t.mlirbc 2>&1 | FileCheck %s
// CHECK: error: 'mavotest.constant_test' op requires attribute 'value'

%cpu = "mavotest.constant_test"() : () -> !mavotest.cpu
