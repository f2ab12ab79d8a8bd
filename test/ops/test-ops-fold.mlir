// RUN: mavotest-opt --canonicalize %s | FileCheck %s
// RUN: %stock_mlir_opt --load-dialect-plugin=%plugin --canonicalize %s | FileCheck %s

// A hart id of a constant CPU folds to an index that the dialect materialises
// as a host constant; the CPU constant is then dead and goes too.
// CHECK-LABEL: func.func @constant_cpu
func.func @constant_cpu() -> index {
  // CHECK-NEXT: %[[ID:.*]] = mavo.constant 3 : index
  // CHECK-NEXT: return %[[ID]] : index
  %cpu = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3>}
  %id = mavotest.get_hartid %cpu
  return %id : index
}

// Ids keep their 64 bits: from 2^63 up they read as negative indices.
// CHECK-LABEL: func.func @id_bits
func.func @id_bits() -> (index, index, index, index) {
  // CHECK-DAG: %[[ZERO:.*]] = mavo.constant 0 : index
  // CHECK-DAG: %[[MAX_SIGNED:.*]] = mavo.constant 9223372036854775807 : index
  // CHECK-DAG: %[[TOP_BIT:.*]] = mavo.constant -9223372036854775808 : index
  // CHECK-DAG: %[[ALL_ONES:.*]] = mavo.constant -1 : index
  // CHECK-NOT: mavotest.
  // CHECK: return %[[ZERO]], %[[MAX_SIGNED]], %[[TOP_BIT]], %[[ALL_ONES]]
  %c0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<0>}
  %c1 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<9223372036854775807>}
  %c2 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<9223372036854775808>}
  %c3 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<18446744073709551615>}
  %0 = mavotest.get_hartid %c0
  %1 = mavotest.get_hartid %c1
  %2 = mavotest.get_hartid %c2
  %3 = mavotest.get_hartid %c3
  return %0, %1, %2, %3 : index, index, index, index
}

// No fold without a constant CPU attribute: an argument, or a constant of the
// CPU type whose value is something else.
// CHECK-LABEL: func.func @no_fold
// CHECK-SAME: (%[[ARG:.*]]: !mavotest.cpu)
func.func @no_fold(%cpu: !mavotest.cpu) -> (index, index) {
  // CHECK-DAG: %[[ODD:.*]] = mavotest.constant_test !mavotest.cpu {value = 3 : index}
  // CHECK-DAG: %[[FROM_ARG:.*]] = mavotest.get_hartid %[[ARG]]
  // CHECK-DAG: %[[FROM_ODD:.*]] = mavotest.get_hartid %[[ODD]]
  // CHECK: return %[[FROM_ARG]], %[[FROM_ODD]]
  %odd = mavotest.constant_test !mavotest.cpu {value = 3 : index}
  %0 = mavotest.get_hartid %cpu
  %1 = mavotest.get_hartid %odd
  return %0, %1 : index, index
}

// A constant stays itself, whatever its value's type; a live one is kept as
// it is rather than rematerialised.
// CHECK-LABEL: func.func @constant_kept
func.func @constant_kept() -> i64 {
  // CHECK-NEXT: %[[C:.*]] = mavotest.constant_test i64 {value = 5 : i32}
  // CHECK-NEXT: return %[[C]] : i64
  %c = mavotest.constant_test i64 {value = 5 : i32}
  return %c : i64
}

// The implicit constraint never folds away.
// CHECK-LABEL: func.func @implicit_constraint_kept
func.func @implicit_constraint_kept() {
  // CHECK-NEXT: mavotest.implicit_constraint_op implicit_constraint
  // CHECK-NEXT: mavotest.implicit_constraint_op{{$}}
  // CHECK-NEXT: return
  mavotest.implicit_constraint_op implicit_constraint
  mavotest.implicit_constraint_op
  return
}
