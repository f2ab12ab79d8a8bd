// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s --mlir-print-op-generic | FileCheck %s --check-prefix=GENERIC

// The inherent `value` travels in the attribute dictionary, next to any
// discardable attributes; it is not checked against the result type.
// CHECK-LABEL: func.func @constants
func.func @constants() -> (!mavotest.cpu, i32, i64, i1, i32) {
  // CHECK-NEXT: %[[CPU:.*]] = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3> : !mavotest.cpu}
  // GENERIC: "mavotest.constant_test"() <{value = #mavotest.cpu<3> : !mavotest.cpu}> : () -> !mavotest.cpu
  %cpu = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3>}
  // CHECK-NEXT: %[[I32:.*]] = mavotest.constant_test i32 {value = 5 : i32}
  %i32 = mavotest.constant_test i32 {value = 5 : i32}
  // CHECK-NEXT: %[[I64:.*]] = mavotest.constant_test i64 {value = 5 : i32}
  %i64 = mavotest.constant_test i64 {value = 5 : i32}
  // CHECK-NEXT: %[[STR:.*]] = mavotest.constant_test i1 {value = "any kind"}
  %str = mavotest.constant_test i1 {value = "any kind"}
  // CHECK-NEXT: %[[TAGGED:.*]] = mavotest.constant_test i32 {tag = "kept", value}
  // GENERIC: "mavotest.constant_test"() <{value}> {tag = "kept"} : () -> i32
  %tagged = mavotest.constant_test i32 {value = unit, tag = "kept"}
  // CHECK-NEXT: return %[[CPU]], %[[I32]], %[[I64]], %[[STR]], %[[TAGGED]]
  return %cpu, %i32, %i64, %str, %tagged : !mavotest.cpu, i32, i64, i1, i32
}

// Neither the operand type nor the result type is written.
// CHECK-LABEL: func.func @hart_ids
// CHECK-SAME: (%[[ARG:.*]]: !mavotest.cpu)
func.func @hart_ids(%cpu: !mavotest.cpu) -> (index, index) {
  // CHECK-NEXT: %[[ID:.*]] = mavotest.get_hartid %[[ARG]]{{$}}
  // GENERIC: "mavotest.get_hartid"(%{{.*}}) : (!mavotest.cpu) -> index
  %id = mavotest.get_hartid %cpu
  // CHECK-NEXT: %[[TAGGED:.*]] = mavotest.get_hartid %[[ARG]] {tag}
  // GENERIC: "mavotest.get_hartid"(%{{.*}}) {tag} : (!mavotest.cpu) -> index
  %tagged = mavotest.get_hartid %cpu {tag}
  // CHECK-NEXT: return %[[ID]], %[[TAGGED]]
  return %id, %tagged : index, index
}

// The flag prints as the keyword only; a unit entry in the dictionary is the
// same flag.
// CHECK-LABEL: func.func @implicit_constraints
func.func @implicit_constraints() {
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint{{$}}
  // GENERIC: "mavotest.implicit_constraint_op"() <{implicitConstraint}> : () -> ()
  mavotest.implicit_constraint_op implicit_constraint
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint{{$}}
  // GENERIC: "mavotest.implicit_constraint_op"() <{implicitConstraint}> : () -> ()
  mavotest.implicit_constraint_op {implicitConstraint}
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint {tag = 1 : i64}{{$}}
  // GENERIC: "mavotest.implicit_constraint_op"() <{implicitConstraint}> {tag = 1 : i64} : () -> ()
  mavotest.implicit_constraint_op implicit_constraint {tag = 1}
  // CHECK-NEXT: mavotest.implicit_constraint_op {tag = 2 : i64}{{$}}
  mavotest.implicit_constraint_op {tag = 2}
  // CHECK-NEXT: mavotest.implicit_constraint_op{{$}}
  // GENERIC: "mavotest.implicit_constraint_op"() : () -> ()
  mavotest.implicit_constraint_op
  return
}
