// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// Verification stops at the first operand that does not fit its kind:
// operands 0 and 2 are both wrong, only #0 is reported.
func.func @first_bad_operand_only(%f: !mavotest.freg, %b: !mavotest.ireg,
                                  %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.add' op operand #0 must be represents an integer register, but got '!mavotest.freg'}}
  "mavotest.add"(%f, %b, %i) : (!mavotest.freg, !mavotest.ireg, !mavo.imm<12>) -> ()
  return
}

// -----

// A floating-point register is not an integer register, in any position.
func.func @float_register(%a: !mavotest.ireg, %f: !mavotest.freg,
                          %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.sw' op operand #1 must be represents an integer register, but got '!mavotest.freg'}}
  "mavotest.sw"(%a, %f, %i) : (!mavotest.ireg, !mavotest.freg, !mavo.imm<12>) -> ()
  return
}

// -----

// An immediate in a register position.
func.func @immediate_as_register(%a: !mavotest.ireg, %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.xor' op operand #2 must be represents an integer register, but got '!mavo.imm<12>'}}
  "mavotest.xor"(%a, %a, %i) : (!mavotest.ireg, !mavotest.ireg, !mavo.imm<12>) -> ()
  return
}

// -----

// A 12-bit operand refuses an immediate of any other width.
func.func @imm12_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<13>) {
  // expected-error @below {{'mavotest.addi' op operand #2 must be a 12-bit immediate, but got '!mavo.imm<13>'}}
  "mavotest.addi"(%a, %a, %i) : (!mavotest.ireg, !mavotest.ireg, !mavo.imm<13>) -> ()
  return
}

// -----

func.func @load_offset_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<5>) {
  // expected-error @below {{'mavotest.lw' op operand #2 must be a 12-bit immediate, but got '!mavo.imm<5>'}}
  "mavotest.lw"(%a, %a, %i) : (!mavotest.ireg, !mavotest.ireg, !mavo.imm<5>) -> ()
  return
}

// -----

// A shift amount is exactly 5 bits wide.
func.func @imm5_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.slli' op operand #2 must be a 5-bit immediate, but got '!mavo.imm<12>'}}
  "mavotest.slli"(%a, %a, %i) : (!mavotest.ireg, !mavotest.ireg, !mavo.imm<12>) -> ()
  return
}

// -----

// A branch target is a 13-bit immediate or a label.
func.func @branch_target_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.beq' op operand #2 must be a 13-bit immediate or a reference to a label, but got '!mavo.imm<12>'}}
  mavotest.beq %a, %a, %i : !mavo.imm<12>
  return
}

// -----

func.func @jump_target_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<13>) {
  // expected-error @below {{'mavotest.jal' op operand #1 must be a 21-bit immediate or a reference to a label, but got '!mavo.imm<13>'}}
  mavotest.jal %a, %i : !mavo.imm<13>
  return
}

// -----

// Only `la` takes a memory; `lui` and `auipc` refuse it whatever its width.
func.func @memory_for_lui(%a: !mavotest.ireg, %m: !mavo.memory<32>) {
  // expected-error @below {{'mavotest.lui' op operand #1 must be a 32-bit immediate or a reference to a label, but got '!mavo.memory<32>'}}
  mavotest.lui %a, %m : !mavo.memory<32>
  return
}

// -----

func.func @upper_immediate_wrong_width(%a: !mavotest.ireg, %i: !mavo.imm<20>) {
  // expected-error @below {{'mavotest.auipc' op operand #1 must be a 32-bit immediate or a reference to a label, but got '!mavo.imm<20>'}}
  mavotest.auipc %a, %i : !mavo.imm<20>
  return
}

// -----

// `la` takes a memory of address width 32 only.
func.func @load_address_memory_width(%a: !mavotest.ireg, %m: !mavo.memory<16>) {
  // expected-error @below {{'mavotest.la' op operand #1 must be a 32-bit addressable memory or a 32-bit immediate or a reference to a label, but got '!mavo.memory<16>'}}
  mavotest.la %a, %m : !mavo.memory<16>
  return
}

// -----

func.func @load_address_immediate_width(%a: !mavotest.ireg, %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.la' op operand #1 must be a 32-bit addressable memory or a 32-bit immediate or a reference to a label, but got '!mavo.imm<12>'}}
  mavotest.la %a, %i : !mavo.imm<12>
  return
}

// -----

// The environment instructions take no operands.
func.func @ecall_with_operand(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.ecall' op requires zero operands}}
  "mavotest.ecall"(%a) : (!mavotest.ireg) -> ()
  return
}

// -----

// The operand count is checked before the operand kinds.
func.func @operand_count(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.add' op expected 3 operands, but found 2}}
  "mavotest.add"(%a, %a) : (!mavotest.ireg, !mavotest.ireg) -> ()
  return
}

// -----

// Instructions have no results.
func.func @result(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.lui' op requires zero results}}
  %r = "mavotest.lui"(%a, %a) : (!mavotest.ireg, !mavotest.ireg) -> (!mavotest.ireg)
  return
}

// -----

// The custom form resolves fixed operands with their one type.
func.func @resolution_type_mismatch(%a: !mavotest.ireg, %i: !mavo.imm<13>) {
  // expected-note @above {{prior use here}}
  // expected-error @below {{use of value '%i' expects different type than prior uses: '!mavo.imm<12>' vs '!mavo.imm<13>'}}
  mavotest.addi %a, %a, %i
  return
}

// -----

func.func @register_resolution_type_mismatch(%a: !mavotest.ireg,
    // expected-note @below {{prior use here}}
    %f: !mavotest.freg, %t: !mavo.imm<13>) {
  // expected-error @below {{use of value '%f' expects different type than prior uses: '!mavotest.ireg' vs '!mavotest.freg'}}
  mavotest.bne %a, %f, %t : !mavo.imm<13>
  return
}
