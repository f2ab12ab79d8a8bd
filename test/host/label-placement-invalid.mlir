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

// Also inside a function, and for a label given as an argument.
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

// -----

func.func @argument(%l: !mavo.label) {
  // expected-note @below {{first placed here}}
  mavo.label %l
  mavotest.ecall
  // expected-error @below {{'mavo.label' op places its label a second time}}
  mavo.label %l
  return
}

// -----

// Values of one name are one label too, which only a whole program's
// outputs see (test/translate/label-placement-errors.mlir).
%a = mavo.constant #mavo.label<"x">
%b = mavo.constant #mavo.label<"x">
mavo.label %a
mavotest.ecall
mavo.label %b
