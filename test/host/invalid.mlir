// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// A value that fits neither 12 bits unsigned nor 12 bits signed.
// expected-error @below {{immediate value 4096 does not fit in 12 bits}}
%0 = mavo.constant #mavo.imm<12, 4096>

// -----

// expected-error @below {{immediate value -2049 does not fit in 12 bits}}
%0 = mavo.constant #mavo.imm<12, -2049>

// -----

// Hexadecimal values are named in decimal.
// expected-error @below {{immediate value 4294967296 does not fit in 32 bits}}
%0 = mavo.constant #mavo.imm<32, 0x100000000>

// -----

// expected-error @below {{immediate value -2 does not fit in 1 bits}}
%0 = mavo.constant #mavo.imm<1, -2>

// -----

// Widths start at 1 bit and end at 4096 bits.
// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 0}}
%0 = mavo.constant #mavo.imm<0, 0>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 4097}}
%0 = mavo.constant #mavo.imm<4097, 0>

// -----

// expected-error @below {{integer value too large}}
%0 = mavo.constant #mavo.imm<4294967296, 0>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 0}}
func.func private @f(!mavo.imm<0>)

// -----

// expected-error @below {{address width must be between 1 and 4096 bits, but got 0}}
func.func private @f(!mavo.memory<0>)

// -----

// The value must be a number: neither a name nor the keyword `true`.
// expected-error @below {{expected integer value}}
%0 = mavo.constant #mavo.imm<12, x>

// -----

// expected-error @below {{expected integer value}}
%0 = mavo.constant #mavo.imm<12, true>

// -----

// Both the width and the value are required.
// expected-error @below {{expected ','}}
%0 = mavo.constant #mavo.imm<12>

// -----

// expected-error @below {{expected integer value}}
%0 = mavo.constant #mavo.imm<>

// -----

// expected-error @below {{expected '>'}}
%0 = mavo.constant #mavo.imm<12, 5, 6>

// -----

// A label's name is a string.
// expected-error @below {{expected string}}
// expected-error @below {{failed to parse LabelAttr parameter 'name' which is to be a `::llvm::StringRef`}}
%0 = mavo.constant #mavo.label<loop>

// -----

// expected-error @below {{unknown attribute `foo` in dialect `mavo`}}
%0 = mavo.constant #mavo.foo

// -----

// expected-error @below {{unknown  type `foo` in dialect `mavo`}}
func.func private @f(!mavo.foo)

// -----

// A constant needs a typed attribute.
// expected-error @below {{expected a typed attribute, but got unit}}
%0 = mavo.constant unit

// -----

// Its result type is its attribute's type.
// expected-error @below {{'mavo.constant' op inferred type(s) '!mavotest.ireg' are incompatible with return type(s) of operation '!mavotest.freg'}}
// expected-error @below {{'mavo.constant' op failed to infer returned types}}
%0 = "mavo.constant"() <{value = #mavotest.a0}> : () -> !mavotest.freg

// -----

// expected-error @below {{'mavo.constant' op requires attribute 'value'}}
%0 = "mavo.constant"() : () -> i64

// -----

// A constraint takes an i1.
%0 = mavo.constant 1 : i32
// expected-error @below {{'mavo.constraint' op operand #0 must be 1-bit signless integer, but got 'i32'}}
"mavo.constraint"(%0) : (i32) -> ()
