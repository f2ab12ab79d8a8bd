// The program of sample.mlir after layout, so that every instruction has a
// machine word:
//
//   mavotest-translate --emit-binary examples/sample-encodable.mlir
//
// prints one hexadecimal word per instruction. Laid out from byte 0, each
// label becomes an offset in bytes from the instruction that uses it: the
// table lies 0x1234 bytes past the first instruction, `loop` 16 bytes before
// the branch back, `done` 8 bytes past the call. The load-address pseudo-
// instruction la a0, table becomes the pair an assembler expands it into:
// auipc with the upper part of the distance (0x1000), then addi with the
// rest (0x234).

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

  // The labels, resolved to offsets.
  %tableUpper = mavo.constant #mavo.imm<32, 0x1000>
  %tableLower = mavo.constant #mavo.imm<12, 0x234>
  %backToLoop = mavo.constant #mavo.imm<13, -16>
  %toDone = mavo.constant #mavo.imm<21, 8>

  // a0 = address of the table, a1 = words left, a2 = sum.
  mavotest.auipc %a0, %tableUpper : !mavo.imm<32>
  mavotest.addi %a0, %a0, %tableLower
  mavotest.addi %a1, %zero, %eight
  mavotest.addi %a2, %zero, %zero12

  // loop: add the next word to the sum until none is left.
  mavotest.lw %t0, %a0, %zero12
  mavotest.add %a2, %a2, %t0
  mavotest.addi %a0, %a0, %four
  mavotest.addi %a1, %a1, %minusOne
  mavotest.bne %a1, %zero, %backToLoop : !mavo.imm<13>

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
  mavotest.jal %ra, %toDone : !mavo.imm<21>
  mavotest.ecall

  // done: return to the caller.
  mavotest.jalr %zero, %ra, %zero12
}
