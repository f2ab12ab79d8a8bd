// An arith operation among the instructions: not part of any program.
%zero = mavo.constant #mavotest.zero
%one = mavo.constant #mavo.imm<12, 1>
%x = arith.constant 1 : i32
%y = arith.addi %x, %x : i32
mavotest.addi %zero, %zero, %one
mavotest.ecall
