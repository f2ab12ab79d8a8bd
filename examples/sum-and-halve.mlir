// A complete program that a RISC-V toolchain assembles, links and runs:
// it adds 10 + 9 + ... + 1 in a loop, calls a function that halves the sum,
// jumps through an address loaded with la, and exits with the result, 27,
// through the Linux exit system call (a7 = 93, status in a0).
//
//   mavotest-translate --emit-listing examples/sum-and-halve.mlir
//   mavotest-translate --emit-object --text-address=0x10000 \
//       examples/sum-and-halve.mlir -o sum.o
//   riscv64-unknown-elf-ld -m elf32lriscv -Ttext=0x10000 sum.o -o sum
//   qemu-riscv32 ./sum; echo $?            # 27
//
// `make demo` does this, and the same with GNU as on the standard assembly.
// The label _start is the entry: a global symbol, where linkers begin.

module {
  %zero = mavo.constant #mavotest.zero
  %ra = mavo.constant #mavotest.ra
  %t0 = mavo.constant #mavotest.t0
  %t1 = mavo.constant #mavotest.t1
  %a0 = mavo.constant #mavotest.a0
  %a7 = mavo.constant #mavotest.a7

  %c0 = mavo.constant #mavo.imm<12, 0>
  %c1 = mavo.constant #mavo.imm<12, 1>
  %c10 = mavo.constant #mavo.imm<12, 10>
  %minus1 = mavo.constant #mavo.imm<12, -1>
  %exit = mavo.constant #mavo.imm<12, 93>
  %shift1 = mavo.constant #mavo.imm<5, 1>

  %start = mavo.constant #mavo.label<"_start">
  %loop = mavo.constant #mavo.label<"loop">
  %halve = mavo.constant #mavo.label<"halve">
  %skip = mavo.constant #mavo.label<"skip">
  %finish = mavo.constant #mavo.label<"finish">

  mavo.label %start
  mavotest.addi %a0, %zero, %c0                 // sum = 0
  mavotest.addi %t0, %zero, %c10                // n = 10
  mavo.label %loop
  mavotest.add %a0, %a0, %t0                    // sum += n
  mavotest.addi %t0, %t0, %minus1               // n -= 1
  mavotest.bne %t0, %zero, %loop : !mavo.label  // backward branch
  mavotest.jal %ra, %halve : !mavo.label        // call halve
  mavotest.la %t1, %finish : !mavo.label        // t1 = &finish
  mavotest.jalr %zero, %t1, %c0                 // jump there
  mavotest.addi %a0, %zero, %c1                 // never runs

  // halve: a0 = a0 / 2 unless a0 is 0; returns through ra.
  mavo.label %halve
  mavotest.beq %a0, %zero, %skip : !mavo.label  // forward branch
  mavotest.srli %a0, %a0, %shift1
  mavo.label %skip
  mavotest.jalr %zero, %ra, %c0                 // return

  mavo.label %finish
  mavotest.addi %a7, %zero, %exit               // exit(a0)
  mavotest.ecall
}
