// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// A keyword that is no mnemonic of the dialect.
// expected-error @below {{unknown attribute `x1` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.x1

// -----

// Matching is case-sensitive.
// expected-error @below {{unknown attribute `ZERO` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.ZERO

// -----

// Registers go by their ABI names only, not by number.
// expected-error @below {{unknown attribute `x0` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.x0

// -----

// A prefix of a mnemonic (`s` of `s1`, `s10`) does not match it.
// expected-error @below {{unknown attribute `s` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.s

// -----

// A keyword that extends a mnemonic (`s1` to `s12`) does not match it.
// expected-error @below {{unknown attribute `s12` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.s12

// -----

// A type mnemonic is no attribute.
// expected-error @below {{unknown attribute `ireg` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.ireg

// -----

// An attribute mnemonic is no type; the message has two blanks before "type".
// expected-error @below {{unknown  type `zero` in dialect `mavotest`}}
func.func private @f(!mavotest.zero)

// -----

// A register of the float class is no type either.
// expected-error @below {{unknown  type `f0` in dialect `mavotest`}}
func.func private @f(!mavotest.f0)

// -----

// Type matching is case-sensitive as well.
// expected-error @below {{unknown  type `CPU` in dialect `mavotest`}}
func.func private @f(!mavotest.CPU)

// -----

// With no keyword at all only the parser reports; the dialect adds nothing.
// expected-error @below {{expected valid keyword}}
%0 = mavo.constant #mavotest<>

// -----

// expected-error @below {{expected valid keyword}}
func.func private @f(!mavotest<>)
