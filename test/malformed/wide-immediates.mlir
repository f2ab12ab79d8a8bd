// A few bytes must not buy an immediate that is costly to hold or print:
// `#mavo.imm<W, -1>` is W one-bits printed in decimal, a conversion that grows
// with the square of W. At 2^20 bits mavotest-opt used to spend minutes
// printing one constant; the width is now refused instead.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 1048576}}
%0 = mavo.constant #mavo.imm<1048576, -1>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 16777215}}
%0 = "mavo.constant"() <{value = #mavo.imm<16777215, -1>}> : () -> !mavo.imm<16777215>

// -----

// expected-error @below {{immediate width must be between 1 and 4096 bits, but got 65536}}
func.func private @f(!mavo.imm<65536>)

// -----

// expected-error @below {{address width must be between 1 and 4096 bits, but got 4294967295}}
func.func private @f(!mavo.memory<4294967295>)
