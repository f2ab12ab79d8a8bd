// 104096 iterations of a loop that loads, adds to and stores back a word
// and a byte below sp, then exits with a0 = the word: hot after the
// default threshold of entries.
%zero = mavo.constant #mavotest.zero
%sp = mavo.constant #mavotest.sp
%t0 = mavo.constant #mavotest.t0
%t1 = mavo.constant #mavotest.t1
%t2 = mavo.constant #mavotest.t2
%a0 = mavo.constant #mavotest.a0
%a7 = mavo.constant #mavotest.a7
%upper = mavo.constant #mavo.imm<32, 0x19000>
%lower = mavo.constant #mavo.imm<12, 0x6A0>
%slot = mavo.constant #mavo.imm<12, -4>
%byte = mavo.constant #mavo.imm<12, -5>
%three = mavo.constant #mavo.imm<12, 3>
%minus1 = mavo.constant #mavo.imm<12, -1>
%exit = mavo.constant #mavo.imm<12, 93>
%start = mavo.constant #mavo.label<"_start">
%loop = mavo.constant #mavo.label<"loop">
mavo.label %start
mavotest.lui %t0, %upper : !mavo.imm<32>
mavotest.addi %t0, %t0, %lower
mavo.label %loop
mavotest.lw %t1, %sp, %slot
mavotest.addi %t1, %t1, %three
mavotest.sw %t1, %sp, %slot
mavotest.lb %t2, %sp, %byte
mavotest.xor %t2, %t2, %t1
mavotest.sb %t2, %sp, %byte
mavotest.addi %t0, %t0, %minus1
mavotest.bne %t0, %zero, %loop : !mavo.label
mavotest.add %a0, %t1, %zero
mavotest.addi %a7, %zero, %exit
mavotest.ecall
