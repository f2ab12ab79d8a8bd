// Malformed instruction operations: unknown mnemonics, operand, result,
// region and successor counts that the generic form can express, properties
// the operations do not have, operands of the wrong type or width, and
// custom forms cut short or overlong. Each chunk fails alone with exit 1.
// RUN: mavotest-opt %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-opt

func.func @unknown_mnemonic(%a: !mavotest.ireg) {
  // expected-error @below {{custom op 'mavotest.addx' is unknown}}
  mavotest.addx %a, %a, %a
  return
}

// -----

func.func @mnemonic_in_capitals(%a: !mavotest.ireg) {
  // expected-error @below {{custom op 'mavotest.ADD' is unknown}}
  mavotest.ADD %a, %a, %a
  return
}

// -----

func.func @no_mnemonic(%a: !mavotest.ireg) {
  // expected-error @below {{custom op 'mavotest.' is unknown (tried 'func.mavotest.' as well)}}
  mavotest.
  return
}

// -----

func.func @generic_unknown_mnemonic(%a: !mavotest.ireg) {
  // expected-error @below {{unregistered operation 'mavotest.frob' found in dialect ('mavotest') that does not allow unknown operations}}
  "mavotest.frob"(%a) : (!mavotest.ireg) -> ()
  return
}

// -----

func.func @too_few_operands(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.add' op expected 3 operands, but found 2}}
  "mavotest.add"(%a, %a) : (!mavotest.ireg, !mavotest.ireg) -> ()
  return
}

// -----

func.func @too_many_operands(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.sw' op expected 3 operands, but found 4}}
  "mavotest.sw"(%a, %a, %a, %a) : (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg) -> ()
  return
}

// -----

func.func @two_operand_form_with_one(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.lui' op expected 2 operands, but found 1}}
  "mavotest.lui"(%a) : (!mavotest.ireg) -> ()
  return
}

// -----

func.func @no_operands_given_one(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.ecall' op requires zero operands}}
  "mavotest.ecall"(%a) : (!mavotest.ireg) -> ()
  return
}

// -----

func.func @no_operands_at_all() {
  // expected-error @below {{'mavotest.jalr' op expected 3 operands, but found 0}}
  "mavotest.jalr"() : () -> ()
  return
}

// -----

func.func @result(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.add' op requires zero results}}
  %r = "mavotest.add"(%a, %a, %a) : (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg) -> i32
  return
}

// -----

func.func @region(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.add' op requires zero regions}}
  "mavotest.add"(%a, %a, %a) ({}) : (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg) -> ()
  return
}

// -----

func.func @successor() {
  // expected-error @below {{successors in non-terminator}}
  "mavotest.ecall"() [^bb1] : () -> ()
^bb1:
  return
}

// -----

func.func @properties_dictionary(%a: !mavotest.ireg) {
  // expected-error @below {{invalid properties {x = 1 : i64} for op mavotest.add: this operation has empty properties}}
  "mavotest.add"(%a, %a, %a) <{x = 1}> : (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg) -> ()
  return
}

// -----

func.func @properties_not_a_dictionary() {
  // expected-error @below {{invalid properties 5 : i64 for op mavotest.ecall: this operation has empty properties}}
  "mavotest.ecall"() <5> : () -> ()
  return
}

// -----

func.func @custom_form_one_operand_short(%a: !mavotest.ireg) {
  // expected-error @below {{expected ','}}
  mavotest.add %a, %a
  return
}

// -----

func.func @custom_form_one_operand_long(%a: !mavotest.ireg) {
  // expected-error @below {{expected operation name in quotes}}
  mavotest.add %a, %a, %a, %a
  return
}

// -----

func.func @custom_form_operands_on_ecall(%a: !mavotest.ireg) {
  // expected-error @below {{expected '=' after SSA name}}
  mavotest.ecall %a
  return
}

// -----

func.func @target_without_type(%a: !mavotest.ireg, %i: !mavo.imm<13>) {
  // expected-error @below {{expected ':'}}
  mavotest.beq %a, %a, %i
  return
}

// -----

// expected-note @below {{prior use here}}
func.func @register_where_immediate(%a: !mavotest.ireg) {
  // expected-error @below {{use of value '%a' expects different type than prior uses: '!mavo.imm<12>' vs '!mavotest.ireg'}}
  mavotest.addi %a, %a, %a
  return
}

// -----

// expected-note @below {{prior use here}}
func.func @target_type_contradicts(%a: !mavotest.ireg, %i: !mavo.imm<13>) {
  // expected-error @below {{use of value '%i' expects different type than prior uses: 'i32' vs '!mavo.imm<13>'}}
  mavotest.beq %a, %a, %i : i32
  return
}

// -----

func.func @undeclared_operand(%a: !mavotest.ireg) {
  // expected-error @below {{use of undeclared SSA value name}}
  mavotest.add %a, %a, %b
  return
}

// -----

func.func @register_as_target(%a: !mavotest.ireg) {
  // expected-error @below {{'mavotest.jal' op operand #1 must be a 21-bit immediate or a reference to a label, but got '!mavotest.ireg'}}
  mavotest.jal %a, %a : !mavotest.ireg
  return
}

// -----

%a = mavo.constant #mavotest.a0
// expected-error @below {{immediate value 4096 does not fit in 12 bits}}
%i = mavo.constant #mavo.imm<12, 4096>
mavotest.addi %a, %a, %i

// -----

%a = mavo.constant #mavotest.a0
// expected-error @below {{immediate value 4294967296 does not fit in 32 bits}}
%i = mavo.constant #mavo.imm<32, 0x100000000>
mavotest.lui %a, %i : !mavo.imm<32>

// -----

%a = mavo.constant #mavotest.a0
%i = mavo.constant #mavo.imm<64, 0x100000000>
// expected-error @below {{'mavotest.lui' op operand #1 must be a 32-bit immediate or a reference to a label, but got '!mavo.imm<64>'}}
mavotest.lui %a, %i : !mavo.imm<64>

// -----

%a = mavo.constant #mavotest.a0
%m = mavo.constant #mavo.imm<5, 31>
// expected-error @below {{'mavotest.jal' op operand #1 must be a 21-bit immediate or a reference to a label, but got '!mavo.imm<5>'}}
"mavotest.jal"(%a, %m) : (!mavotest.ireg, !mavo.imm<5>) -> ()
