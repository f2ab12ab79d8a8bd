// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s --mlir-print-op-generic | mavotest-opt | FileCheck %s

// Shape 1: registers and fixed-width immediates, no types written.
// CHECK-LABEL: func.func @registers_and_immediates
// CHECK-SAME: (%[[A:.*]]: !mavotest.ireg, %[[B:.*]]: !mavotest.ireg, %[[C:.*]]: !mavotest.ireg, %[[I:.*]]: !mavo.imm<12>, %[[S:.*]]: !mavo.imm<5>)
func.func @registers_and_immediates(%a: !mavotest.ireg, %b: !mavotest.ireg,
                                    %c: !mavotest.ireg, %i: !mavo.imm<12>,
                                    %s: !mavo.imm<5>) {
  // CHECK-NEXT: mavotest.add %[[A]], %[[B]], %[[C]]{{$}}
  mavotest.add %a, %b, %c
  // CHECK-NEXT: mavotest.sub %[[A]], %[[B]], %[[C]] {note = "kept"}{{$}}
  mavotest.sub %a, %b, %c {note = "kept"}
  // CHECK-NEXT: mavotest.sll %[[A]], %[[B]], %[[C]]
  mavotest.sll %a, %b, %c
  // CHECK-NEXT: mavotest.slt %[[A]], %[[B]], %[[C]]
  mavotest.slt %a, %b, %c
  // CHECK-NEXT: mavotest.sltu %[[A]], %[[B]], %[[C]]
  mavotest.sltu %a, %b, %c
  // CHECK-NEXT: mavotest.xor %[[A]], %[[B]], %[[C]]
  mavotest.xor %a, %b, %c
  // CHECK-NEXT: mavotest.srl %[[A]], %[[B]], %[[C]]
  mavotest.srl %a, %b, %c
  // CHECK-NEXT: mavotest.sra %[[A]], %[[B]], %[[C]]
  mavotest.sra %a, %b, %c
  // CHECK-NEXT: mavotest.or %[[A]], %[[B]], %[[C]]
  mavotest.or %a, %b, %c
  // CHECK-NEXT: mavotest.and %[[A]], %[[A]], %[[A]]
  mavotest.and %a, %a, %a
  // CHECK-NEXT: mavotest.addi %[[A]], %[[B]], %[[I]] {id = 7 : i32}{{$}}
  mavotest.addi %a, %b, %i {id = 7 : i32}
  // CHECK-NEXT: mavotest.slti %[[A]], %[[B]], %[[I]]
  mavotest.slti %a, %b, %i
  // CHECK-NEXT: mavotest.sltiu %[[A]], %[[B]], %[[I]]
  mavotest.sltiu %a, %b, %i
  // CHECK-NEXT: mavotest.xori %[[A]], %[[B]], %[[I]]
  mavotest.xori %a, %b, %i
  // CHECK-NEXT: mavotest.ori %[[A]], %[[B]], %[[I]]
  mavotest.ori %a, %b, %i
  // CHECK-NEXT: mavotest.andi %[[A]], %[[B]], %[[I]]
  mavotest.andi %a, %b, %i
  // CHECK-NEXT: mavotest.slli %[[A]], %[[B]], %[[S]]{{$}}
  mavotest.slli %a, %b, %s
  // CHECK-NEXT: mavotest.srli %[[A]], %[[B]], %[[S]]
  mavotest.srli %a, %b, %s
  // CHECK-NEXT: mavotest.srai %[[A]], %[[B]], %[[S]] {unit}{{$}}
  mavotest.srai %a, %b, %s {unit}
  // CHECK-NEXT: mavotest.lb %[[A]], %[[B]], %[[I]]
  mavotest.lb %a, %b, %i
  // CHECK-NEXT: mavotest.lh %[[A]], %[[B]], %[[I]]
  mavotest.lh %a, %b, %i
  // CHECK-NEXT: mavotest.lw %[[A]], %[[B]], %[[I]] {volatile}{{$}}
  mavotest.lw %a, %b, %i {volatile}
  // CHECK-NEXT: mavotest.lbu %[[A]], %[[B]], %[[I]]
  mavotest.lbu %a, %b, %i
  // CHECK-NEXT: mavotest.lhu %[[A]], %[[B]], %[[I]]
  mavotest.lhu %a, %b, %i
  // CHECK-NEXT: mavotest.jalr %[[A]], %[[B]], %[[I]]
  mavotest.jalr %a, %b, %i
  // CHECK-NEXT: mavotest.sb %[[A]], %[[B]], %[[I]]
  mavotest.sb %a, %b, %i
  // CHECK-NEXT: mavotest.sh %[[A]], %[[B]], %[[I]]
  mavotest.sh %a, %b, %i
  // CHECK-NEXT: mavotest.sw %[[A]], %[[B]], %[[I]] {align = 4 : i64}{{$}}
  mavotest.sw %a, %b, %i {align = 4}
  // CHECK-NEXT: return
  return
}

