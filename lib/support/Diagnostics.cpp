//===- Diagnostics.cpp - how our tools report diagnostics -----------------===//

#include "mavotest/ToolSupport.h"

#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/WithColor.h"

#include "mavo/MAVODialect.h"
#include "mavotest/MAVOTestDialect.h"

using namespace llvm;
using namespace mlir;
using namespace vorlu::mavotest;

/// Whether a note is MLIR's print of the failing operation made without the
/// names of its operands: an operation reported outside any function or
/// module (as the layout reports top-level instructions) prints each operand
/// as "<<UNKNOWN SSA VALUE>>", which tells nothing that its source line does
/// not. Such notes are left out.
static bool isUnnamedOperationNote(const Diagnostic &note) {
  std::string text = note.str();
  return StringRef(text).starts_with("see current operation: ") &&
         StringRef(text).contains("<<UNKNOWN SSA VALUE>>");
}

//===----------------------------------------------------------------------===//
// Diagnostics without a source place
//===----------------------------------------------------------------------===//

/// The stream of one diagnostic, after "<tool>: <severity>: ".
static raw_ostream &startDiagnostic(StringRef toolName,
                                    DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Error:
    return WithColor::error(errs(), toolName);
  case DiagnosticSeverity::Warning:
    return WithColor::warning(errs(), toolName);
  case DiagnosticSeverity::Remark:
    return WithColor::remark(errs(), toolName);
  case DiagnosticSeverity::Note:
    return WithColor::note(errs(), toolName);
  }
  llvm_unreachable("unknown diagnostic severity");
}

/// Writes a diagnostic without a source place; a location that is not
/// unknown is still shown, as MLIR's own handlers show it.
static void printWithoutPlace(StringRef toolName,
                              const Diagnostic &diagnostic) {
  raw_ostream &os = startDiagnostic(toolName, diagnostic.getSeverity());
  if (!isa<UnknownLoc>(diagnostic.getLocation()))
    os << diagnostic.getLocation() << ": ";
  os << diagnostic << "\n";
}

ToolDiagnosticHandler::ToolDiagnosticHandler(MLIRContext *context,
                                             StringRef toolName)
    : ScopedDiagnosticHandler(context) {
  setHandler([toolName = toolName.str()](Diagnostic &diagnostic) {
    if (diagnostic.getLocation()->findInstanceOf<FileLineColLoc>())
      return failure();
    printWithoutPlace(toolName, diagnostic);
    for (const Diagnostic &note : diagnostic.getNotes())
      if (!isUnnamedOperationNote(note))
        printWithoutPlace(toolName, note);
    return success();
  });
}

//===----------------------------------------------------------------------===//
// The error limit
//===----------------------------------------------------------------------===//

bool ErrorCount::admit() {
  if (!isFull()) {
    ++shown;
    return true;
  }
  ++hidden;
  return false;
}

void ErrorCount::reportHidden(StringRef toolName) const {
  if (!hidden)
    return;
  WithColor::note(errs(), toolName)
      << hidden << " more error" << (hidden == 1 ? "" : "s")
      << " not shown (--error-limit=" << limit << "; 0 shows every error)\n";
}

ErrorLimitHandler::ErrorLimitHandler(MLIRContext *context, ErrorCount &errors)
    : ScopedDiagnosticHandler(context) {
  setHandler([context, &errors](Diagnostic &diagnostic) {
    if (diagnostic.getSeverity() != DiagnosticSeverity::Error)
      return failure();
    if (!errors.admit())
      return success();
    // An operation's error prints the operation into a note before it gets
    // here, which costs as much as its region holds: errors that are not
    // shown are spared that.
    if (errors.isFull())
      context->printOpOnDiagnostic(false);
    return failure();
  });
}

//===----------------------------------------------------------------------===//
// Long source lines
//===----------------------------------------------------------------------===//

struct SourceLineClippingHandler::LongLine {
  StringRef text;
  /// 0-based column of the location in `text`.
  size_t column;
};

SourceLineClippingHandler::SourceLineClippingHandler(SourceMgr &sourceMgr,
                                                     MLIRContext *context,
                                                     raw_ostream &os)
    : SourceMgrDiagnosticHandler(sourceMgr, context, os) {
  setHandler([this](Diagnostic &diagnostic) { report(diagnostic); });
}

