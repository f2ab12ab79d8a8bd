//===- FatalErrors.cpp - fatal errors end a tool with one clear error -----===//
//
// LLVM reports a thread it cannot create, and other conditions it cannot go
// on from, as a fatal error, and an allocation that fails as a bad-alloc
// error; by default both print "LLVM ERROR: ..." and a stack dump, or
// abort. Our tools print one error under their name instead and exit 1,
// after removing the files still being written.
//
//===----------------------------------------------------------------------===//

#include "mavotest/ToolSupport.h"

#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/Signals.h"

#include <atomic>
#include <cstring>
#include <unistd.h>

using namespace llvm;

namespace {

/// The tool's name, kept where a handler can read it without allocating.
char toolNameText[128] = "error";

/// What the current thread does, and what the run does for threads that
/// name nothing of their own.
thread_local const char *threadActivity = nullptr;
std::atomic<const char *> runActivity{nullptr};

/// Writes `text` to standard error without allocating, as a handler of a
/// failed allocation must.
void writeError(const char *text) {
  size_t length = std::strlen(text);
  while (length) {
    ssize_t written = ::write(2, text, length);
    if (written <= 0)
      return;
    text += written;
    length -= written;
  }
}

[[noreturn]] void exitAfter(const char *message, const char *detail) {
  writeError(toolNameText);
  writeError(": error: ");
  writeError(message);
  if (detail) {
    writeError(" ");
    writeError(detail);
  }
  writeError("\n");
  // Removes the files registered for removal: the temporary files of
  // outputs not yet complete.
  sys::RunInterruptHandlers();
  ::_exit(1);
}

const char *currentActivity() {
  return threadActivity ? threadActivity : runActivity.load();
}

void handleBadAlloc(void *, const char *, bool) {
  exitAfter("out of memory", currentActivity());
}

void handleFatalError(void *, const char *reason, bool) {
  exitAfter(reason, nullptr);
}

} // namespace

void vorlu::mavotest::installFatalErrorHandlers(StringRef toolName) {
  size_t length = std::min(toolName.size(), sizeof(toolNameText) - 1);
  std::memcpy(toolNameText, toolName.data(), length);
  toolNameText[length] = '\0';
  install_bad_alloc_error_handler(handleBadAlloc);
  install_fatal_error_handler(handleFatalError);
  install_out_of_memory_new_handler();
}

vorlu::mavotest::ActivityScope::ActivityScope(std::string activity)
    : activity(std::move(activity)), outer(threadActivity) {
  threadActivity = this->activity.c_str();
  const char *none = nullptr;
  // The first scope of the run names it for the threads without their own.
  if (!outer)
    runActivity.compare_exchange_strong(none, threadActivity);
}

vorlu::mavotest::ActivityScope::~ActivityScope() {
  const char *mine = activity.c_str();
  runActivity.compare_exchange_strong(mine, nullptr);
  threadActivity = outer;
}
