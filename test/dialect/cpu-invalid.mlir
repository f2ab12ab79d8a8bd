// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// The parameter list is missing: only the parser's message.
// expected-error @below {{expected '<'}}
%0 = mavo.constant #mavotest.cpu

// -----

// No integer between the brackets: the integer message, then the parameter
// message.
// expected-error @below {{expected integer value}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<>

// -----

// expected-error @below {{expected integer value}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<a>

// -----

// `true` and `false` are keywords, not numbers.
// expected-error @below {{expected integer value}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<true>

// -----

// expected-error @below {{expected integer value}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<false>

// -----

// 2^64 does not fit the 64-bit id.
// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<18446744073709551616>

// -----

// Nor does a negative value whose magnitude needs more than 64 bits.
// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<-18446744073709551616>

// -----

// Nor a hexadecimal one.
// expected-error @below {{integer value too large}}
// expected-error @below {{failed to parse CPUAttr parameter 'id' which is to be a `size_t`}}
%0 = mavo.constant #mavotest.cpu<0x10000000000000000>

// -----

// The closing bracket is missing after the id: only the parser's message.
// expected-error @below {{expected '>'}}
%0 = mavo.constant #mavotest.cpu<1 2>
