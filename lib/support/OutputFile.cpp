//===- OutputFile.cpp - outputs that never destroy a file -----------------===//

#include "mavotest/ToolSupport.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Support/Errc.h"
#include "llvm/Support/Error.h"
#include "llvm/Support/Path.h"

using namespace llvm;
using namespace vorlu::mavotest;

/// How an output names itself in errors.
static std::string describeOutput(StringRef name) {
  return name == "-" ? "standard output" : ("'" + name + "'").str();
}

std::unique_ptr<OutputFile> OutputFile::open(StringRef name,
                                             std::string &error, Mode mode) {
  std::unique_ptr<OutputFile> output(new OutputFile());
  output->name = name.str();
  if (name == "-") {
    output->ownedStream = std::make_unique<raw_string_ostream>(output->held);
    output->stream = output->ownedStream.get();
    return output;
  }
  // The file that a symbolic link names is the one replaced, so that the
  // link stays.
  SmallString<256> target;
  if (sys::fs::real_path(name, target))
    target = name;
  sys::fs::file_status status;
  bool exists = !sys::fs::status(target, status);
  if (exists && status.type() != sys::fs::file_type::regular_file) {
    // A device or a pipe cannot be replaced; it is written directly.
    std::error_code errorCode;
    output->ownedStream = std::make_unique<raw_fd_ostream>(
        target, errorCode, sys::fs::OF_None);
    if (errorCode) {
      error = "cannot open " + describeOutput(name) + ": " + errorCode.message();
      return nullptr;
    }
    output->stream = output->file =
        static_cast<raw_fd_ostream *>(output->ownedStream.get());
    return output;
  }
  output->target = target.str().str();
  // Beside the output, so that the rename stays within one file system.
  // Created with the permissions the output is to have, which the umask
  // narrows.
  unsigned permissions = sys::fs::all_read | sys::fs::all_write;
  if (mode == Mode::Executable)
    permissions = sys::fs::all_read | sys::fs::owner_write | sys::fs::all_exe;
  Expected<sys::fs::TempFile> temporary =
      sys::fs::TempFile::create(target + ".tmp-%%%%%%", permissions);
  if (!temporary) {
    error = "cannot open " + describeOutput(name) + ": " +
            toString(temporary.takeError());
    return nullptr;
  }
  output->temporary.emplace(std::move(*temporary));
  // The file that replaces an old one keeps who may read and write it; an
  // executable may be run by whoever may read it.
  if (exists) {
    sys::fs::perms kept = status.permissions();
    if (mode == Mode::Executable)
      kept = kept | sys::fs::perms((kept & sys::fs::all_read) >> 2);
    (void)sys::fs::setPermissions(output->temporary->TmpName, kept);
  }
  output->ownedStream = std::make_unique<raw_fd_ostream>(
      output->temporary->FD, /*shouldClose=*/false);
  output->stream = output->file =
      static_cast<raw_fd_ostream *>(output->ownedStream.get());
  return output;
}

/// The error of a file stream, cleared: a failed output is reported once,
/// by its tool, and not again as LLVM's fatal "IO failure on output stream".
static std::error_code takeError(raw_fd_ostream *file) {
  if (!file)
    return {};
  file->flush();
  std::error_code error = file->error();
  file->clear_error();
  return error;
}

OutputFile::~OutputFile() {
  (void)takeError(file);
  if (temporary && !done)
    consumeError(temporary->discard());
}

mlir::LogicalResult OutputFile::commit(std::string &error) {
  done = true;
  stream->flush();
  if (name == "-") {
    outs() << held;
    file = &outs();
  }
  if (std::error_code written = takeError(file)) {
    error = "cannot write " + describeOutput(name) + ": " + written.message();
    if (temporary)
      consumeError(temporary->discard());
    return mlir::failure();
  }
  if (!temporary)
    return mlir::success();
  ownedStream.reset();
  stream = nullptr;
  file = nullptr;
  if (Error kept = temporary->keep(target)) {
    std::error_code code = errorToErrorCode(std::move(kept));
    consumeError(temporary->discard());
    // LLVM's signal handler removes a file still being written on an
    // interrupt, hangup or termination signal; when such a signal was
    // ignored before the tool started (a background job, nohup), the run
    // goes on without it.
    if (code == errc::no_such_file_or_directory)
      error = describeOutput(name) +
              " was removed while it was written (by a signal?); the run "
              "produced no output";
    else
      error = "cannot write " + describeOutput(name) + ": " + code.message();
    return mlir::failure();
  }
  return mlir::success();
}

/// The path of `name` with its folder resolved (`.`, `..`, links), so that
/// two spellings of one file compare equal even before it exists.
static std::string canonicalPath(StringRef name) {
  SmallString<256> path(name);
  sys::fs::make_absolute(path);
  SmallString<256> folder(sys::path::parent_path(path));
  SmallString<256> resolved;
  if (!sys::fs::real_path(folder, resolved)) {
    sys::path::append(resolved, sys::path::filename(path));
    return resolved.str().str();
  }
  sys::path::remove_dots(path, /*remove_dot_dot=*/true);
  return path.str().str();
}

mlir::LogicalResult
vorlu::mavotest::checkOutputsSpareInputs(StringRef toolName,
                                         ArrayRef<std::string> inputs,
                                         ArrayRef<std::string> outputs) {
  // The inputs by file identity: a path, a hard link or a symbolic link to
  // the same file.
  std::vector<std::optional<sys::fs::UniqueID>> inputIds;
  for (const std::string &input : inputs) {
    sys::fs::UniqueID id;
    inputIds.push_back(input != "-" && !sys::fs::getUniqueID(input, id)
                           ? std::optional(id)
                           : std::nullopt);
  }
  StringMap<size_t> owners;
  for (size_t index = 0; index < outputs.size(); ++index) {
    StringRef output = outputs[index];
    if (output == "-")
      continue;
    sys::fs::UniqueID id;
    if (!sys::fs::getUniqueID(output, id)) {
      for (size_t other = 0; other < inputs.size(); ++other) {
        if (inputIds[other] != id)
          continue;
        toolError(toolName) << "the output '" << output << "' is the input '"
                            << inputs[other]
                            << "'; writing it would destroy the input\n";
        return mlir::failure();
      }
    }
    auto [owner, inserted] = owners.try_emplace(canonicalPath(output), index);
    if (!inserted) {
      toolError(toolName) << "'" << inputs[owner->second] << "' and '"
                          << inputs[index] << "' would both be written to '"
                          << output << "'\n";
      return mlir::failure();
    }
  }
  return mlir::success();
}
