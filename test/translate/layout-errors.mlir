// Every output that needs words lays the program out first; what cannot be
// laid out is an error at the instruction, naming the label and the
// distance, and nothing is written.

// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-listing %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-assembly --asm-syntax=standard %s -split-input-file -verify-diagnostics
// An object refers to the labels it does not place, which another object
// defines (object-undefined.test); everything after the first case is an
// error in an object too.
// RUN: sed -e '1,/^\/\/ -----$/d' %s | mavotest-translate --emit-object - -split-input-file -verify-diagnostics -o /dev/null

// A label that no mavo.label places has no address, whatever refers to it.
%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%loop = mavo.constant #mavo.label<"loop">
%high = mavo.constant #mavo.label<"high">
%placed = mavo.constant #mavo.label<"placed">
mavo.label %placed
// expected-error @below {{'mavotest.bne' op operand #2 (%loop) is the label "loop", which is never placed in the program}}
mavotest.bne %zero, %zero, %loop : !mavo.label
// expected-error @below {{'mavotest.jal' op operand #1 (%loop) is the label "loop", which is never placed in the program}}
mavotest.jal %ra, %loop : !mavo.label
// expected-error @below {{'mavotest.lui' op operand #1 (%high) is the label "high", which is never placed}}
mavotest.lui %ra, %high : !mavo.label
// expected-error @below {{'mavotest.auipc' op operand #1 (%high) is the label "high", which is never placed}}
mavotest.auipc %ra, %high : !mavo.label
// expected-error @below {{'mavotest.la' op operand #1 (%high) is the label "high", which is never placed}}
mavotest.la %ra, %high : !mavo.label
mavotest.jal %ra, %placed : !mavo.label

// -----

// A memory operand of la has no address in the program.
%a0 = mavo.constant #mavotest.a0
%buffer = mavotest.constant_test !mavo.memory<32> {value = #mavo.label<"buffer">}
// expected-error @below {{'mavotest.la' op operand #1 (%buffer) is a memory, which the program does not place; only a label or a number has an address to load}}
mavotest.la %a0, %buffer : !mavo.memory<32>
