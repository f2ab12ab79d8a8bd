// The plugin loaded into the stock mlir-opt reports a malformed program with
// a diagnostic and a failing exit, not a signal; in sanitizer builds the tool
// runs with the ASan runtime preloaded (see lit.cfg.py).
// RUN: not %stock_mlir_opt --load-dialect-plugin=%plugin %s 2>&1 | FileCheck %s
// RUN: %stock_mlir_opt --load-dialect-plugin=%plugin %s --verify-diagnostics

// expected-error @below {{unknown attribute `x1` in dialect `mavotest`}}
%0 = mavo.constant #mavotest.x1
// CHECK: error: unknown attribute `x1` in dialect `mavotest`
