// Malformed test operations: operand, result and region counts the generic
// form can express, custom forms cut short or with stray words, and CPU ids
// out of range inside a constant. Each chunk fails alone with exit 1.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt

%c = mavo.constant true
// expected-error @below {{'mavotest.constant_test' op requires zero operands}}
%0 = "mavotest.constant_test"(%c) <{value = 1 : i32}> : (i1) -> i32

// -----

// expected-error @below {{'mavotest.constant_test' op requires one result}}
"mavotest.constant_test"() <{value = 1 : i32}> : () -> ()

// -----

// expected-error @below {{'mavotest.constant_test' op requires zero regions}}
%0 = "mavotest.constant_test"() <{value = unit}> ({}) : () -> i32

// -----

// expected-error @below {{'mavotest.get_hartid' op requires a single operand}}
%0 = "mavotest.get_hartid"() : () -> index

// -----

%0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<0>}
// expected-error @below {{'mavotest.get_hartid' op requires a single operand}}
%1 = "mavotest.get_hartid"(%0, %0) : (!mavotest.cpu, !mavotest.cpu) -> index

// -----

// expected-error @below {{'mavotest.implicit_constraint_op' op requires zero results}}
%0 = "mavotest.implicit_constraint_op"() : () -> i1

// -----

%c = mavo.constant true
// expected-error @below {{'mavotest.implicit_constraint_op' op requires zero operands}}
"mavotest.implicit_constraint_op"(%c) : (i1) -> ()

// -----

// expected-error @below {{expected non-function type}}
%0 = mavotest.constant_test

// -----

// expected-error @below {{expected SSA operand}}
%1 = mavotest.get_hartid

// -----

// expected-note @below {{prior use here}}
%c = mavo.constant 1 : i32
// expected-error @below {{use of value '%c' expects different type than prior uses: '!mavotest.cpu' vs 'i32'}}
%1 = mavotest.get_hartid %c

// -----

// expected-error @below {{custom op 'implicit' is unknown (tried 'builtin.implicit' as well)}}
mavotest.implicit_constraint_op implicit

// -----

// expected-error @below {{custom op 'implicit_constraint' is unknown (tried 'builtin.implicit_constraint' as well)}}
mavotest.implicit_constraint_op implicit_constraint implicit_constraint

// -----

// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<18446744073709551616>}

// -----

// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<-18446744073709551617>}