// Shape 2: the target's type follows a colon, before the attributes.
// CHECK-LABEL: func.func @targets
// CHECK-SAME: (%[[A:.*]]: !mavotest.ireg, %[[B:.*]]: !mavotest.ireg, %[[T:.*]]: !mavo.imm<13>, %[[L:.*]]: !mavo.label, %[[J:.*]]: !mavo.imm<21>, %[[W:.*]]: !mavo.imm<32>, %[[M:.*]]: !mavo.memory<32>)
func.func @targets(%a: !mavotest.ireg, %b: !mavotest.ireg, %t: !mavo.imm<13>,
                   %l: !mavo.label, %j: !mavo.imm<21>, %w: !mavo.imm<32>,
                   %m: !mavo.memory<32>) {
  // CHECK-NEXT: mavotest.beq %[[A]], %[[B]], %[[T]] : !mavo.imm<13>{{$}}
  mavotest.beq %a, %b, %t : !mavo.imm<13>
  // CHECK-NEXT: mavotest.bne %[[A]], %[[B]], %[[L]] : !mavo.label {hint = "loop"}{{$}}
  mavotest.bne %a, %b, %l : !mavo.label {hint = "loop"}
  // CHECK-NEXT: mavotest.blt %[[A]], %[[B]], %[[T]] : !mavo.imm<13>
  mavotest.blt %a, %b, %t : !mavo.imm<13>
  // CHECK-NEXT: mavotest.bge %[[A]], %[[B]], %[[L]] : !mavo.label
  mavotest.bge %a, %b, %l : !mavo.label
  // CHECK-NEXT: mavotest.bltu %[[A]], %[[B]], %[[T]] : !mavo.imm<13>
  mavotest.bltu %a, %b, %t : !mavo.imm<13>
  // CHECK-NEXT: mavotest.bgeu %[[A]], %[[B]], %[[T]] : !mavo.imm<13>
  mavotest.bgeu %a, %b, %t : !mavo.imm<13>
  // CHECK-NEXT: mavotest.lui %[[A]], %[[W]] : !mavo.imm<32>{{$}}
  mavotest.lui %a, %w : !mavo.imm<32>
  // CHECK-NEXT: mavotest.lui %[[A]], %[[L]] : !mavo.label
  mavotest.lui %a, %l : !mavo.label
  // CHECK-NEXT: mavotest.auipc %[[A]], %[[W]] : !mavo.imm<32> {pc}{{$}}
  mavotest.auipc %a, %w : !mavo.imm<32> {pc}
  // CHECK-NEXT: mavotest.jal %[[A]], %[[J]] : !mavo.imm<21>
  mavotest.jal %a, %j : !mavo.imm<21>
  // CHECK-NEXT: mavotest.jal %[[A]], %[[L]] : !mavo.label
  mavotest.jal %a, %l : !mavo.label
  // CHECK-NEXT: mavotest.la %[[A]], %[[M]] : !mavo.memory<32>
  mavotest.la %a, %m : !mavo.memory<32>
  // CHECK-NEXT: mavotest.la %[[A]], %[[W]] : !mavo.imm<32>
  mavotest.la %a, %w : !mavo.imm<32>
  // CHECK-NEXT: mavotest.la %[[A]], %[[L]] : !mavo.label
  mavotest.la %a, %l : !mavo.label
  // CHECK-NEXT: return
  return
}

// Shape 3: no operands, only the attributes.
// CHECK-LABEL: func.func @bare
func.func @bare() {
  // CHECK-NEXT: mavotest.ecall{{$}}
  mavotest.ecall
  // CHECK-NEXT: mavotest.ebreak {reason = 3 : i64}{{$}}
  mavotest.ebreak {reason = 3}
  // CHECK-NEXT: return
  return
}
