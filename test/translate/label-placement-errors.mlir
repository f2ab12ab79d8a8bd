// A label is placed once in a program and by its name, in every output,
// the instructions' own texts included.

// RUN: mavotest-translate --emit-assembly %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-assembly --asm-syntax=standard %s -split-input-file -verify-diagnostics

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

// One program is every function of the input: a label placed in two of them
// is placed twice.
func.func @first() {
  %l = mavo.constant #mavo.label<"shared">
  // expected-note @below {{first placed here}}
  mavo.label %l
  mavotest.ecall
  return
}
func.func @second() {
  %l = mavo.constant #mavo.label<"shared">
  // expected-error @below {{'mavo.label' op places the label "shared" a second time}}
  mavo.label %l
  mavotest.ecall
  return
}

// -----

// Every output needs the name of every label placed.
func.func @unknown(%l: !mavo.label) {
  // expected-error @below {{'mavo.label' op places a label that is not a constant; emission needs its name}}
  mavo.label %l
  mavotest.ecall
  return
}
