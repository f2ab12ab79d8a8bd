// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// expected-error @below {{'mavotest.constant_test' op requires attribute 'value'}}
%0 = mavotest.constant_test i32

// -----

// An empty properties dictionary leaves `value` unset.
// expected-error @below {{'mavotest.constant_test' op requires attribute 'value'}}
%0 = "mavotest.constant_test"() <{}> : () -> i32

// -----

// expected-error @below {{invalid properties 5 : i32 for op mavotest.constant_test: expected DictionaryAttr to set properties}}
%0 = "mavotest.constant_test"() <5 : i32> : () -> i32

// -----

// The operand is checked first; a wrong result type then goes unreported.
%0 = "mavotest.constant_test"() <{value = 1 : i32}> : () -> i32
// expected-error @below {{'mavotest.get_hartid' op operand #0 must be handle to a specific CPU, but got 'i32'}}
%1 = "mavotest.get_hartid"(%0) : (i32) -> i32

// -----

%0 = "mavotest.constant_test"() <{value = #mavotest.cpu<0>}> : () -> !mavotest.cpu
// expected-error @below {{'mavotest.get_hartid' op result #0 must be index, but got 'i32'}}
%1 = "mavotest.get_hartid"(%0) : (!mavotest.cpu) -> i32

// -----

%0 = "mavotest.constant_test"() <{value = #mavotest.cpu<0>}> : () -> !mavotest.cpu
// expected-error @below {{invalid properties {} for op mavotest.get_hartid: this operation has empty properties}}
%1 = "mavotest.get_hartid"(%0) <{}> : (!mavotest.cpu) -> index

// -----

%0 = "mavotest.constant_test"() <{value = #mavotest.cpu<0>}> : () -> !mavotest.cpu
// expected-error @below {{invalid properties 5 : i64 for op mavotest.get_hartid: this operation has empty properties}}
%1 = "mavotest.get_hartid"(%0) <5> : (!mavotest.cpu) -> index

// -----

// The parser reports at the attribute dictionary, before the operation exists.
// expected-error @below {{'mavotest.implicit_constraint_op' op attribute 'implicitConstraint' failed to satisfy constraint: unit attribute}}
mavotest.implicit_constraint_op {implicitConstraint = 1 : i32}

// -----

// expected-error @below {{'mavotest.implicit_constraint_op' op attribute 'implicitConstraint' failed to satisfy constraint: unit attribute}}
"mavotest.implicit_constraint_op"() {implicitConstraint = 1 : i32} : () -> ()

// -----

// expected-error @below {{invalid properties {implicitConstraint = 1 : i32} for op mavotest.implicit_constraint_op: Invalid attribute `implicitConstraint` in property conversion: 1 : i32}}
"mavotest.implicit_constraint_op"() <{implicitConstraint = 1 : i32}> : () -> ()

// -----

// expected-error @below {{invalid properties "flag" for op mavotest.implicit_constraint_op: expected DictionaryAttr to set properties}}
"mavotest.implicit_constraint_op"() <"flag"> : () -> ()

// -----

// expected-error @below {{'mavotest.implicit_constraint_op' op requires zero results}}
%0 = "mavotest.implicit_constraint_op"() : () -> i32
