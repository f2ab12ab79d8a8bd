// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// lui and auipc print their full 32-bit value unsigned and encode its upper 20
// bits; jal prints its offset signed.

%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%a0 = mavo.constant #mavotest.a0
%u12345000 = mavo.constant #mavo.imm<32, 0x12345000>
%u80000000 = mavo.constant #mavo.imm<32, 0x80000000>
%u4095 = mavo.constant #mavo.imm<32, 4095>
%u4096 = mavo.constant #mavo.imm<32, 4096>
%j2048 = mavo.constant #mavo.imm<21, 2048>
%j8 = mavo.constant #mavo.imm<21, 8>
%jminus2 = mavo.constant #mavo.imm<21, -2>
%jminus1048576 = mavo.constant #mavo.imm<21, -1048576>

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.lui %a0, %u12345000 : !mavo.imm<32>
// ASM: lui a0, 305418240
// BIN: 12345537
mavotest.lui %a0, %u80000000 : !mavo.imm<32>
// ASM-NEXT: lui a0, 2147483648
// BIN-NEXT: 80000537
mavotest.lui %a0, %u4095 : !mavo.imm<32>
// ASM-NEXT: lui a0, 4095
// BIN-NEXT: 537
mavotest.auipc %a0, %u4096 : !mavo.imm<32>
// ASM-NEXT: auipc a0, 4096
// BIN-NEXT: 1517
mavotest.jal %ra, %j2048 : !mavo.imm<21>
// ASM-NEXT: jal ra, 2048
// BIN-NEXT: 1000EF
mavotest.jal %ra, %j8 : !mavo.imm<21>
// ASM-NEXT: jal ra, 8
// BIN-NEXT: 8000EF
mavotest.jal %zero, %jminus2 : !mavo.imm<21>
// ASM-NEXT: jal zero, -2
// BIN-NEXT: FFFFF06F
mavotest.jal %ra, %jminus1048576 : !mavo.imm<21>
// ASM-NEXT: jal ra, -1048576
// BIN-NEXT: 800000EF
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
