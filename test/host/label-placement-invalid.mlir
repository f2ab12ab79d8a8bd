// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// The operand is a label.
%imm = mavo.constant #mavo.imm<12, 1>
// expected-error @below {{'mavo.label' op operand #0 must be a reference to a label, but got '!mavo.imm<12>'}}
"mavo.label"(%imm) : (!mavo.imm<12>) -> ()

// -----

// A label is placed once: the second place is the error, the first a note.
%l = mavo.constant #mavo.label<"loop">
// expected-note @below {{first placed here}}
mavo.label %l
mavotest.ecall
// expected-error @below {{'mavo.label' op places the label "loop" a second time}}
mavo.label %l

// -----

// Two constants of one name are one label.
%a = mavo.constant #mavo.label<"x">
%b = mavo.constant #mavo.label<"x">
%c = mavo.constant #mavo.label<"y">
// expected-note @below {{first placed here}}
mavo.label %a
mavo.label %c
mavotest.ecall
// expected-error @below {{places the label "x" a second time}}
mavo.label %b

// -----

// Every placement after the first is reported, each against the first.
%a = mavo.constant #mavo.label<"x">
%c = mavo.constant #mavo.label<"y">
// expected-note @below {{first placed here}}
mavo.label %a
// expected-note @below {{first placed here}}
mavo.label %c
// expected-error @below {{places the label "x" a second time}}
mavo.label %a
mavotest.ecall
// expected-error @below {{places the label "y" a second time}}
mavo.label %c

// -----

// Also inside a function, where every label after the first only looks back
// to the one before it.
func.func @f() {
  %a = mavo.constant #mavo.label<"a">
  %b = mavo.constant #mavo.label<"b">
  mavo.label %a
  mavotest.ecall
  // expected-note @below {{first placed here}}
  mavo.label %b
  mavotest.ecall
  // expected-error @below {{places the label "b" a second time}}
  mavo.label %b
  return
}
