// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --match-full-lines
// RUN: mavotest-opt %s --emit-bytecode | mavotest-translate --emit-assembly --asm-syntax=dialect --trust-bytecode | FileCheck %s --match-full-lines

// Instructions are emitted in program order wherever they are nested, one
// line each; constants, functions, other dialects' operations and the module
// itself write nothing. Bytecode input gives the same program.

// CHECK-NOT: {{.}}
// CHECK: ecall
// CHECK-NEXT: add a0, a1, a0
// CHECK-NEXT: ebreak
// CHECK-NEXT: sub a1, a0, a1
// CHECK-NEXT: ecall
// CHECK-NOT: {{.}}

module {
  mavotest.ecall
  func.func @first() -> index {
    %a0 = mavo.constant #mavotest.a0
    %a1 = mavo.constant #mavotest.a1
    %n = arith.constant 3 : index
    mavotest.add %a0, %a1, %a0
    mavotest.ebreak
    return %n : index
  }
  module @nested {
    func.func @second() {
      %a0 = mavo.constant #mavotest.a0
      %a1 = mavo.constant #mavotest.a1
      mavotest.sub %a1, %a0, %a1
      return
    }
  }
  mavotest.ecall
}
