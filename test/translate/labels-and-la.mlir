// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines

// Label targets and the load-address pseudo-instruction have assembly text
// only: labels print their name.

%ra = mavo.constant #mavotest.ra
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%loop = mavo.constant #mavo.label<"loop">
%main = mavo.constant #mavo.label<"main">
%data = mavo.constant #mavo.label<"data">
%address = mavo.constant #mavo.imm<32, 4096>

// ASM-NOT: {{.}}
mavotest.beq %a0, %a1, %loop : !mavo.label
// ASM: beq a0, a1, loop
mavotest.jal %ra, %main : !mavo.label
// ASM-NEXT: jal ra, main
mavotest.lui %a0, %data : !mavo.label
// ASM-NEXT: lui a0, data
mavotest.auipc %a0, %data : !mavo.label
// ASM-NEXT: auipc a0, data
mavotest.la %a0, %data : !mavo.label
// ASM-NEXT: la a0, data
mavotest.la %a0, %address : !mavo.imm<32>
// ASM-NEXT: la a0, 4096
// ASM-NOT: {{.}}
