//===- Inputs.cpp - several inputs in one run ------------------------------===//
//
// Several inputs in one run pay the start-up once: they are translated on
// threads, each in a context of its own, with their diagnostics held back
// and written in the order of the inputs.
//
//===----------------------------------------------------------------------===//

#include "mavotest/ToolSupport.h"

#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/Threading.h"

#include <future>
#include <vector>

using namespace llvm;
using namespace vorlu::mavotest;

mlir::LogicalResult vorlu::mavotest::runInputs(
    size_t count, unsigned threads, unsigned errorLimit,
    raw_ostream &diagnostics, ErrorCount &hidden, const InputTask &task,
    const std::function<void(size_t, bool)> &finish) {
  std::vector<std::string> held(count);
  std::vector<ErrorCount> errors(count, ErrorCount(errorLimit));
  std::vector<char> succeeded(count, 0);
  auto translate = [&](size_t index) {
    raw_string_ostream os(held[index]);
    succeeded[index] = mlir::succeeded(task(index, os, errors[index]));
  };
  bool allSucceeded = true;
  auto report = [&](size_t index) {
    diagnostics << held[index];
    diagnostics.flush();
    held[index].clear();
    held[index].shrink_to_fit();
    hidden.addHidden(errors[index]);
    allSucceeded &= bool(succeeded[index]);
    finish(index, succeeded[index]);
  };
  if (threads <= 1) {
    for (size_t index = 0; index < count; ++index) {
      translate(index);
      report(index);
    }
    return mlir::success(allSucceeded);
  }
  DefaultThreadPool pool(hardware_concurrency(threads));
  std::vector<std::shared_future<void>> done;
  for (size_t index = 0; index < count; ++index)
    done.push_back(pool.async([&, index] { translate(index); }));
  for (size_t index = 0; index < count; ++index) {
    done[index].wait();
    report(index);
  }
  return mlir::success(allSucceeded);
}
