// A small test program as the test-generation framework hands it over for
// emission: register allocation has chosen every register, and every
// immediate and label is a constant. It sums a table of eight words, mixes
// the sum with the ALU, stores it on the stack and calls a routine that
// returns at once.
//
//   mavotest-translate --emit-assembly --asm-syntax=dialect examples/sample.mlir
//
// prints one line of assembly per instruction, in program order. Only the
// instructions are emitted: the label definitions (loop:, table:, done:)
// are the framework's to place. Labels and the load-address pseudo-
// instruction `la` have no machine word until the program is laid out, so
// --emit-binary refuses this file; sample-encodable.mlir is the same program
// after layout, with every label resolved to an offset and `la` expanded.

module {
  // Registers, by ABI name.
  %zero = mavo.constant #mavotest.zero
  %ra = mavo.constant #mavotest.ra
  %sp = mavo.constant #mavotest.sp
  %t0 = mavo.constant #mavotest.t0
  %t1 = mavo.constant #mavotest.t1
  %t2 = mavo.constant #mavotest.t2
  %t3 = mavo.constant #mavotest.t3
  %t4 = mavo.constant #mavotest.t4
  %t5 = mavo.constant #mavotest.t5
  %a0 = mavo.constant #mavotest.a0
  %a1 = mavo.constant #mavotest.a1
  %a2 = mavo.constant #mavotest.a2

  // Immediates are #mavo.imm<width, value>: 12 bits for ALU immediates and
  // offsets, 5 for shift amounts, 13 for branch and 21 for jump offsets,
  // 32 for the upper-immediate instructions.
  %zero12 = mavo.constant #mavo.imm<12, 0>
  %four = mavo.constant #mavo.imm<12, 4>
  %six = mavo.constant #mavo.imm<12, 6>
  %eight = mavo.constant #mavo.imm<12, 8>
  %minusOne = mavo.constant #mavo.imm<12, -1>
  %minusSixteen = mavo.constant #mavo.imm<12, -16>
  %lowBits = mavo.constant #mavo.imm<12, 0x678>
  %mask = mavo.constant #mavo.imm<12, 0xFF>
  %three = mavo.constant #mavo.imm<5, 3>
  %seven = mavo.constant #mavo.imm<5, 7>
  %expectedHigh = mavo.constant #mavo.imm<32, 0x12345000>
  %nextPage = mavo.constant #mavo.imm<32, 0x1000>
  %overBreak = mavo.constant #mavo.imm<13, 8>

  // Labels, by name.
  %table = mavo.constant #mavo.label<"table">
  %loop = mavo.constant #mavo.label<"loop">
  %done = mavo.constant #mavo.label<"done">

  // a0 = address of the table, a1 = words left, a2 = sum.
  mavotest.la %a0, %table : !mavo.label
  mavotest.addi %a1, %zero, %eight
  mavotest.addi %a2, %zero, %zero12

  // loop: add the next word to the sum until none is left.
  mavotest.lw %t0, %a0, %zero12
  mavotest.add %a2, %a2, %t0
  mavotest.addi %a0, %a0, %four
  mavotest.addi %a1, %a1, %minusOne
  mavotest.bne %a1, %zero, %loop : !mavo.label

  // Mix the sum: shifts, register-register ALU, immediate ALU.
  mavotest.slli %t1, %a2, %three
  mavotest.srai %t2, %a2, %seven
  mavotest.xor %t1, %t1, %t2
  mavotest.sltu %t2, %t1, %a2
  mavotest.sub %t1, %t1, %t2
  mavotest.andi %t2, %t1, %mask
  mavotest.or %t1, %t1, %t2

  // Store on a new stack frame and read parts back. A store names the
  // stored value first and the base second: sw a2, 0(sp).
  mavotest.addi %sp, %sp, %minusSixteen
  mavotest.sw %a2, %sp, %zero12
  mavotest.sh %t1, %sp, %four
  mavotest.sb %t2, %sp, %six
  mavotest.lbu %t3, %sp, %six
  mavotest.lh %t3, %sp, %four

  // Build 0x12345678 from its upper and lower parts; lui takes the full
  // 32-bit value and encodes its upper 20 bits.
  mavotest.lui %t4, %expectedHigh : !mavo.imm<32>
  mavotest.addi %t4, %t4, %lowBits
  mavotest.auipc %t5, %nextPage : !mavo.imm<32>

  // Skip the breakpoint when the sum is the expected value: the offset is in
  // bytes from this branch.
  mavotest.beq %a2, %t4, %overBreak : !mavo.imm<13>
  mavotest.ebreak

  // Call the routine at done; back from it, end the test with an
  // environment call.
  mavotest.jal %ra, %done : !mavo.label
  mavotest.ecall

  // done: return to the caller.
  mavotest.jalr %zero, %ra, %zero12
}
