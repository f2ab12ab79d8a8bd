//===- SanitizerOptions.cpp - sanitizer defaults of the fuzz targets ------===//
//
// libMLIR.so is not instrumented. LLVM's allocators poison fresh slabs in our
// instrumented copies of their inline functions and unpoison what they hand
// out in MLIR's uninstrumented ones, which never happens; so manual poisoning
// is ignored and only ASan's own bookkeeping is trusted.
//
//===----------------------------------------------------------------------===//

extern "C" const char *__asan_default_options() {
  return "allow_user_poisoning=0";
}

extern "C" const char *__ubsan_default_options() {
  return "print_stacktrace=1";
}
