//===- ToolSupportTest.cpp - the tool-support library ---------------------===//

#include "mavotest/ToolSupport.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace mlir;
using namespace vorlu::mavotest;

namespace {

/// A context with one source file, "input.mlir", whose diagnostics go to
/// `shown` through the tools' handlers.
struct OneInput {
  // The buffer is registered under the same name that place() puts in its locations, so a
  // diagnostic emitted there can be matched to this source text.
  explicit OneInput(unsigned errorLimit) : errors(errorLimit) {
    sourceMgr.AddNewSourceBuffer(
        llvm::MemoryBuffer::getMemBuffer("x\n", "input.mlir"), llvm::SMLoc());
  }
  Location place() { return FileLineColLoc::get(&context, "input.mlir", 1, 1); }

  // Members are built in the order they are declared and destroyed in reverse. The diagnostics
  // member takes the source manager, context, stream and error count, so it must stay last, and
  // the stream must follow the string it writes to.
  MLIRContext context;
  llvm::SourceMgr sourceMgr;
  std::string shown;
  llvm::raw_string_ostream os{shown};
  ErrorCount errors;
  InputDiagnostics diagnostics{sourceMgr, &context, "tool", os, errors};
};

/// A folder of its own for each test, removed with it.
class ToolSupportFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // An error_code converts to true on failure, so ASSERT_FALSE means the call succeeded. A fatal
    // failure here also keeps the test body from running without a folder.
    ASSERT_FALSE(llvm::sys::fs::createUniqueDirectory("tool-support", folder));
  }
  void TearDown() override { llvm::sys::fs::remove_directories(folder); }

  std::string path(llvm::StringRef name) {
    llvm::SmallString<256> result(folder);
    llvm::sys::path::append(result, name);
    return result.str().str();
  }
  void write(llvm::StringRef name, llvm::StringRef text) {
    std::error_code error;
    // The stream is a local, so its destructor flushes and closes the file on return, and a read()
    // straight afterwards sees the whole text.
    llvm::raw_fd_ostream os(path(name), error);
    ASSERT_FALSE(error);
    os << text;
  }
  std::string read(llvm::StringRef name) {
    auto buffer = llvm::MemoryBuffer::getFile(path(name));
    // A missing file yields a marker text, so the caller's comparison fails with a readable
    // message instead of dereferencing an error.
    return buffer ? (*buffer)->getBuffer().str() : "<missing>";
  }
  /// The names in the folder.
  std::vector<std::string> list() {
    std::vector<std::string> names;
    std::error_code error;
    for (llvm::sys::fs::directory_iterator it(folder, error), end;
         !error && it != end; it.increment(error))
      names.push_back(llvm::sys::path::filename(it->path()).str());
    // Directory iteration has no guaranteed order; sorting lets callers compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  llvm::SmallString<256> folder;
};

TEST(ToolSupportTest, AnEmittedErrorMakesSuccessAFailure) {
  // What the severity of an emitted diagnostic does to a result that was a
  // success; the emitting code's own result is never trusted over an error.
  struct Case {
    DiagnosticSeverity severity;
    bool fails;
  };
  for (Case c : {Case{DiagnosticSeverity::Error, true},
                 Case{DiagnosticSeverity::Warning, false},
                 Case{DiagnosticSeverity::Remark, false}}) {
    // Each case gets a fresh fixture, since an error counted in one case would turn the next
    // case's success into a failure. With a limit of 0 the single error must still be shown, as
    // the location check below requires.
    OneInput input(/*errorLimit=*/0);
    Location place = input.place();
    switch (c.severity) {
    case DiagnosticSeverity::Error:
      emitError(place) << "bad";
      break;
    case DiagnosticSeverity::Warning:
      emitWarning(place) << "odd";
      break;
    default:
      emitRemark(place) << "said";
      break;
    }
    EXPECT_EQ(failed(input.diagnostics.check(success())), c.fails);
    // A failure passed in stays a failure, even when only a warning or remark was emitted.
    EXPECT_TRUE(failed(input.diagnostics.check(failure())));
    EXPECT_NE(input.shown.find("input.mlir:1:1"), std::string::npos);
  }
}

