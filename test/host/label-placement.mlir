// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s -mlir-print-op-generic | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s --emit-bytecode | mavotest-opt | FileCheck %s --check-prefix=BYTECODE

// `mavo.label` places a label; several labels may stand for one address, and
// a label may be placed after the last instruction.
// CHECK-LABEL: func.func @placed()
// CHECK-NEXT: %[[LOOP:.*]] = mavo.constant #mavo.label<"loop">
// CHECK-NEXT: %[[ALSO:.*]] = mavo.constant #mavo.label<"also">
// CHECK-NEXT: %[[END:.*]] = mavo.constant #mavo.label<"end">
// CHECK-NEXT: mavo.label %[[LOOP]]{{$}}
// CHECK-NEXT: mavo.label %[[ALSO]] {note = "x"}{{$}}
// CHECK-NEXT: mavotest.ecall
// CHECK-NEXT: mavo.label %[[END]]{{$}}
// BYTECODE-LABEL: func.func @placed()
// BYTECODE: mavo.label %{{.*}} {note = "x"}{{$}}
func.func @placed() {
  %loop = mavo.constant #mavo.label<"loop">
  %also = mavo.constant #mavo.label<"also">
  %end = mavo.constant #mavo.label<"end">
  mavo.label %loop
  mavo.label %also {note = "x"}
  mavotest.ecall
  mavo.label %end
  return
}

// A label given as an argument is placed too; its name is known only to a
// caller that gives the value.
// CHECK-LABEL: func.func @argument(
// CHECK-NEXT: mavo.label %{{.*}}{{$}}
func.func @argument(%l: !mavo.label) {
  mavo.label %l
  return
}
