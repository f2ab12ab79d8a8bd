// The test operations: a constant CPU handle, its hart id (which folds to a
// host constant under --canonicalize) and an implicit constraint flag.
func.func @hart() -> index {
  %cpu = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3>}
  %id = mavotest.get_hartid %cpu
  mavotest.implicit_constraint_op implicit_constraint
  return %id : index
}
