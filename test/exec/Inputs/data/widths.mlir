// Loads and stores of every width into memory regions: a .data region read
// through `la` of the region and of one of its labels, a .bss region written
// and read back, a message written out by the write call, a signature.
module attributes {mavo.text_address = 0x10000 : ui32} {
  %zero = mavo.constant #mavotest.zero
  %a0 = mavo.constant #mavotest.a0
  %a1 = mavo.constant #mavotest.a1
  %a2 = mavo.constant #mavotest.a2
  %a7 = mavo.constant #mavotest.a7
  %t0 = mavo.constant #mavotest.t0
  %t1 = mavo.constant #mavotest.t1
  %t2 = mavo.constant #mavotest.t2
  %s0 = mavo.constant #mavotest.s0
  %s1 = mavo.constant #mavotest.s1
  %s2 = mavo.constant #mavotest.s2
  %s3 = mavo.constant #mavotest.s3
  %i0 = mavo.constant #mavo.imm<12, 0>
  %i1 = mavo.constant #mavo.imm<12, 1>
  %i2 = mavo.constant #mavo.imm<12, 2>
  %i4 = mavo.constant #mavo.imm<12, 4>
  %i6 = mavo.constant #mavo.imm<12, 6>
  %i8 = mavo.constant #mavo.imm<12, 8>
  %i12 = mavo.constant #mavo.imm<12, 12>
  %i16 = mavo.constant #mavo.imm<12, 16>
  %i24 = mavo.constant #mavo.imm<12, 24>
  %write = mavo.constant #mavo.imm<12, 64>
  %exit = mavo.constant #mavo.imm<12, 93>
  %start = mavo.constant #mavo.label<"_start">
  %second = mavo.constant #mavo.label<"second_word">
  %bytes = mavo.memory_region @bytes size 8 align 4 bytes "\80\FF\7F\01\FE\00\81\42" labels {second_word = 4} : !mavo.memory<32>
  %scratch = mavo.memory_region @scratch size 24 align 4 : !mavo.memory<32>
  %message = mavo.memory_region @message size 6 bytes "data!\0A" global ["message"] : !mavo.memory<32>
  %signature = mavo.memory_region @signature size 8 align 4 labels {begin_signature = 0, end_signature = 8} : !mavo.memory<32>
  mavo.label %start
  mavotest.la %s0, %bytes : !mavo.memory<32>
  mavotest.la %s1, %scratch : !mavo.memory<32>
  mavotest.la %t0, %second : !mavo.label
  mavotest.la %s3, %signature : !mavo.memory<32>
  mavotest.addi %s2, %zero, %i0
  mavotest.lb %t1, %s0, %i0
  mavotest.add %s2, %s2, %t1
  mavotest.lbu %t1, %s0, %i1
  mavotest.add %s2, %s2, %t1
  mavotest.lh %t1, %s0, %i2
  mavotest.xor %s2, %s2, %t1
  mavotest.lhu %t1, %s0, %i6
  mavotest.add %s2, %s2, %t1
  mavotest.lw %t1, %t0, %i0
  mavotest.xor %s2, %s2, %t1
  mavotest.sw %t1, %s1, %i0
  mavotest.sh %t1, %s1, %i8
  mavotest.sb %t1, %s1, %i16
  mavotest.lw %t2, %s1, %i0
  mavotest.add %s2, %s2, %t2
  mavotest.lh %t2, %s1, %i8
  mavotest.add %s2, %s2, %t2
  mavotest.lbu %t2, %s1, %i16
  mavotest.add %s2, %s2, %t2
  mavotest.lw %t2, %s1, %i12
  mavotest.add %s2, %s2, %t2
  mavotest.sw %t1, %s3, %i0
  mavotest.sw %s2, %s3, %i4
  mavotest.addi %a7, %zero, %write
  mavotest.addi %a0, %zero, %i1
  mavotest.la %a1, %message : !mavo.memory<32>
  mavotest.addi %a2, %zero, %i6
  mavotest.ecall
  mavotest.addi %a0, %zero, %i1
  mavotest.addi %a1, %s1, %i0
  mavotest.addi %a2, %zero, %i24
  mavotest.ecall
  mavotest.addi %a0, %s2, %i0
  mavotest.addi %a7, %zero, %exit
  mavotest.ecall
}
