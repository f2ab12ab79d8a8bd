// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Register-register ALU: rd a0, rs1 a1, rs2 a2; then all operands zero; then t6
// everywhere.

%zero = mavo.constant #mavotest.zero
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%a2 = mavo.constant #mavotest.a2
%t6 = mavo.constant #mavotest.t6

// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.add %a0, %a1, %a2
// ASM: add a0, a1, a2
// BIN: C58533
mavotest.sub %a0, %a1, %a2
// ASM-NEXT: sub a0, a1, a2
// BIN-NEXT: 40C58533
mavotest.sll %a0, %a1, %a2
// ASM-NEXT: sll a0, a1, a2
// BIN-NEXT: C59533
mavotest.slt %a0, %a1, %a2
// ASM-NEXT: slt a0, a1, a2
// BIN-NEXT: C5A533
mavotest.sltu %a0, %a1, %a2
// ASM-NEXT: sltu a0, a1, a2
// BIN-NEXT: C5B533
mavotest.xor %a0, %a1, %a2
// ASM-NEXT: xor a0, a1, a2
// BIN-NEXT: C5C533
mavotest.srl %a0, %a1, %a2
// ASM-NEXT: srl a0, a1, a2
// BIN-NEXT: C5D533
mavotest.sra %a0, %a1, %a2
// ASM-NEXT: sra a0, a1, a2
// BIN-NEXT: 40C5D533
mavotest.or %a0, %a1, %a2
// ASM-NEXT: or a0, a1, a2
// BIN-NEXT: C5E533
mavotest.and %a0, %a1, %a2
// ASM-NEXT: and a0, a1, a2
// BIN-NEXT: C5F533
mavotest.add %zero, %zero, %zero
// ASM-NEXT: add zero, zero, zero
// BIN-NEXT: 33
mavotest.sub %zero, %zero, %zero
// ASM-NEXT: sub zero, zero, zero
// BIN-NEXT: 40000033
mavotest.sll %zero, %zero, %zero
// ASM-NEXT: sll zero, zero, zero
// BIN-NEXT: 1033
mavotest.slt %zero, %zero, %zero
// ASM-NEXT: slt zero, zero, zero
// BIN-NEXT: 2033
mavotest.sltu %zero, %zero, %zero
// ASM-NEXT: sltu zero, zero, zero
// BIN-NEXT: 3033
mavotest.xor %zero, %zero, %zero
// ASM-NEXT: xor zero, zero, zero
// BIN-NEXT: 4033
mavotest.srl %zero, %zero, %zero
// ASM-NEXT: srl zero, zero, zero
// BIN-NEXT: 5033
mavotest.sra %zero, %zero, %zero
// ASM-NEXT: sra zero, zero, zero
// BIN-NEXT: 40005033
mavotest.or %zero, %zero, %zero
// ASM-NEXT: or zero, zero, zero
// BIN-NEXT: 6033
mavotest.and %zero, %zero, %zero
// ASM-NEXT: and zero, zero, zero
// BIN-NEXT: 7033
mavotest.add %t6, %t6, %t6
// ASM-NEXT: add t6, t6, t6
// BIN-NEXT: 1FF8FB3
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
