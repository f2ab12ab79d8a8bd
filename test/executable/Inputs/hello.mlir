// Writes "hi\n" from the stack to standard output, then exits with the
// number of bytes written plus 40 (43). The entry is _start, after a first
// instruction that must not run (it would make the status 1).
%zero = mavo.constant #mavotest.zero
%sp = mavo.constant #mavotest.sp
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%a2 = mavo.constant #mavotest.a2
%a7 = mavo.constant #mavotest.a7
%t0 = mavo.constant #mavotest.t0
%c0 = mavo.constant #mavo.imm<12, 0>
%c1 = mavo.constant #mavo.imm<12, 1>
%c2 = mavo.constant #mavo.imm<12, 2>
%c3 = mavo.constant #mavo.imm<12, 3>
%c40 = mavo.constant #mavo.imm<12, 40>
%minus16 = mavo.constant #mavo.imm<12, -16>
%h = mavo.constant #mavo.imm<12, 104>
%i = mavo.constant #mavo.imm<12, 105>
%newline = mavo.constant #mavo.imm<12, 10>
%write = mavo.constant #mavo.imm<12, 64>
%exit = mavo.constant #mavo.imm<12, 93>
%start = mavo.constant #mavo.label<"_start">
%store = mavo.constant #mavo.label<"store">
%finish = mavo.constant #mavo.label<"finish">

mavotest.addi %a0, %zero, %c1
mavotest.jal %zero, %finish : !mavo.label
mavo.label %start
mavotest.addi %sp, %sp, %minus16
mavo.label %store
mavotest.addi %t0, %zero, %h
mavotest.sb %t0, %sp, %c0
mavotest.addi %t0, %zero, %i
mavotest.sb %t0, %sp, %c1
mavotest.addi %t0, %zero, %newline
mavotest.sb %t0, %sp, %c2
mavotest.addi %a0, %zero, %c1
mavotest.addi %a1, %sp, %c0
mavotest.addi %a2, %zero, %c3
mavotest.addi %a7, %zero, %write
mavotest.ecall
mavotest.addi %a0, %a0, %c40
mavo.label %finish
mavotest.addi %a7, %zero, %exit
mavotest.ecall
