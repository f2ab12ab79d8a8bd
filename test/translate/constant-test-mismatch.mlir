// RUN: mavotest-translate --emit-assembly %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics

// constant_test does not tie its value to its result type; a value that is
// not of the operand's type has no text and is refused.

%a0 = mavo.constant #mavotest.a0
%bad = mavotest.constant_test !mavotest.ireg {value = #mavo.imm<12, 5>}
// expected-error @below {{'mavotest.add' op operand #2 (%bad) holds #mavo.imm<12, 5> : !mavo.imm<12>, which is not a value of type '!mavotest.ireg'}}
mavotest.add %a0, %a0, %bad

// -----

%a0 = mavo.constant #mavotest.a0
%wide = mavotest.constant_test !mavo.imm<12> {value = #mavo.imm<13, 5>}
// expected-error @below {{'mavotest.addi' op operand #2 (%wide) holds #mavo.imm<13, 5> : !mavo.imm<13>, which is not a value of type '!mavo.imm<12>'}}
mavotest.addi %a0, %a0, %wide
