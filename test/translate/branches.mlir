// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Branches to immediate offsets: the offset prints as its unsigned 13-bit
// value; bit 0 is not encoded (9 encodes as 8).

%zero = mavo.constant #mavotest.zero
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%t6 = mavo.constant #mavotest.t6
%off8 = mavo.constant #mavo.imm<13, 8>
%off0 = mavo.constant #mavo.imm<13, 0>
%offminus4 = mavo.constant #mavo.imm<13, -4>
%offminus4096 = mavo.constant #mavo.imm<13, -4096>
%off4094 = mavo.constant #mavo.imm<13, 4094>
%off9 = mavo.constant #mavo.imm<13, 9>

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.beq %a0, %a1, %off8 : !mavo.imm<13>
// ASM: beq a0, a1, 8
// BIN: B50463
mavotest.bne %a0, %a1, %off8 : !mavo.imm<13>
// ASM-NEXT: bne a0, a1, 8
// BIN-NEXT: B51463
mavotest.blt %a0, %a1, %off8 : !mavo.imm<13>
// ASM-NEXT: blt a0, a1, 8
// BIN-NEXT: B54463
mavotest.bge %a0, %a1, %off8 : !mavo.imm<13>
// ASM-NEXT: bge a0, a1, 8
// BIN-NEXT: B55463
mavotest.bltu %a0, %a1, %off8 : !mavo.imm<13>
// ASM-NEXT: bltu a0, a1, 8
// BIN-NEXT: B56463
mavotest.bgeu %a0, %a1, %off8 : !mavo.imm<13>
// ASM-NEXT: bgeu a0, a1, 8
// BIN-NEXT: B57463
mavotest.beq %zero, %zero, %off0 : !mavo.imm<13>
// ASM-NEXT: beq zero, zero, 0
// BIN-NEXT: 63
mavotest.bne %zero, %zero, %offminus4 : !mavo.imm<13>
// ASM-NEXT: bne zero, zero, 8188
// BIN-NEXT: FE001EE3
mavotest.blt %a0, %a1, %offminus4096 : !mavo.imm<13>
// ASM-NEXT: blt a0, a1, 4096
// BIN-NEXT: 80B54063
mavotest.bgeu %t6, %a0, %off4094 : !mavo.imm<13>
// ASM-NEXT: bgeu t6, a0, 4094
// BIN-NEXT: 7EAFFFE3
mavotest.beq %a0, %a1, %off9 : !mavo.imm<13>
// ASM-NEXT: beq a0, a1, 9
// BIN-NEXT: B50463
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
