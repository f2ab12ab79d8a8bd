// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics

// Binary emission needs a machine word for every instruction.

%a0 = mavo.constant #mavotest.a0
%data = mavo.constant #mavo.label<"data">
%address = mavo.constant #mavo.imm<32, 4096>
// expected-error @below {{'mavotest.la' op has no machine encoding: load-address is a pseudo-instruction that an assembler expands into auipc and addi once the address is known; emit it as assembly text}}
mavotest.la %a0, %data : !mavo.label
// Also when its address is already a number.
// expected-error @below {{'mavotest.la' op has no machine encoding}}
mavotest.la %a0, %address : !mavo.imm<32>

// -----

// A label target has no value until the program is laid out.
%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%loop = mavo.constant #mavo.label<"loop">
%high = mavo.constant #mavo.label<"high">
// expected-error @below {{'mavotest.bne' op operand #2 (%loop) is the label "loop"; it must be resolved to an immediate before binary emission}}
mavotest.bne %zero, %zero, %loop : !mavo.label
// expected-error @below {{'mavotest.jal' op operand #1 (%loop) is the label "loop"; it must be resolved}}
mavotest.jal %ra, %loop : !mavo.label
// expected-error @below {{'mavotest.lui' op operand #1 (%high) is the label "high"; it must be resolved}}
mavotest.lui %ra, %high : !mavo.label
// expected-error @below {{'mavotest.auipc' op operand #1 (%high) is the label "high"; it must be resolved}}
mavotest.auipc %ra, %high : !mavo.label