TEST(ToolSupportTest, ErrorsPastTheLimitAreCountedNotShown) {
  OneInput input(/*errorLimit=*/2);
  // Each temporary diagnostic is reported at the end of its statement. With a limit of 2, the
  // first two of the five are shown and the other three only counted.
  for (int i = 0; i < 5; ++i)
    emitError(input.place()) << "bad";
  EXPECT_EQ(input.errors.shown, 2u);
  EXPECT_EQ(input.errors.hidden, 3u);
  size_t count = 0;
  // Counting matches in the printed text checks the output itself, independently of the counters
  // above.
  for (size_t at = input.shown.find("error: bad"); at != std::string::npos;
       at = input.shown.find("error: bad", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(failed(input.diagnostics.check(success())));
}

TEST_F(ToolSupportFiles, AnOutputReplacesTheOldFileOnlyWhenCommitted) {
  write("out", "old\n");
  std::string error;
  {
    auto dropped = OutputFile::open(path("out"), error);
    ASSERT_TRUE(dropped) << error;
    dropped->os() << "half";
    // Flushing pushes the bytes out of the stream's buffer; otherwise a write straight into "out"
    // could go unnoticed by the read below.
    dropped->os().flush();
    // Not yet in place: the old file is as it was while the new one is
    // written.
    EXPECT_EQ(read("out"), "old\n");
  }
  EXPECT_EQ(read("out"), "old\n");
  // Dropping the uncommitted output must also leave no temporary file behind.
  EXPECT_EQ(list(), std::vector<std::string>{"out"});

  auto kept = OutputFile::open(path("out"), error);
  ASSERT_TRUE(kept) << error;
  kept->os() << "new\n";
  ASSERT_TRUE(succeeded(kept->commit(error))) << error;
  EXPECT_EQ(read("out"), "new\n");
  EXPECT_EQ(list(), std::vector<std::string>{"out"});
}

TEST_F(ToolSupportFiles, AWriteThatFailsNamesTheOutput) {
  std::string error;
  // On Linux this device opens normally but fails every write with "no space left", so the error
  // has to surface at commit() rather than at open().
  auto full = OutputFile::open("/dev/full", error);
  ASSERT_TRUE(full) << error;
  full->os() << std::string(1 << 16, 'x');
  EXPECT_TRUE(failed(full->commit(error)));
  EXPECT_EQ(error, "cannot write '/dev/full': No space left on device");
}

TEST_F(ToolSupportFiles, OutputsThatWouldDestroyAnInputAreRefused) {
  write("a.mlir", "a");
  write("b.mlir", "b");
  // Both links give a.mlir a second name, so comparing path strings alone would miss that an
  // output is the input.
  ASSERT_FALSE(llvm::sys::fs::create_link(path("a.mlir"), path("link.mlir")));
  ASSERT_FALSE(llvm::sys::fs::create_hard_link(path("a.mlir"), path("hard")));
  ASSERT_FALSE(llvm::sys::fs::create_directory(path("sub")));
  struct Case {
    std::vector<std::string> inputs, outputs;
    bool refused;
  };
  // Every output is held against every input, not just the one at its own position: a.mlir as
  // second output is refused because it is the first input. Two outputs naming one file are
  // refused too, as with x.hex and sub/../x.hex, though neither exists yet. The name "-" may
  // repeat.
  std::vector<Case> cases = {
      {{path("a.mlir")}, {path("a.hex")}, false},
      {{path("a.mlir")}, {"-"}, false},
      {{path("a.mlir")}, {path("a.mlir")}, true},
      {{path("a.mlir")}, {path("link.mlir")}, true},
      {{path("link.mlir")}, {path("hard")}, true},
      {{path("a.mlir"), path("b.mlir")}, {path("a.hex"), path("b.hex")}, false},
      {{path("a.mlir"), path("b.mlir")}, {path("b.hex"), path("a.mlir")}, true},
      {{path("a.mlir"), path("b.mlir")},
       {path("x.hex"), path("sub/../x.hex")},
       true},
      {{path("a.mlir"), path("b.mlir")}, {"-", "-"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.outputs.back());
    EXPECT_EQ(failed(checkOutputsSpareInputs("tool", c.inputs, c.outputs)),
              c.refused);
  }
  // The check only decides; even the refused cases leave the input's contents untouched.
  EXPECT_EQ(read("a.mlir"), "a");
}

} // namespace
