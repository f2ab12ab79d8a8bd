// RUN: mavotest-translate --emit-assembly %s -split-input-file -verify-diagnostics
// RUN: mavotest-translate --emit-binary %s -split-input-file -verify-diagnostics

// An operation that is neither an instruction nor what a program holds
// around its instructions is an error at the operation, in every output
// mode, and not dropped; each is reported, an operation holding others only
// once.

%a0 = mavo.constant #mavotest.a0
%one = arith.constant 1 : i32
// expected-error @below {{'arith.addi' op is neither an instruction nor a constant, label, constraint, module or function; a test program cannot hold it}}
%two = arith.addi %one, %one : i32
mavotest.add %a0, %a0, %a0
// expected-error @below {{'mavotest.get_hartid' op is neither an instruction}}
%hart = mavotest.get_hartid %cpu
%cpu = mavo.constant #mavotest.cpu<1>

// -----

func.func private @elsewhere()
func.func @program() {
  // expected-error @below {{'func.call' op is neither an instruction}}
  func.call @elsewhere() : () -> ()
  mavotest.ecall
  return
}

// -----

// expected-error @below {{'mavotest.implicit_constraint_op' op is neither an instruction}}
mavotest.implicit_constraint_op

// -----

// Constants of any dialect, host constraints, placed labels, modules and
// functions with their returns are not emitted and not refused.
module {
  func.func @program() -> index {
    %start = mavo.constant #mavo.label<"start">
    mavo.label %start
    %a0 = mavotest.constant_test !mavotest.ireg {value = #mavotest.a0}
    %true = arith.constant true
    mavo.constraint %true
    %n = arith.constant 3 : index
    mavotest.add %a0, %a0, %a0
    return %n : index
  }
  module @nested {
  }
}
