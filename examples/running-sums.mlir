// A program with data: it writes a line from .data to standard output, then
// adds up the words of a table in .data, storing each running sum into a
// signature region in .bss, and exits with the total, 10, through the Linux
// exit system call. The signature (the words from begin_signature up to
// end_signature) is what a test flow compares against a reference run:
// 00000001, 00000003, 00000006, 0000000a.
//
//   mavotest-translate --emit-executable examples/running-sums.mlir -o sums
//   qemu-riscv32 ./sums; echo $?               # "running sums", 10
//   mavotest-run sums --signature=sums.sig     # the same, and the signature
//
//   mavotest-run examples/running-sums.mlir    # the same from the IR
//
// `make demo` does this. The module says where the text goes, so that the
// IR runs at the executable's addresses.

module attributes {mavo.text_address = 65536 : ui32} {
  %message = mavo.memory_region @message size 13 bytes "running sums\0A" : !mavo.memory<32>
  %table = mavo.memory_region @table size 16 align 4 bytes "\01\00\00\00\02\00\00\00\03\00\00\00\04\00\00\00" labels {table_end = 16} : !mavo.memory<32>
  %signature = mavo.memory_region @signature size 16 align 16 labels {begin_signature = 0, end_signature = 16} global ["begin_signature", "end_signature"] : !mavo.memory<32>

  %zero = mavo.constant #mavotest.zero
  %a0 = mavo.constant #mavotest.a0
  %a1 = mavo.constant #mavotest.a1
  %a2 = mavo.constant #mavotest.a2
  %a7 = mavo.constant #mavotest.a7
  %s0 = mavo.constant #mavotest.s0
  %t0 = mavo.constant #mavotest.t0
  %t1 = mavo.constant #mavotest.t1
  %t2 = mavo.constant #mavotest.t2
  %t3 = mavo.constant #mavotest.t3

  %c0 = mavo.constant #mavo.imm<12, 0>
  %c1 = mavo.constant #mavo.imm<12, 1>
  %c4 = mavo.constant #mavo.imm<12, 4>
  %c13 = mavo.constant #mavo.imm<12, 13>
  %write = mavo.constant #mavo.imm<12, 64>
  %exit = mavo.constant #mavo.imm<12, 93>

  %start = mavo.constant #mavo.label<"_start">
  %loop = mavo.constant #mavo.label<"loop">
  %end = mavo.constant #mavo.label<"table_end">
  %sums = mavo.constant #mavo.label<"begin_signature">

  mavo.label %start global
  // write(1, message, 13)
  mavotest.addi %a0, %zero, %c1
  mavotest.la %a1, %message : !mavo.memory<32>
  mavotest.addi %a2, %zero, %c13
  mavotest.addi %a7, %zero, %write
  mavotest.ecall

  // s0 = 0; for each word of the table: s0 += word, store s0 in the
  // signature.
  mavotest.addi %s0, %zero, %c0
  mavotest.la %t0, %table : !mavo.memory<32>
  mavotest.la %t1, %end : !mavo.label
  mavotest.la %t2, %sums : !mavo.label
  mavo.label %loop
  mavotest.lw %t3, %t0, %c0
  mavotest.add %s0, %s0, %t3
  mavotest.sw %s0, %t2, %c0
  mavotest.addi %t0, %t0, %c4
  mavotest.addi %t2, %t2, %c4
  mavotest.bne %t0, %t1, %loop : !mavo.label

  // exit(s0)
  mavotest.add %a0, %s0, %zero
  mavotest.addi %a7, %zero, %exit
  mavotest.ecall
}
