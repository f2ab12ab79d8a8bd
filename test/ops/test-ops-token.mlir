// The token type belongs to the LLVM dialect, which the stock mlir-opt loads.
// RUN: %stock_mlir_opt --load-dialect-plugin=%plugin %s -split-input-file -verify-diagnostics

// expected-error @below {{'mavotest.constant_test' op result #0 must be any non-token type, but got '!llvm.token'}}
%0 = mavotest.constant_test !llvm.token {value = 1 : i32}

// -----

// The missing value is reported first; the token result then goes unreported.
// expected-error @below {{'mavotest.constant_test' op requires attribute 'value'}}
%0 = mavotest.constant_test !llvm.token

// -----

// Any other type of the LLVM dialect is a valid result.
%0 = mavotest.constant_test !llvm.ptr {value = 1 : i32}
