// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s -mlir-print-op-generic | mavotest-opt | FileCheck %s

// CHECK-LABEL: func.func @types(
// CHECK-SAME: %{{.*}}: !mavo.imm<1>, %{{.*}}: !mavo.imm<12>, %{{.*}}: !mavo.imm<70>,
// CHECK-SAME: %{{.*}}: !mavo.label, %{{.*}}: !mavo.memory<1>, %{{.*}}: !mavo.memory<32>)
func.func @types(%a: !mavo.imm<1>, %b: !mavo.imm<12>, %c: !mavo.imm<70>,
                 %l: !mavo.label, %m: !mavo.memory<1>, %n: !mavo.memory<32>) {
  return
}

// An immediate is written in decimal, negative (two's complement) or `0x`
// hex, and prints as unsigned decimal of its width.
// CHECK-LABEL: func.func @immediates()
// CHECK-NEXT: mavo.constant #mavo.imm<12, 5>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 0>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 4095>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 4095>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 2048>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 2047>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 4095>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 2048>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<1, 1>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<1, 1>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<32, 4294967295>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<64, 18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<70, 1180591620717411303423>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<70, 1180591620717411303423>{{$}}
// CHECK-NEXT: return
func.func @immediates() -> (!mavo.imm<12>, !mavo.imm<1>, !mavo.imm<32>, !mavo.imm<64>, !mavo.imm<70>) {
  %five = mavo.constant #mavo.imm<12, 5>
  %zero = mavo.constant #mavo.imm<12, 0>
  %max_unsigned = mavo.constant #mavo.imm<12, 4095>
  %minus_one = mavo.constant #mavo.imm<12, -1>
  %min_signed = mavo.constant #mavo.imm<12, -2048>
  %hex = mavo.constant #mavo.imm<12, 0x7FF>
  %hex_max = mavo.constant #mavo.imm<12, 0xfff>
  %minus_hex = mavo.constant #mavo.imm<12, -0x800>
  %bit = mavo.constant #mavo.imm<1, 1>
  %minus_bit = mavo.constant #mavo.imm<1, -1>
  %word = mavo.constant #mavo.imm<32, -1>
  %dword = mavo.constant #mavo.imm<64, 0xFFFFFFFFFFFFFFFF>
  %wide = mavo.constant #mavo.imm<70, -1>
  %wide_hex = mavo.constant #mavo.imm<70, 0x3FFFFFFFFFFFFFFFFF>
  return %five, %bit, %word, %dword, %wide
      : !mavo.imm<12>, !mavo.imm<1>, !mavo.imm<32>, !mavo.imm<64>, !mavo.imm<70>
}

// Label names are symbol names: letters, digits, `_`, `.` and `$`, not
// starting with a digit (test/host/label-names.mlir has the refused ones).
// CHECK-LABEL: func.func @labels()
// CHECK-NEXT: mavo.constant #mavo.label<"x">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"_start">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<".L0">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"$tmp$">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"loop_2.body">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"spike.pre.printreg.x31.">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"Z9">{{$}}
// CHECK-NEXT: return %{{.*}} : !mavo.label, !mavo.label, !mavo.label
func.func @labels() -> (!mavo.label, !mavo.label, !mavo.label) {
  %x = mavo.constant #mavo.label<"x">
  %start = mavo.constant #mavo.label<"_start">
  %local = mavo.constant #mavo.label<".L0">
  %dollar = mavo.constant #mavo.label<"$tmp$">
  %dotted = mavo.constant #mavo.label<"loop_2.body">
  %spike = mavo.constant #mavo.label<"spike.pre.printreg.x31.">
  %upper = mavo.constant #mavo.label<"Z9">
  return %x, %start, %local : !mavo.label, !mavo.label, !mavo.label
}

// A constant takes its result type from its typed attribute: a dialect
// attribute implies its type, a builtin one carries it. A constraint takes
// one i1.
// CHECK-LABEL: func.func @constants()
// CHECK-NEXT: %[[REG:.*]] = mavo.constant #mavotest.a0{{$}}
// CHECK-NEXT: %[[IMM:.*]] = mavo.constant #mavo.imm<12, 5>{{$}}
// CHECK-NEXT: %[[IDX:.*]] = mavo.constant 3 : index{{$}}
// CHECK-NEXT: %[[CPU:.*]] = mavo.constant #mavotest.cpu<1>{{$}}
// CHECK-NEXT: %[[TRUE:.*]] = mavo.constant true{{$}}
// CHECK-NEXT: mavo.constraint %[[TRUE]]{{$}}
// CHECK-NEXT: return %[[REG]], %[[IMM]], %[[IDX]], %[[CPU]] : !mavotest.ireg, !mavo.imm<12>, index, !mavotest.cpu
func.func @constants() -> (!mavotest.ireg, !mavo.imm<12>, index, !mavotest.cpu) {
  %reg = mavo.constant #mavotest.a0
  %imm = mavo.constant #mavo.imm<12, 5>
  %idx = mavo.constant 3 : index
  %cpu = mavo.constant #mavotest.cpu<1>
  %true = mavo.constant true
  mavo.constraint %true
  return %reg, %imm, %idx, %cpu : !mavotest.ireg, !mavo.imm<12>, index, !mavotest.cpu
}
