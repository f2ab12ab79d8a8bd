// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Stores: operand 0 is the stored value, operand 1 the base, operand 2 the
// offset.

%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%sp = mavo.constant #mavotest.sp
%s0 = mavo.constant #mavotest.s0
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%t6 = mavo.constant #mavotest.t6
%i8 = mavo.constant #mavo.imm<12, 8>
%iminus1 = mavo.constant #mavo.imm<12, -1>
%iminus20 = mavo.constant #mavo.imm<12, -20>
%i2047 = mavo.constant #mavo.imm<12, 2047>
%iminus2048 = mavo.constant #mavo.imm<12, -2048>
%i0 = mavo.constant #mavo.imm<12, 0>

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.sb %a0, %sp, %i8
// ASM: sb a0, 8(sp)
// BIN: A10423
mavotest.sh %a0, %sp, %i8
// ASM-NEXT: sh a0, 8(sp)
// BIN-NEXT: A11423
mavotest.sw %a0, %sp, %i8
// ASM-NEXT: sw a0, 8(sp)
// BIN-NEXT: A12423
mavotest.sb %a0, %sp, %iminus1
// ASM-NEXT: sb a0, -1(sp)
// BIN-NEXT: FEA10FA3
mavotest.sh %a1, %s0, %iminus20
// ASM-NEXT: sh a1, -20(s0)
// BIN-NEXT: FEB41623
mavotest.sw %t6, %a1, %i2047
// ASM-NEXT: sw t6, 2047(a1)
// BIN-NEXT: 7FF5AFA3
mavotest.sw %ra, %sp, %iminus2048
// ASM-NEXT: sw ra, -2048(sp)
// BIN-NEXT: 80112023
mavotest.sw %zero, %zero, %i0
// ASM-NEXT: sw zero, 0(zero)
// BIN-NEXT: 2023
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
