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

// An output file is not left behind either; the one that was there stays
// as it was, and no temporary file is left beside it.
// RUN: rm -rf %t.dir && mkdir %t.dir && echo stale >%t.dir/out
// RUN: not mavotest-translate --emit-binary %s -o %t.dir/out 2>/dev/null
// RUN: not mavotest-translate --emit-object %s -o %t.dir/new.o 2>/dev/null
// RUN: ls %t.dir | FileCheck %s --check-prefix=LEFT --implicit-check-not={{.}}
// RUN: FileCheck %s --check-prefix=STALE < %t.dir/out
// LEFT: out
// STALE: {{^stale$}}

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
