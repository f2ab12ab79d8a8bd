//===- ToolSupport.h - what every mavotest tool does alike ------*- C++ -*-===//
//
// The library every tool of ours is built on (MAVOTestToolSupport): the
// command line read as LLVM's and MLIR's own tools read theirs, diagnostics
// bounded by an error limit and by the length of the lines they echo, a run
// that can never succeed after printing an error, outputs that replace the
// old file only when complete and never overwrite an input, several inputs
// translated on threads with their diagnostics in input order, and running
// out of memory or threads reported as one error.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_TOOLSUPPORT_H
#define MAVOTEST_TOOLSUPPORT_H

#include "mlir/IR/Diagnostics.h"
#include "mlir/Support/LogicalResult.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/raw_ostream.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace llvm {
class SourceMgr;
} // namespace llvm

namespace mlir {
class DialectRegistry;
} // namespace mlir

namespace vorlu::mavotest {

//===----------------------------------------------------------------------===//
// Command line
//===----------------------------------------------------------------------===//

/// Prepares the command line of a tool; call it first in `main`, before the
/// tool registers MLIR's options and parses its arguments:
/// - `--version` prints mavotest's version, then LLVM's;
/// - `--help` lists the generic options (`--help`, `--version`), the options
///   in `toolCategories` and every option registered after this call, such
///   as the printing, diagnostic and pass options MLIR's drivers register,
///   but none of the several hundred target and pass options that libLLVM.so
///   registers while it loads, which no tool of ours reads. Those are hidden
///   as llvm-mc hides them (cl::HideUnrelatedOptions), not removed: they
///   still parse.
void initToolCommandLine(
    llvm::ArrayRef<const llvm::cl::OptionCategory *> toolCategories = {});

/// The tool's name as its errors carry it: the file name it was run by.
llvm::StringRef getToolName(const char *argv0);

/// Starts an error of the tool's own, not at any place of its input, the
/// way LLVM's tools write theirs: "<tool>: error: ".
llvm::raw_ostream &toolError(llvm::StringRef toolName);

/// `--error-limit=N` in `category`, made on the first call: how many errors
/// a run shows before it only counts them.
llvm::cl::opt<unsigned> &errorLimitOption(llvm::cl::OptionCategory &category);

/// `--threads=N` in `category`, made on the first call (libLLVM's own
/// undocumented option of that name is renamed out of the way).
llvm::cl::opt<unsigned> &threadsOption(llvm::cl::OptionCategory &category,
                                       llvm::StringRef description);

/// Whether MLIR's contexts run on one thread whatever they are asked
/// (`--mlir-disable-threading`, or LLVM built without threads). Call it
/// after the command line is parsed. A context answers this too, but
/// making one to ask costs about a quarter of a millisecond (the builtin
/// dialect, a thread pool), a share of what a small input takes.
bool isMLIRThreadingDisabled();

/// The threads a run uses when asked for `requested` (0: as many as the
/// machine has cores): never more than the machine's cores, with a note when
/// the request is cut.
unsigned capThreadCount(llvm::StringRef toolName, unsigned requested);

/// Checks the address of a program's first instruction that an option gave;
/// reports "--text-address=... is not ..." under the tool's name when
/// `isValid` says it is not.
mlir::LogicalResult checkTextAddressOption(llvm::StringRef toolName,
                                           uint64_t address, bool isValid);

//===----------------------------------------------------------------------===//
// Memory
//===----------------------------------------------------------------------===//

/// Sets the C library's allocator up for a tool's run: a buffer of 1 MiB or
/// more (a piece of text and its line table, an output's text) gets a
/// mapping of its own, which goes back to the system when it is freed.
/// glibc otherwise raises that threshold each time such a buffer is freed,
/// and the next ones come from the heap of the thread that asks, where they
/// stay resident once freed (10^6 instructions on 4 threads: a sixth more
/// peak memory, from text and from bytecode). A library leaves this to the program it is in;
/// call it early in `main`.
void configureToolAllocator();

//===----------------------------------------------------------------------===//
// Fatal errors
//===----------------------------------------------------------------------===//

/// Makes LLVM's fatal errors (a thread that cannot be created, among others)
/// and failed allocations end the process with "<tool>: error: ..." and exit
/// status 1 instead of a stack dump; files still being written are removed.
/// A failed allocation says what the thread was doing (see ActivityScope).
void installFatalErrorHandlers(llvm::StringRef toolName);

/// Names what the current thread does ("reading x.mlir") for as long as it
/// lives, so that running out of memory is reported as "out of memory
/// reading x.mlir". A scope made on the main thread while no other scope is
/// active names the whole run, for threads that set none of their own.
class ActivityScope {
public:
  explicit ActivityScope(std::string activity);
  ~ActivityScope();
  ActivityScope(const ActivityScope &) = delete;
  ActivityScope &operator=(const ActivityScope &) = delete;

private:
  std::string activity;
  const char *outer;
};

//===----------------------------------------------------------------------===//
// Diagnostics
//===----------------------------------------------------------------------===//

/// Writes the diagnostics that carry no place in a source file the way
/// toolError does ("<tool>: error: ...", likewise for warnings and notes)
/// and leaves every other one to the handlers registered before it, such as
/// a SourceMgrDiagnosticHandler, which shows the source line.
class ToolDiagnosticHandler : public mlir::ScopedDiagnosticHandler {
public:
  ToolDiagnosticHandler(mlir::MLIRContext *context, llvm::StringRef toolName);
};

/// The errors of a run, or of one of its inputs, against an error limit.
struct ErrorCount {
  explicit ErrorCount(unsigned limit = 0) : limit(limit) {}

