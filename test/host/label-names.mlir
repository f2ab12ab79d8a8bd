// A label's name is written into assembly text as it is: only symbol names
// that assemblers read as one token are accepted, and the refused name is
// shown escaped. Each chunk fails alone.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/../malformed/Inputs/each-chunk-fails.py %s mavotest-opt

// An empty name would leave an operand list open (`bne a0, a1, `).
// expected-error @below {{label name "" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"">

// -----

// A line break or carriage return would start another statement.
// expected-error @below {{label name "loop\0Aloop:\0Aecall" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"loop\0Aloop:\0Aecall">

// -----

// expected-error @below {{label name "loop\0D" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"loop\0D">

// -----

// Nor may a NUL byte be written raw.
// expected-error @below {{label name "lo\00op" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"lo\00op">

// -----

// Separators and operators of assembly syntax.
// expected-error @below {{label name "loop body" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"loop body">

// -----

// expected-error @below {{label name "a,b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a,b">

// -----

// expected-error @below {{label name "a:b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a:b">

// -----

// expected-error @below {{label name "a#b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a#b">

// -----

// expected-error @below {{label name "a;b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a;b">

// -----

// expected-error @below {{label name "x+4" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"x+4">

// -----

// expected-error @below {{label name "-x" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"-x">

// -----

// expected-error @below {{label name "%hi(x)" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"%hi(x)">

// -----

// expected-error @below {{label name "a\22b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a\"b">

// -----

// expected-error @below {{label name "a\\b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"a\\b">

// -----

// A leading digit reads as a number or a local label reference.
// expected-error @below {{label name "1f" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"1f">

// -----

// expected-error @below {{label name "0" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"0">

// -----

// Bytes outside ASCII.
// expected-error @below {{label name "caf\C3\A9" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"caf\C3\A9">

// -----

// expected-error @below {{label name "\7F" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.constant #mavo.label<"\7F">

// -----

// The generic form, and a label anywhere else an attribute may stand.
// expected-error @below {{label name "a b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = "mavo.constant"() <{value = #mavo.label<"a b">}> : () -> !mavo.label

// -----

// expected-error @below {{label name "a b" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
func.func private @f() attributes {target = #mavo.label<"a b">}

// -----

// The branch target of the injection example.
%a0 = mavo.constant #mavotest.a0
// expected-error @below {{label name "loop\0Aloop:\0Aecall" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%l = mavo.constant #mavo.label<"loop\nloop:\necall">
mavotest.bne %a0, %a0, %l : !mavo.label

// -----

// `.` alone is the location counter: `la a0, .` would load another address.
// expected-error @below {{label name "." is the location counter, not a symbol name}}
%0 = mavo.constant #mavo.label<".">

// -----

// Names that llvm-mc does not read as one symbol.
// expected-error @below {{label name "$" is not a symbol name: llvm-mc reads '$' as part of a name only before a letter or '_'}}
%0 = mavo.constant #mavo.label<"$">

// -----

// expected-error @below {{label name "$." is not a symbol name: llvm-mc reads '$' as part of a name only before a letter or '_'}}
%0 = mavo.constant #mavo.label<"$.">

// -----

// expected-error @below {{label name "$1x" is not a symbol name: llvm-mc reads '$' as part of a name only before a letter or '_'}}
%0 = mavo.constant #mavo.label<"$1x">

// -----

// expected-error @below {{label name ".1" is not a symbol name: '.' and a digit start a number}}
%0 = mavo.constant #mavo.label<".1">

// -----

// Names of the sections that the assemblers and our objects hold, which
// they define as symbols of their own.
// expected-error @below {{label name ".text" is the name of a section}}
%0 = mavo.constant #mavo.label<".text">

// -----

// expected-error @below {{label name ".data" is the name of a section}}
%0 = mavo.constant #mavo.label<".data">

// -----

// expected-error @below {{label name ".bss" is the name of a section}}
%0 = mavo.constant #mavo.label<".bss">

// -----

// expected-error @below {{label name ".symtab" is the name of a section}}
%0 = mavo.constant #mavo.label<".symtab">

// -----

// expected-error @below {{label name ".strtab" is the name of a section}}
%0 = mavo.constant #mavo.label<".strtab">

// -----

// expected-error @below {{label name ".rela.text" is the name of a section}}
%0 = mavo.constant #mavo.label<".rela.text">
