//===- FuzzContext.h - the MLIR context the fuzz targets work in -*- C++ -*-===//
//
// Every fuzz target needs the same context: the dialects a generated program
// may hold, no worker threads (libFuzzer measures one thread), and
// diagnostics collected quietly instead of printed, so that a property
// failure can show them and nothing else floods the fuzzer's output.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_FUZZ_FUZZCONTEXT_H
#define MAVOTEST_FUZZ_FUZZCONTEXT_H

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"

#include "mlir/Dialect/Arith/IR/Arith.h"
#include "mlir/Dialect/Func/IR/FuncOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace mavotest_fuzz {

struct FuzzContext {
  FuzzContext() : context(makeRegistry(), mlir::MLIRContext::Threading::DISABLED) {
    context.loadAllAvailableDialects();
    context.printOpOnDiagnostic(false);
    context.printStackTraceOnDiagnostic(false);
    context.getDiagEngine().registerHandler([this](mlir::Diagnostic &diag) {
      if (diag.getSeverity() == mlir::DiagnosticSeverity::Error)
        ++errors;
      llvm::raw_string_ostream os(diagnostics);
      os << diag << "\n";
      for (const mlir::Diagnostic &note : diag.getNotes())
        os << "  note: " << note << "\n";
    });
  }

  static mlir::DialectRegistry makeRegistry() {
    mlir::DialectRegistry registry;
    registry.insert<mlir::func::FuncDialect, mlir::arith::ArithDialect,
                    vorlu::mavo::MAVODialect,
                    vorlu::mavotest::MAVOTestDialect>();
    return registry;
  }

  mlir::MLIRContext context;
  /// Everything reported since the last clear, one diagnostic a line.
  std::string diagnostics;
  /// The errors among all that was reported, ever.
  unsigned errors = 0;
};

/// The context for the next input. Making a context with its dialects costs
/// more than parsing a typical input, so one context serves a batch of
/// `inputsPerContext` inputs; replacing it now and then bounds what its
/// uniquer accumulates. Run a reproducer alone to see whether a finding
/// needs an earlier input.
/// `Context` is a target's own kind of context where it needs another.
template <typename Context = FuzzContext>
Context &getBatchedFuzzContext(unsigned inputsPerContext) {
  static std::unique_ptr<Context> fuzz;
  static unsigned inputs = 0;
  if (!fuzz || ++inputs % inputsPerContext == 0) {
    fuzz.reset();
    fuzz = std::make_unique<Context>();
  }
  return *fuzz;
}

/// Reports a broken property with what led to it and stops, so that libFuzzer
/// records the input as a crash.
[[noreturn]] inline void fail(llvm::StringRef what, llvm::StringRef detail) {
  llvm::errs() << "property violated: " << what << "\n" << detail << "\n";
  llvm::errs().flush();
  std::abort();
}

/// Whether `text` reads as the binary text of an RV32I instruction: 1 to 8
/// upper-case hex digits without a leading zero (no instruction word is 0).
inline bool isMachineWordText(llvm::StringRef text) {
  return !text.empty() && text.size() <= 8 && text.front() != '0' &&
         llvm::all_of(text, [](char c) {
           return llvm::isDigit(c) || (c >= 'A' && c <= 'F');
         });
}

} // namespace mavotest_fuzz

#endif // MAVOTEST_FUZZ_FUZZCONTEXT_H
