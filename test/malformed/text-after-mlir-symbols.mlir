// Text that does not lex after what MLIR's parser itself reads past our
// attributes (a written type, the `#mavo<...>` form) or after an attribute of
// another dialect: MLIR's parser reports it and then goes on, which no
// dialect's parser can see. Reading a program through the program library
// fails on any error reported, so mavotest-translate and mavotest-run refuse
// these with exit status 1 and no output.
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-translate --emit-binary
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-translate --emit-assembly --asm-syntax=standard
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-run
// RUN: not mavotest-translate --emit-binary %s -split-input-file -o %t.hex 2>/dev/null
// RUN: not test -e %t.hex

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%z = mavo.constant #mavotest.zero : i32 @

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%i = mavo.constant #mavo<imm<3, 1>> @

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
func.func private @f() attributes {a = #arith.fastmath<fast> @}
