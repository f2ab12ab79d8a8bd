// RUN: %python %S/exit_status.py mavotest-run %s --set a0=5 --text-address=0x1000 2>&1 | FileCheck %s --check-prefix=EXIT
// RUN: %python %S/exit_status.py mavotest-run %s --set=x10=0x5 --text-address=4096 --trace 2>&1 | FileCheck %s --check-prefix=TRACE
// RUN: %python %S/exit_status.py mavotest-run %s --set a0=5 --max-steps 3 2>&1 | FileCheck %s --check-prefix=LIMIT
// RUN: %python %S/exit_status.py mavotest-run %s 2>&1 | FileCheck %s --check-prefix=DEFAULT
// RUN: %python %S/exit_status.py mavotest-run %s --set a0=2 --set a0=1 --set ra=-1 --report=%t | FileCheck %s --check-prefix=QUIET --allow-empty
// RUN: FileCheck %s --check-prefix=FILE < %t
// RUN: mavotest-run %s --set a0=1 --set sp=3 -o %t.o || true
// RUN: %python %S/exit_status.py mavotest-run %s --set a0=010 2>&1 | FileCheck %s --check-prefix=DECIMAL
// RUN: %python %S/exit_status.py mavotest-run %s --set a0=0x0A 2>&1 | FileCheck %s --check-prefix=DECIMAL
// RUN: FileCheck %s --check-prefix=SP < %t.o

// a1 = a0 + (a0 - 1) + ... + 1, doubled by a call; the exit status is a1.
%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%a7 = mavo.constant #mavotest.a7
%c0 = mavo.constant #mavo.imm<12, 0>
%minus1 = mavo.constant #mavo.imm<12, -1>
%exit = mavo.constant #mavo.imm<12, 93>
%loop = mavo.constant #mavo.label<"loop">
%double = mavo.constant #mavo.label<"double">
%sum = mavo.constant #mavo.label<"spike.pre.printreg.x11.sum">
%other = mavo.constant #mavo.label<"spike.pre.printreg.x99.sum">

mavotest.addi %a1, %zero, %c0
mavo.label %loop
mavotest.add %a1, %a1, %a0
mavotest.addi %a0, %a0, %minus1
mavotest.bne %a0, %zero, %loop : !mavo.label
mavotest.jal %ra, %double : !mavo.label
mavo.label %sum
mavo.label %other
mavotest.addi %a7, %zero, %exit
mavotest.add %a0, %a1, %zero
mavotest.ecall
mavo.label %double
mavotest.add %a1, %a1, %a1
mavotest.jalr %zero, %ra, %c0

// EXIT:      spike.pre.printreg.x11.sum: 0x1e
// EXIT-NEXT: stop: exit (status 30)
// EXIT-NEXT: steps: 22
// EXIT-NEXT: pc: 0000101c
// EXIT-NEXT: x0/zero 00000000
// EXIT-NEXT: x1/ra 00001014
// EXIT-NEXT: x2/sp 40800000
// EXIT:      x10/a0 0000001e
// EXIT-NEXT: x11/a1 0000001e
// EXIT:      x17/a7 0000005d
// EXIT:      x31/t6 00000000
// EXIT-NEXT: exit status: 30
// EXIT-NOT:  {{.}}

// Per step: pc, word, standard assembly (labels by name) and the register
// written with its new value; the probe when its label is reached.
// TRACE:      00001000 00000593  addi a1, zero, 0                 x11/a1 = 00000000
// TRACE-NEXT: 00001004 00a585b3  add a1, a1, a0                   x11/a1 = 00000005
// TRACE-NEXT: 00001008 fff50513  addi a0, a0, -1                  x10/a0 = 00000004
// TRACE-NEXT: 0000100c fe051ce3  bne a0, zero, loop{{$}}
// TRACE-NEXT: 00001004 00a585b3  add a1, a1, a0                   x11/a1 = 00000009
// TRACE:      00001008 fff50513  addi a0, a0, -1                  x10/a0 = 00000000
// TRACE-NEXT: 0000100c fe051ce3  bne a0, zero, loop{{$}}
// TRACE-NEXT: 00001010 010000ef  jal ra, double                   x1/ra = 00001014
// TRACE-NEXT: 00001020 00b585b3  add a1, a1, a1                   x11/a1 = 0000001e
// TRACE-NEXT: 00001024 00008067  jalr zero, 0(ra){{$}}
// TRACE-NEXT: spike.pre.printreg.x11.sum: 0x1e
// TRACE-NEXT: 00001014 05d00893  addi a7, zero, 93                x17/a7 = 0000005d
// TRACE-NEXT: 00001018 00058533  add a0, a1, zero                 x10/a0 = 0000001e
// TRACE-NEXT: 0000101c 00000073  ecall{{$}}
// TRACE-NEXT: stop: exit (status 30)
// TRACE:      exit status: 30

// LIMIT:      stop: step limit
// LIMIT-NEXT: steps: 3
// LIMIT-NEXT: pc: 0000000c
// LIMIT:      x10/a0 00000004
// LIMIT-NEXT: x11/a1 00000005
// LIMIT:      exit status: 124

// a0 = 0 counts down through 2^32 values: the default limit ends the run.
// DEFAULT:      stop: step limit
// DEFAULT-NEXT: steps: 1000000
// DEFAULT:      exit status: 124

// The last --set of a register wins; -1 is 0xffffffff. With --report the
// report goes to the file and nothing to the terminal but the status.
// QUIET:      exit status: 2
// QUIET-NOT:  {{.}}
// FILE:      stop: exit (status 2)
// FILE:      x1/ra 00000014

// sp starts at the top of the stack area unless set.
// SP: x2/sp 00000003

// A leading zero is no octal: 010 is ten, as 0x0A is; the sum of 1 to 10,
// doubled.
// DECIMAL: stop: exit (status 110)
// DECIMAL: exit status: 110
