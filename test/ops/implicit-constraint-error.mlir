// A non-unit `implicitConstraint` in the custom form is reported as the
// verifier words it for the generic form, with nothing in front: the
// diagnostic is the whole message.

// RUN: not mavotest-opt %s 2>&1 | FileCheck %s
// CHECK: implicit-constraint-error.mlir:[[@LINE+1]]:33: error: 'mavotest.implicit_constraint_op' op attribute 'implicitConstraint' failed to satisfy constraint: unit attribute{{$}}
mavotest.implicit_constraint_op {implicitConstraint = 1 : i32}
