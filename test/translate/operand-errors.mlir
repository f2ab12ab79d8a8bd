// RUN: mavotest-translate --emit-assembly %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics

// Every operand must be a constant, in either format. The diagnostic names
// the operand by position and by the name the text gave it.
// An operation that makes such a value is refused as well, in the same run.

func.func @block_argument(%value: !mavotest.ireg) {
  %a0 = mavo.constant #mavotest.a0
  // expected-error @below {{'mavotest.add' op operand #2 (%value) is not a constant; emission needs the value of every operand}}
  mavotest.add %a0, %a0, %value
  return
}

// -----

// The result of an operation that is not a constant.
func.func @selected(%cond: i1) {
  %a0 = mavo.constant #mavotest.a0
  %a1 = mavo.constant #mavotest.a1
  // expected-error @below {{'arith.select' op is neither an instruction nor a constant}}
  %picked = arith.select %cond, %a0, %a1 : !mavotest.ireg
  %offset = mavo.constant #mavo.imm<12, 8>
  // expected-error @below {{'mavotest.sw' op operand #1 (%picked) is not a constant; emission needs the value of every operand}}
  mavotest.sw %a0, %picked, %offset
  return
}

// -----

// One result of a group is named by its number in the group.
func.func private @three_registers() -> (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg)

func.func @result_group() {
  // expected-error @below {{'func.call' op is neither an instruction nor a constant}}
  %single, %pair:2 = func.call @three_registers() : () -> (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg)
  %offset = mavo.constant #mavo.imm<13, 8>
  // expected-error @below {{'mavotest.beq' op operand #0 (%pair#1) is not a constant; emission needs the value of every operand}}
  mavotest.beq %pair#1, %pair#0, %offset : !mavo.imm<13>
  return
}

// -----

// Results named one by one.
func.func private @two_registers() -> (!mavotest.ireg, !mavotest.ireg)

func.func @result_list() {
  // expected-error @below {{'func.call' op is neither an instruction nor a constant}}
  %first, %second = func.call @two_registers() : () -> (!mavotest.ireg, !mavotest.ireg)
  %offset = mavo.constant #mavo.imm<12, 0>
  // expected-error @below {{'mavotest.lw' op operand #0 (%second) is not a constant; emission needs the value of every operand}}
  mavotest.lw %second, %first, %offset
  return
}

// -----

// A target and a memory operand are operands like any other; each bad
// instruction is reported, not only the first.
func.func @targets(%target: !mavo.imm<21>, %memory: !mavo.memory<32>) {
  %ra = mavo.constant #mavotest.ra
  // expected-error @below {{'mavotest.jal' op operand #1 (%target) is not a constant; emission needs the value of every operand}}
  mavotest.jal %ra, %target : !mavo.imm<21>
  // expected-error @below {{'mavotest.la' op operand #1 (%memory) is not a constant; emission needs the value of every operand}}
  mavotest.la %ra, %memory : !mavo.memory<32>
  return
}
