// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Immediate ALU and shift-immediate: rd a0, rs1 a1; then addi on zero, zero, 0.
// 12-bit immediates print signed, shift amounts unsigned.

%zero = mavo.constant #mavotest.zero
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%i5 = mavo.constant #mavo.imm<12, 5>
%iminus1 = mavo.constant #mavo.imm<12, -1>
%iminus2048 = mavo.constant #mavo.imm<12, -2048>
%i2047 = mavo.constant #mavo.imm<12, 2047>
%i0 = mavo.constant #mavo.imm<12, 0>
%shift3 = mavo.constant #mavo.imm<5, 3>
%shift31 = mavo.constant #mavo.imm<5, 31>

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.addi %a0, %a1, %i5
// ASM: addi a0, a1, 5
// BIN: 558513
mavotest.addi %a0, %a1, %iminus1
// ASM-NEXT: addi a0, a1, -1
// BIN-NEXT: FFF58513
mavotest.addi %a0, %a1, %iminus2048
// ASM-NEXT: addi a0, a1, -2048
// BIN-NEXT: 80058513
mavotest.slti %a0, %a1, %i2047
// ASM-NEXT: slti a0, a1, 2047
// BIN-NEXT: 7FF5A513
mavotest.sltiu %a0, %a1, %iminus1
// ASM-NEXT: sltiu a0, a1, -1
// BIN-NEXT: FFF5B513
mavotest.xori %a0, %a1, %i5
// ASM-NEXT: xori a0, a1, 5
// BIN-NEXT: 55C513
mavotest.ori %a0, %a1, %i5
// ASM-NEXT: ori a0, a1, 5
// BIN-NEXT: 55E513
mavotest.andi %a0, %a1, %iminus1
// ASM-NEXT: andi a0, a1, -1
// BIN-NEXT: FFF5F513
mavotest.slli %a0, %a1, %shift3
// ASM-NEXT: slli a0, a1, 3
// BIN-NEXT: 359513
mavotest.srli %a0, %a1, %shift31
// ASM-NEXT: srli a0, a1, 31
// BIN-NEXT: 1F5D513
mavotest.srai %a0, %a1, %shift3
// ASM-NEXT: srai a0, a1, 3
// BIN-NEXT: 4035D513
mavotest.srai %a0, %a1, %shift31
// ASM-NEXT: srai a0, a1, 31
// BIN-NEXT: 41F5D513
mavotest.addi %zero, %zero, %i0
// ASM-NEXT: addi zero, zero, 0
// BIN-NEXT: 13
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
