// RUN: mavotest-translate --emit-assembly %s | FileCheck %s --check-prefix=ASM
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN

// Operand values may come from any constant-like operation, here the
// dialect's own constant_test beside the host's constant.

// ASM:      add a0, a1, t6
// ASM-NEXT: lw a0, -4(sp)
// ASM-NOT:  {{.}}
// BIN:      1F58533
// BIN-NEXT: FFC12503
// BIN-NOT:  {{.}}
%a0 = mavotest.constant_test !mavotest.ireg {value = #mavotest.a0}
%a1 = mavotest.constant_test !mavotest.ireg {value = #mavotest.a1}
%t6 = mavo.constant #mavotest.t6
%sp = mavotest.constant_test !mavotest.ireg {value = #mavotest.sp}
%off = mavotest.constant_test !mavo.imm<12> {value = #mavo.imm<12, -4>}
mavotest.add %a0, %a1, %t6
mavotest.lw %a0, %sp, %off
