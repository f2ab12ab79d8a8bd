// Malformed attributes and types of mavotest and mavo: each chunk is reported
// with its own diagnostic, and each fails alone with exit status 1.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt

// expected-error @below {{unknown attribute `x1` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.x1

// -----

// expected-error @below {{unknown attribute `A0` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.A0

// -----

// expected-error @below {{unknown  type `zero` in dialect `mavotest`}}
func.func private @f(!mavotest.zero)

// -----

// expected-error @below {{expected valid keyword}}
func.func private @f() attributes {a = #mavotest.}

// -----

// expected-error @below {{expected valid keyword}}
func.func private @f(!mavotest.) -> ()

// -----

// A CPU id needs 64 bits at most, counting a minus sign.
// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<18446744073709551616>

// -----

// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<99999999999999999999999999999999999999>

// -----

// A negative id whose magnitude does not fit 64 bits, however it is written.
// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<-99999999999999999999>

// -----

// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<-0x10000000000000000>

// -----

// expected-error @below {{expected integer value}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<>

// -----

// expected-error @below {{expected '<'}}
%0 = mavo.constant #mavotest.cpu 7

// -----

// expected-error @below {{unbalanced '<' character in pretty dialect name}}
%0 = mavo.constant #mavotest.cpu<7

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 0}}
%0 = mavo.constant #mavo.imm<0, 0>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 4097}}
%0 = mavo.constant #mavo.imm<4097, 0>

// -----

// expected-error @below {{immediate value 4096 does not fit in 12 bits}}
%0 = mavo.constant #mavo.imm<12, 4096>

// -----

// expected-error @below {{immediate value -2049 does not fit in 12 bits}}
%0 = mavo.constant #mavo.imm<12, -2049>

// -----

// expected-error @below {{immediate value 340282366920938463463374607431768211456 does not fit in 128 bits}}
%0 = mavo.constant #mavo.imm<128, 0x100000000000000000000000000000000>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 0}}
func.func private @f(!mavo.imm<0>)

// -----

// expected-error @below {{address width must be between 1 and 4096 bits, but got 0}}
func.func private @f(!mavo.memory<0>)

// -----

// expected-error @below {{expected string}}
// expected-error @below {{failed to parse LabelAttr parameter 'name' which is to be a `::llvm::StringRef`}}
%0 = mavo.constant #mavo.label<>

// -----

// expected-error @below {{unbalanced '<' character in pretty dialect name}}
%0 = mavo.constant #mavo.label<"loop"
