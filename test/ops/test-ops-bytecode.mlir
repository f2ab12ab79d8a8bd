// The properties `value` and `implicitConstraint` survive bytecode: the module
// read back from bytecode prints exactly as the one read from text.
// RUN: mavotest-opt %s > %t.from-text
// RUN: mavotest-opt --emit-bytecode %s | mavotest-opt > %t.from-bytecode
// RUN: diff %t.from-text %t.from-bytecode
// RUN: FileCheck %s < %t.from-bytecode

// CHECK-LABEL: func.func @properties
func.func @properties(%arg: !mavotest.cpu) -> (!mavotest.cpu, i64, i8, index) {
  // CHECK-NEXT: mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<18446744073709551615> : !mavotest.cpu}
  %cpu = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<18446744073709551615>}
  // CHECK-NEXT: mavotest.constant_test i64 {tag = "kept", value = 5 : i32}
  %int = mavotest.constant_test i64 {value = 5 : i32, tag = "kept"}
  // CHECK-NEXT: mavotest.constant_test i8 {value = [#mavotest.a0 : !mavotest.ireg, "text", unit]}
  %list = mavotest.constant_test i8 {value = [#mavotest.a0, "text", unit]}
  // CHECK-NEXT: mavotest.get_hartid %{{.*}} {tag}
  %id = mavotest.get_hartid %arg {tag}
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint{{$}}
  mavotest.implicit_constraint_op implicit_constraint
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint {tag = 1 : i64}{{$}}
  mavotest.implicit_constraint_op implicit_constraint {tag = 1}
  // CHECK-NEXT: mavotest.implicit_constraint_op{{$}}
  mavotest.implicit_constraint_op
  return %cpu, %int, %list, %id : !mavotest.cpu, i64, i8, index
}
