// A program with an instruction that cannot be emitted writes nothing at
// all, in any format and to either destination, although the
// instructions around it could be emitted.

// RUN: not mavotest-translate --emit-assembly %s 2>%t.err >%t.stdout
// RUN: count 0 < %t.stdout
// RUN: FileCheck %s < %t.err
// RUN: not mavotest-translate --emit-binary %s 2>%t.err >%t.stdout
// RUN: count 0 < %t.stdout
// RUN: FileCheck %s < %t.err

// RUN: not mavotest-translate --emit-listing %s 2>%t.err >%t.stdout
// RUN: count 0 < %t.stdout
// RUN: FileCheck %s < %t.err
// RUN: not mavotest-translate --emit-assembly --asm-syntax=standard %s 2>%t.err >%t.stdout
// RUN: count 0 < %t.stdout
// RUN: FileCheck %s < %t.err

// An output file is not left behind either, not even the one that was there.
// RUN: echo stale >%t.out
// RUN: not mavotest-translate --emit-binary %s -o %t.out 2>/dev/null
// RUN: not test -e %t.out
// RUN: echo stale >%t.o
// RUN: not mavotest-translate --emit-object %s -o %t.o 2>/dev/null
// RUN: not test -e %t.o

// CHECK: error: 'mavotest.sub' op operand #2 (%unknown) is not a constant

func.func @program(%unknown: !mavotest.ireg) {
  %a0 = mavo.constant #mavotest.a0
  %off = mavo.constant #mavo.imm<13, 8>
  mavotest.add %a0, %a0, %a0
  mavotest.beq %a0, %a0, %off : !mavo.imm<13>
  mavotest.sub %a0, %a0, %unknown
  mavotest.ecall
  return
}
