// RUN: mavotest-opt %s -canonicalize | FileCheck %s
// RUN: mavotest-opt %s -cse | FileCheck %s

// A constant folds to its attribute, so canonicalization merges equal
// constants and drops unused ones; equal constants with different types stay
// apart. The constant is pure, so CSE does the same.
// CHECK-LABEL: func.func @fold()
// CHECK-NEXT: %[[A0:.*]] = mavo.constant #mavotest.a0{{$}}
// CHECK-NEXT: %[[IMM12:.*]] = mavo.constant #mavo.imm<12, 1>{{$}}
// CHECK-NEXT: %[[IMM13:.*]] = mavo.constant #mavo.imm<13, 1>{{$}}
// CHECK-NEXT: return %[[A0]], %[[A0]], %[[IMM12]], %[[IMM13]]
func.func @fold() -> (!mavotest.ireg, !mavotest.ireg, !mavo.imm<12>, !mavo.imm<13>) {
  %a = mavo.constant #mavotest.a0
  %unused = mavo.constant #mavotest.a1
  %b = mavo.constant #mavotest.a0
  %c = mavo.constant #mavo.imm<12, 1>
  %d = mavo.constant #mavo.imm<13, 1>
  return %a, %b, %c, %d : !mavotest.ireg, !mavotest.ireg, !mavo.imm<12>, !mavo.imm<13>
}