  /// How many errors are shown; 0 shows every one.
  unsigned limit;
  unsigned shown = 0;
  unsigned hidden = 0;

  /// Whether the next error is shown; counts it either way.
  bool admit();
  /// Whether no more errors are shown.
  bool isFull() const { return limit != 0 && shown >= limit; }
  /// Takes over what another count hid.
  void addHidden(const ErrorCount &other) { hidden += other.hidden; }
  /// "<tool>: note: N more errors not shown (--error-limit=...)" when any was
  /// hidden.
  void reportHidden(llvm::StringRef toolName) const;
};

/// Errors past the limit are counted and go no further; the others, and
/// every other diagnostic, pass on to the handlers that print them. Once
/// the limit is reached, operations are no longer printed into their errors'
/// notes, which would cost as much as their regions hold.
class ErrorLimitHandler : public mlir::ScopedDiagnosticHandler {
public:
  ErrorLimitHandler(mlir::MLIRContext *context, ErrorCount &errors);
};

/// MLIR's source-manager diagnostics, except that a source line too long to
/// echo whole (many operations on one line) is echoed only around the
/// diagnostic's column, so that a diagnostic costs what its message costs
/// and not what its line does. Each diagnostic is flushed as a whole.
class SourceLineClippingHandler : public mlir::SourceMgrDiagnosticHandler {
public:
  /// Lines up to this length are echoed whole, as MLIR echoes them.
  static constexpr size_t kMaxEchoedLine = 1024;
  /// Characters echoed on each side of the column of a longer line.
  static constexpr size_t kEchoedContext = 60;

  SourceLineClippingHandler(llvm::SourceMgr &sourceMgr,
                            mlir::MLIRContext *context, llvm::raw_ostream &os);

private:
  struct LongLine;
  void report(mlir::Diagnostic &diagnostic);
  std::optional<LongLine> findLongLine(mlir::Location location);
  void emitClipped(mlir::Location location, llvm::StringRef message,
                   mlir::DiagnosticSeverity severity, bool echoLine);
};

/// Remembers whether any error was emitted in a context, whoever handles
/// it; every diagnostic passes on. A tool asks it before it calls a run a
/// success: an error printed means the run failed, whatever the code that
/// emitted it went on to return.
class ErrorWatchHandler : public mlir::ScopedDiagnosticHandler {
public:
  explicit ErrorWatchHandler(mlir::MLIRContext *context);

  bool sawError() const { return errorSeen; }
  /// `result`, or failure if an error was emitted.
  mlir::LogicalResult check(mlir::LogicalResult result) const {
    return errorSeen ? mlir::failure() : result;
  }

private:
  bool errorSeen = false;
};

/// How a tool reports the diagnostics of one input in one context: the
/// source line echoed (clipped when long), diagnostics without a source
/// place under the tool's name, errors past the limit only counted, and
/// every error remembered.
class InputDiagnostics {
public:
  InputDiagnostics(llvm::SourceMgr &sourceMgr, mlir::MLIRContext *context,
                   llvm::StringRef toolName, llvm::raw_ostream &os,
                   ErrorCount &errors);

