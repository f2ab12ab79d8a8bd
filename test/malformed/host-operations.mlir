// Malformed host operations, in custom and generic form: wrong operand and
// result counts, properties of the wrong kind, operands of the wrong type.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt

// expected-error @below {{custom op 'mavo.constant' expected a typed attribute, but got [1]}}
%0 = mavo.constant [1]

// -----

// expected-error @below {{invalid properties {value = [1]} for op mavo.constant: Invalid attribute `value` in property conversion: [1]}}
%0 = "mavo.constant"() <{value = [1]}> : () -> i32

// -----

// expected-error @below {{invalid properties 5 : i32 for op mavo.constant: expected DictionaryAttr to set properties}}
%0 = "mavo.constant"() <5 : i32> : () -> i32

// -----

// expected-error @below {{'mavo.constant' op requires attribute 'value'}}
%0 = "mavo.constant"() : () -> i64

// -----

// expected-error @below {{'mavo.constant' op inferred type(s) 'i32' are incompatible with return type(s) of operation 'i64'}}
// expected-error @below {{'mavo.constant' op failed to infer returned types}}
%0 = "mavo.constant"() <{value = 1 : i32}> : () -> i64

// -----

// expected-error @below {{operation defines 2 results but was provided 1 to bind}}
%0 = "mavo.constant"() <{value = 1 : i32}> : () -> (i32, i32)

// -----

// expected-note @below {{prior use here}}
%c = mavo.constant 1 : i32
// expected-error @below {{use of value '%c' expects different type than prior uses: 'i1' vs 'i32'}}
mavo.constraint %c

// -----

// expected-error @below {{'mavo.constraint' op requires a single operand}}
"mavo.constraint"() : () -> ()

// -----

%c = mavo.constant true
// expected-error @below {{'mavo.constraint' op requires a single operand}}
"mavo.constraint"(%c, %c) : (i1, i1) -> ()

// -----

%c = mavo.constant true
// expected-error @below {{invalid properties {x = 1 : i64} for op mavo.constraint: this operation does not support properties}}
"mavo.constraint"(%c) <{x = 1}> : (i1) -> ()

// -----

// expected-error @below {{custom op 'mavo.frobnicate' is unknown}}
mavo.frobnicate

// -----

// expected-error @below {{custom op 'mavotest.frobnicate' is unknown}}
mavotest.frobnicate
