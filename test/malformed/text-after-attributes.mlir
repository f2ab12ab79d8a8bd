// Text that does not lex right after an attribute or type of ours: MLIR's
// lexer reports it (twice at the same place, since the text is lexed once
// before our parser runs and once by it), and the program is refused, by every tool and by the
// stock mlir-opt with the plugin, with exit status 1 and no output. The
// token after an attribute of MLIR's own is refused by MLIR itself.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-translate --emit-binary
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-run
// RUN: %python %S/Inputs/each-chunk-fails.py %s %stock_mlir_opt --load-dialect-plugin=%plugin
// RUN: not mavotest-translate --emit-binary %s -split-input-file -o %t.hex 2>/dev/null
// RUN: not test -e %t.hex

// A comment ends at a carriage return: what follows it is lexed.
// RUN: printf '%%%%z = mavo.constant #mavotest.zero // c\r@\n' | not mavotest-opt 2>&1 | FileCheck --check-prefix=CR %s
// CR: error: @ identifier expected to start with letter or '_'
// CR-NOT: module
// A NUL byte is skipped as a blank.
// RUN: printf '%%%%z = mavo.constant #mavotest.zero \000 @\n' | not mavotest-opt 2>&1 | FileCheck --check-prefix=NUL %s
// NUL: error: @ identifier expected to start with letter or '_'
// NUL-NOT: module

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%z = mavo.constant #mavotest.zero @

// -----

// expected-error @below {{expected '"' in string literal}}
%z = mavo.constant #mavotest.zero "abc

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%c = mavo.constant #mavotest.cpu<3> @

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%i = mavo.constant #mavo.imm<12, 1> @

// -----

// expected-error @below {{expected '"' in string literal}}
%l = mavo.constant #mavo.label<"x"> "

// -----

// A type of ours ends the text just the same.
// expected-error @below {{@ identifier expected to start with letter or '_'}}
%i = mavo.constant 1 : !mavo.imm<3> @

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
func.func private @f() -> !mavotest.ireg @

// -----

// expected-error @below {{@ identifier expected to start with letter or '_'}}
%z = mavo.constant #mavotest.zero : !mavotest.ireg @

// -----

// In an attribute dictionary, and after a comment.
// expected-error @below {{@ identifier expected to start with letter or '_'}}
func.func private @f() attributes {a = #mavo.label<"x"> @}

// -----

%z = mavo.constant #mavotest.zero // the next line does not lex
// expected-error @below {{@ identifier expected to start with letter or '_'}}
@

// -----

// An attribute or type whose text goes on past what it reads: MLIR's parser
// would drop the rest unread.
// expected-error @below {{unexpected text at the end of the attribute}}
%z = mavo.constant #mavotest.zero<1>

// -----

// expected-error @below {{unexpected text at the end of the type}}
func.func private @f(!mavotest.ireg<32>)
