// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Loads and jalr: destination, base, offset; the offset prints signed before
// the base in parentheses.

%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%sp = mavo.constant #mavotest.sp
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%t6 = mavo.constant #mavotest.t6
%i16 = mavo.constant #mavo.imm<12, 16>
%iminus4 = mavo.constant #mavo.imm<12, -4>
%iminus2048 = mavo.constant #mavo.imm<12, -2048>
%i2047 = mavo.constant #mavo.imm<12, 2047>
%iminus1 = mavo.constant #mavo.imm<12, -1>
%i0 = mavo.constant #mavo.imm<12, 0>

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.lb %a0, %sp, %i16
// ASM: lb a0, 16(sp)
// BIN: 1010503
mavotest.lh %a0, %sp, %i16
// ASM-NEXT: lh a0, 16(sp)
// BIN-NEXT: 1011503
mavotest.lw %a0, %sp, %i16
// ASM-NEXT: lw a0, 16(sp)
// BIN-NEXT: 1012503
mavotest.lbu %a0, %sp, %i16
// ASM-NEXT: lbu a0, 16(sp)
// BIN-NEXT: 1014503
mavotest.lhu %a0, %sp, %i16
// ASM-NEXT: lhu a0, 16(sp)
// BIN-NEXT: 1015503
mavotest.lw %a0, %sp, %iminus4
// ASM-NEXT: lw a0, -4(sp)
// BIN-NEXT: FFC12503
mavotest.lw %a0, %sp, %iminus2048
// ASM-NEXT: lw a0, -2048(sp)
// BIN-NEXT: 80012503
mavotest.lw %a0, %sp, %i2047
// ASM-NEXT: lw a0, 2047(sp)
// BIN-NEXT: 7FF12503
mavotest.lhu %t6, %a1, %iminus1
// ASM-NEXT: lhu t6, -1(a1)
// BIN-NEXT: FFF5DF83
mavotest.lb %a0, %a1, %i0
// ASM-NEXT: lb a0, 0(a1)
// BIN-NEXT: 58503
mavotest.jalr %ra, %a0, %i0
// ASM-NEXT: jalr ra, 0(a0)
// BIN-NEXT: 500E7
mavotest.jalr %zero, %ra, %i0
// ASM-NEXT: jalr zero, 0(ra)
// BIN-NEXT: 8067
mavotest.jalr %ra, %a0, %iminus4
// ASM-NEXT: jalr ra, -4(a0)
// BIN-NEXT: FFC500E7
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
