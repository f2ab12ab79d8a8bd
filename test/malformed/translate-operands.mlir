// Operands whose value is not known at emission: arguments, and values that
// only a conversion cast produces (even when it wraps a constant). Each
// chunk fails alone, in both formats, with a diagnostic at the instruction
// (and one at the cast, which a program cannot hold).
// RUN: mavotest-translate --emit-assembly %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-translate --emit-assembly
// RUN: %python %S/Inputs/each-chunk-fails.py %s mavotest-translate --emit-binary

func.func @register_argument(%a: !mavotest.ireg, %i: !mavo.imm<12>) {
  // expected-error @below {{'mavotest.addi' op operand #0 (%a) is not a constant; emission needs the value of every operand}}
  mavotest.addi %a, %a, %i
  return
}

// -----

func.func @immediate_argument(%i: !mavo.imm<5>) {
  %a0 = mavo.constant #mavotest.a0
  // expected-error @below {{'mavotest.slli' op operand #2 (%i) is not a constant; emission needs the value of every operand}}
  mavotest.slli %a0, %a0, %i
  return
}

// -----

func.func @cast_of_a_builtin_constant() {
  %three = arith.constant 3 : i32
  // expected-error @below {{'builtin.unrealized_conversion_cast' op is neither an instruction nor a constant}}
  %r = builtin.unrealized_conversion_cast %three : i32 to !mavotest.ireg
  // expected-error @below {{'mavotest.add' op operand #0 (%r) is not a constant; emission needs the value of every operand}}
  mavotest.add %r, %r, %r
  return
}

// -----

%a0 = mavo.constant #mavotest.a0
%label = mavo.constant #mavo.label<"loop">
// expected-error @below {{'builtin.unrealized_conversion_cast' op is neither an instruction nor a constant}}
%offset = builtin.unrealized_conversion_cast %label : !mavo.label to !mavo.imm<13>
// expected-error @below {{'mavotest.beq' op operand #2 (%offset) is not a constant; emission needs the value of every operand}}
mavotest.beq %a0, %a0, %offset : !mavo.imm<13>

// -----

%a0 = mavo.constant #mavotest.a0
%f0 = mavo.constant #mavotest.f0
// expected-error @below {{'builtin.unrealized_conversion_cast' op is neither an instruction nor a constant}}
%float = builtin.unrealized_conversion_cast %f0 : !mavotest.freg to !mavotest.ireg
// expected-error @below {{'mavotest.add' op operand #2 (%float) is not a constant; emission needs the value of every operand}}
mavotest.add %a0, %a0, %float

// -----

func.func @cpu_handle(%cpu: !mavotest.cpu) {
  %a0 = mavo.constant #mavotest.a0
  // expected-error @below {{'builtin.unrealized_conversion_cast' op is neither an instruction nor a constant}}
  %r = builtin.unrealized_conversion_cast %cpu : !mavotest.cpu to !mavotest.ireg
  %offset = mavo.constant #mavo.imm<12, 0>
  // expected-error @below {{'mavotest.jalr' op operand #1 (%r) is not a constant; emission needs the value of every operand}}
  mavotest.jalr %a0, %r, %offset
  return
}