  /// `result`, or failure if an error was emitted.
  mlir::LogicalResult check(mlir::LogicalResult result) const {
    return watch.check(result);
  }

private:
  // Handlers see a diagnostic in the reverse order of their registration:
  // the limit first, the printers last.
  SourceLineClippingHandler lines;
  ToolDiagnosticHandler places;
  ErrorWatchHandler watch;
  ErrorLimitHandler limit;
};

/// Makes every context built from `registry` remember any error emitted in
/// it once a dialect of ours is loaded (as parsing any of our operations
/// does), for tools whose contexts are made by MLIR's drivers.
void watchErrorsOfContexts(mlir::DialectRegistry &registry);
/// Whether any context watched by watchErrorsOfContexts saw an error.
bool watchedContextsSawError();

//===----------------------------------------------------------------------===//
// Output files
//===----------------------------------------------------------------------===//

/// An output that replaces its file only when it is complete: it is written
/// to a temporary file in the output's folder and renamed over the old file
/// by commit(), so that a run that fails, is interrupted or is killed leaves
/// the old file as it was, and an input being read can never be truncated.
/// Through a symbolic link, the file it names is replaced. "-" is standard
/// output, which is held in memory and written by commit(), so that a
/// failed run writes nothing there either; a file that is not a regular one
/// (a device, a pipe) is written directly. Write errors are reported by
/// commit() with the output's name.
class OutputFile {
public:
  /// What an output file is made as.
  enum class Mode {
    /// Readable and writable, as the umask allows.
    Data,
    /// Also executable (0755 as the umask allows; a file it replaces keeps
    /// its permissions and may be executed by whoever may read it).
    Executable,
  };

  /// Opens the output named `name`; on failure, says why in `error`.
  static std::unique_ptr<OutputFile> open(llvm::StringRef name,
                                          std::string &error,
                                          Mode mode = Mode::Data);
  ~OutputFile();

  llvm::raw_ostream &os() { return *stream; }
  llvm::StringRef getName() const { return name; }

  /// Completes the output: flushes it and puts it in place. On failure
  /// (a write error, a rename that failed), says why in `error`, naming the
  /// output, and leaves the old file.
  mlir::LogicalResult commit(std::string &error);

private:
  OutputFile() = default;
  std::string name;
  /// The file it is written to before commit(), for a file replaced whole.
  std::optional<llvm::sys::fs::TempFile> temporary;
  /// Where the temporary file goes: `name`, through symbolic links.
  std::string target;
  /// What goes to standard output, until commit().
  std::string held;
  std::unique_ptr<llvm::raw_ostream> ownedStream;
  llvm::raw_ostream *stream = nullptr;
  /// The file `stream` writes, whose errors commit() reports.
  llvm::raw_fd_ostream *file = nullptr;
  bool done = false;
};

/// Reports the first output that would overwrite an input (the same file,
/// whatever path or symbolic link names it) or that two inputs share (the
/// same path after `.`, `..` and links in its folder are resolved);
/// `outputs[i]` belongs to `inputs[i]`, "-" is never checked.
mlir::LogicalResult checkOutputsSpareInputs(llvm::StringRef toolName,
                                            llvm::ArrayRef<std::string> inputs,
                                            llvm::ArrayRef<std::string> outputs);

//===----------------------------------------------------------------------===//
// Several inputs
//===----------------------------------------------------------------------===//

/// What a tool does with one of several inputs: translate `inputs[index]`,
/// write its diagnostics to `diagnostics` and count its errors in `errors`.
using InputTask = std::function<mlir::LogicalResult(
    size_t index, llvm::raw_ostream &diagnostics, ErrorCount &errors)>;

/// Runs `task` for every input, on up to `threads` threads. Each input
/// counts its errors against `errorLimit` on its own, so that what is shown
/// does not depend on which input a thread finished first, and its
/// diagnostics are written to `diagnostics` in the order of the inputs; then
/// `finish(index, succeeded)` runs on this thread, in input order too. The
/// errors hidden by all inputs go to `hidden`. Succeeds if every input did.
mlir::LogicalResult
runInputs(size_t count, unsigned threads, unsigned errorLimit,
          llvm::raw_ostream &diagnostics, ErrorCount &hidden,
          const InputTask &task,
          const std::function<void(size_t index, bool succeeded)> &finish);

} // namespace vorlu::mavotest

#endif // MAVOTEST_TOOLSUPPORT_H