void SourceLineClippingHandler::report(Diagnostic &diagnostic) {
  bool asMLIRPrintsIt = !findLongLine(diagnostic.getLocation());
  for (Diagnostic &note : diagnostic.getNotes())
    asMLIRPrintsIt &=
        !findLongLine(note.getLocation()) && !isUnnamedOperationNote(note);
  if (asMLIRPrintsIt) {
    emitDiagnostic(diagnostic);
  } else {
    // As MLIR prints a diagnostic and its notes, each echoing its line
    // unless the one before had the same location.
    emitClipped(diagnostic.getLocation(), diagnostic.str(),
                diagnostic.getSeverity(), /*echoLine=*/true);
    Location previous = diagnostic.getLocation();
    for (Diagnostic &note : diagnostic.getNotes()) {
      if (isUnnamedOperationNote(note))
        continue;
      emitClipped(note.getLocation(), note.str(), note.getSeverity(),
                  note.getLocation() != previous);
      previous = note.getLocation();
    }
  }
  os.flush();
}

std::optional<SourceLineClippingHandler::LongLine>
SourceLineClippingHandler::findLongLine(Location location) {
  auto place = location->findInstanceOf<FileLineColLoc>();
  unsigned buffer = mgr.getMainFileID();
  if (!place || place.getLine() == 0 ||
      place.getFilename() !=
          mgr.getMemoryBuffer(buffer)->getBufferIdentifier())
    return std::nullopt;
  SMLoc start = mgr.FindLocForLineAndColumn(buffer, place.getLine(), 1);
  if (!start.isValid())
    return std::nullopt;
  SMLoc next = mgr.FindLocForLineAndColumn(buffer, place.getLine() + 1, 1);
  const char *end = next.isValid() ? next.getPointer()
                                   : mgr.getMemoryBuffer(buffer)->getBufferEnd();
  StringRef text(start.getPointer(), end - start.getPointer());
  if (text.size() <= kMaxEchoedLine)
    return std::nullopt;
  text = text.rtrim("\r\n");
  if (text.size() <= kMaxEchoedLine)
    return std::nullopt;
  size_t column = place.getColumn() ? place.getColumn() - 1 : 0;
  return LongLine{text, std::min(column, text.size())};
}

void SourceLineClippingHandler::emitClipped(Location location,
                                            StringRef message,
                                            DiagnosticSeverity severity,
                                            bool echoLine) {
  std::optional<LongLine> line;
  if (echoLine)
    line = findLongLine(location);
  if (!line) {
    emitDiagnostic(location, message, severity, echoLine);
    return;
  }
  emitDiagnostic(location, message, severity, /*displaySourceLine=*/false);
  size_t from =
      line->column > kEchoedContext ? line->column - kEchoedContext : 0;
  size_t to = std::min(line->text.size(), line->column + kEchoedContext);
  StringRef before = from ? "..." : "";
  os << before << line->text.slice(from, to)
     << (to < line->text.size() ? "..." : "") << '\n';
  os.indent(before.size());
  // Tabs stay tabs, so that the caret lines up however they are shown.
  for (char c : line->text.slice(from, line->column))
    os << (c == '\t' ? '\t' : ' ');
  os << "^\n";
}

//===----------------------------------------------------------------------===//
// Errors make a run fail
//===----------------------------------------------------------------------===//

ErrorWatchHandler::ErrorWatchHandler(MLIRContext *context)
    : ScopedDiagnosticHandler(context) {
  setHandler([this](Diagnostic &diagnostic) {
    if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
      errorSeen = true;
    return failure();
  });
}

InputDiagnostics::InputDiagnostics(SourceMgr &sourceMgr, MLIRContext *context,
                                   StringRef toolName, raw_ostream &os,
                                   ErrorCount &errors)
    : lines(sourceMgr, context, os), places(context, toolName), watch(context),
      limit(context, errors) {}

/// Set by the handlers that watchErrorsOfContexts registers; contexts may
/// live on several threads.
static std::atomic<bool> watchedErrorSeen{false};

static void watchContext(MLIRContext *context) {
  // The handler lives as long as the context; it only passes diagnostics on.
  context->getDiagEngine().registerHandler([](Diagnostic &diagnostic) {
    if (diagnostic.getSeverity() == DiagnosticSeverity::Error)
      watchedErrorSeen = true;
    return failure();
  });
}

void vorlu::mavotest::watchErrorsOfContexts(DialectRegistry &registry) {
  // mavotest loads mavo, so a context that parses operations of either has
  // the watch registered once.
  registry.addExtension(
      +[](MLIRContext *context, vorlu::mavo::MAVODialect *) {
        watchContext(context);
      });
}

bool vorlu::mavotest::watchedContextsSawError() { return watchedErrorSeen; }
