//===- Streaming.cpp - a program read, verified and emitted unit by unit --===//
//
// A program whose module holds isolated units (functions, or any operation
// isolated from above) is not read whole: each unit is read, verified,
// emitted into a text of its own and freed, several at a time on the
// context's threads, and the texts are written in program order. From
// bytecode the units come from MLIR's lazy loading (materialise, verify,
// emit, erase); from text each unit's lines are parsed on their own. Peak
// memory is then bounded by the units in flight, not by the program.
//
// What a run reports does not depend on the number of threads: each unit's
// diagnostics are held and replayed in program order, as a whole-program
// run would give them: the first unit that did not parse, else every
// verification error, else every emission error.
//
//===----------------------------------------------------------------------===//

#include "Streaming.h"
#include "TextUnits.h"

#include "mavotest/Program/SourceValueNames.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/Block.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/OpDefinition.h"
#include "mlir/IR/SymbolTable.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/raw_ostream.h"

#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest::program;
using namespace vorlu::mavotest::program::detail;

namespace {

//===----------------------------------------------------------------------===//
// Units in flight, in program order
//===----------------------------------------------------------------------===//

/// Where the diagnostics of the unit that the current thread works on go;
/// null outside a unit, where they go to the context's handlers at once.
thread_local std::vector<Diagnostic> *unitDiagnostics = nullptr;

/// How far a unit got.
enum class UnitStatus { Emitted, EmissionFailed, VerificationFailed, ParseFailed };

struct UnitResult {
  UnitStatus status = UnitStatus::Emitted;
  std::string text;
  std::vector<Diagnostic> diagnostics;
  /// The symbols the unit defines at its top, with where.
  std::vector<std::pair<std::string, Location>> symbols;
};

/// Runs unit tasks, at most a few per thread at a time, and writes their
/// texts in the order they were submitted while every unit so far
/// succeeded.
class UnitPipeline {
public:
  using Task = std::function<void(UnitResult &)>;

  UnitPipeline(MLIRContext *context, raw_ostream &output)
      : context(context), output(output),
        threads(context->isMultithreadingEnabled()
                    ? std::max(1u, context->getThreadPool().getMaxConcurrency())
                    : 1u),
        handlerID(context->getDiagEngine().registerHandler(
            [](Diagnostic &diagnostic) -> LogicalResult {
              if (!unitDiagnostics)
                return failure();
              unitDiagnostics->push_back(std::move(diagnostic));
              return success();
            })) {}

  ~UnitPipeline() {
    drain();
    context->getDiagEngine().eraseHandler(handlerID);
  }

  unsigned getThreads() const { return threads; }

  /// Runs `task` on this thread, now, and takes its result in order.
  void submitHere(const Task &task) {
    auto result = std::make_unique<UnitResult>();
    run(task, *result);
    inFlight.push_back({std::move(result), {}});
    if (threads == 1)
      retireFront();
  }

  /// Runs `task` on one of the context's threads.
  void submit(Task task) {
    if (threads == 1) {
      submitHere(task);
      return;
    }
    auto result = std::make_unique<UnitResult>();
    UnitResult *slot = result.get();
    std::shared_future<void> done = context->getThreadPool().async(
        [task = std::move(task), slot] { run(task, *slot); });
    inFlight.push_back({std::move(result), std::move(done)});
    // Two units per thread keep every thread busy while the oldest is
    // written out.
    while (inFlight.size() > 2 * threads)
      retireFront();
  }

  /// Waits for every unit and reports as a whole-program run would.
  LogicalResult finish() {
    drain();
    DiagnosticEngine &engine = context->getDiagEngine();
    if (firstParseFailure) {
      for (Diagnostic &diagnostic : firstParseFailure->diagnostics)
        engine.emit(std::move(diagnostic));
      return failure();
    }
    bool verified = verificationFailures.empty() && checkSymbols();
    std::vector<std::unique_ptr<UnitResult>> &replay =
        verified ? retired : verificationFailures;
    for (std::unique_ptr<UnitResult> &result : replay)
      for (Diagnostic &diagnostic : result->diagnostics)
        engine.emit(std::move(diagnostic));
    return success(verified && allEmitted);
  }

private:
  struct Slot {
    std::unique_ptr<UnitResult> result;
    std::shared_future<void> done;
  };

  static void run(const Task &task, UnitResult &result) {
    unitDiagnostics = &result.diagnostics;
    task(result);
    unitDiagnostics = nullptr;
  }

  void drain() {
    while (!inFlight.empty())
      retireFront();
  }

  /// Writes out the oldest unit once done and keeps what is to be reported.
  void retireFront() {
    Slot slot = std::move(inFlight.front());
    inFlight.pop_front();
    if (slot.done.valid())
      slot.done.wait();
    std::unique_ptr<UnitResult> result = std::move(slot.result);
    switch (result->status) {
    case UnitStatus::ParseFailed:
      if (!firstParseFailure)
        firstParseFailure = std::move(result);
      return;
    case UnitStatus::VerificationFailed:
      verificationFailures.push_back(std::move(result));
      return;
    case UnitStatus::EmissionFailed:
      allEmitted = false;
      break;
    case UnitStatus::Emitted:
      if (allEmitted && !firstParseFailure && verificationFailures.empty())
        output << result->text;
      break;
    }
    result->text.clear();
    result->text.shrink_to_fit();
    for (auto &symbol : result->symbols)
      symbols.push_back(std::move(symbol));
    result->symbols.clear();
    if (!result->diagnostics.empty())
      retired.push_back(std::move(result));
  }

  /// Symbols that units define at their top must differ, as in one module.
  bool checkSymbols() {
    llvm::StringMap<Location> seen;
    bool unique = true;
    for (auto &[name, location] : symbols) {
      auto [existing, inserted] = seen.try_emplace(name, location);
      if (inserted)
        continue;
      unique = false;
      mlir::emitError(location)
              .append("redefinition of symbol named '", name, "'")
              .attachNote(existing->second)
          << "see existing symbol definition here";
    }
    return unique;
  }

  MLIRContext *context;
  raw_ostream &output;
  unsigned threads;
  DiagnosticEngine::HandlerID handlerID;
  std::deque<Slot> inFlight;
  std::unique_ptr<UnitResult> firstParseFailure;
  std::vector<std::unique_ptr<UnitResult>> verificationFailures;
  /// Units that succeeded or failed to emit but have something to report.
  std::vector<std::unique_ptr<UnitResult>> retired;
  std::vector<std::pair<std::string, Location>> symbols;
  bool allEmitted = true;
};

/// Verifies a unit that stands in a block of its own, then emits it.
void verifyAndEmit(Block &unit, const EmissionOptions &options,
                   const SourceValueNames &names, UnitResult &result) {
  for (Operation &op : unit) {
    if (failed(verify(&op))) {
      result.status = UnitStatus::VerificationFailed;
      return;
    }
  }
  llvm::raw_string_ostream text(result.text);
  if (failed(emitProgram(unit, options, names, text)))
    result.status = UnitStatus::EmissionFailed;
}

/// The symbols `ops` define, for the check that they differ across units.
void collectSymbols(Block &ops, UnitResult &result) {
  for (Operation &op : ops)
    if (auto name = op.getAttrOfType<StringAttr>(
            SymbolTable::getSymbolAttrName()))
      if (op.hasTrait<OpTrait::SymbolTable>() || isa<SymbolOpInterface>(op))
        result.symbols.emplace_back(name.str(), op.getLoc());
}

//===----------------------------------------------------------------------===//
// Text
//===----------------------------------------------------------------------===//

/// Groups units into pieces of about equal size: enough pieces to keep the
/// threads busy and memory low, few enough that the line breaks that put
/// each piece at its own lines cost little.
std::vector<TextUnit> groupUnits(const std::vector<TextUnit> &units,
                                 size_t textSize, unsigned threads) {
  size_t pieces = std::max<size_t>(16, 4 * size_t(threads));
  size_t target = textSize / pieces;
  std::vector<TextUnit> grouped;
  for (const TextUnit &unit : units) {
    if (!grouped.empty() && grouped.back().end - grouped.back().begin < target)
      grouped.back().end = unit.end;
    else
      grouped.push_back(unit);
  }
  return grouped;
}

LogicalResult translateTextUnits(const llvm::SourceMgr &sourceMgr,
                                 const std::vector<TextUnit> &units,
                                 MLIRContext *context,
                                 const EmissionOptions &options,
                                 const SourceValueNames &names,
                                 raw_ostream &output) {
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef text = input.getBuffer();
  StringRef identifier = input.getBufferIdentifier();
  UnitPipeline pipeline(context, output);
  for (const TextUnit &piece :
       groupUnits(units, text.size(), pipeline.getThreads())) {
    pipeline.submit([&, piece](UnitResult &result) {
      // The piece inside a module of its own, on the lines it has in the
      // input, so that every location and message reads as for the whole
      // input.
      std::string source = "module {";
      source.append(piece.line - 1, '\n');
      source.append(text.substr(piece.begin, piece.end - piece.begin));
      source.append("}\n");
      llvm::SourceMgr pieceMgr;
      pieceMgr.AddNewSourceBuffer(
          llvm::MemoryBuffer::getMemBuffer(source, identifier), SMLoc());
      Block block;
      if (failed(parseSourceFile(pieceMgr, &block,
                                 ParserConfig(context,
                                              /*verifyAfterParse=*/false)))) {
        result.status = UnitStatus::ParseFailed;
        return;
      }
      auto module = cast<ModuleOp>(block.front());
      collectSymbols(*module.getBody(), result);
      verifyAndEmit(*module.getBody(), options, names, result);
    });
  }
  return pipeline.finish();
}

//===----------------------------------------------------------------------===//
// Bytecode
//===----------------------------------------------------------------------===//

LogicalResult translateBytecodeUnits(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, const SourceValueNames &names,
    raw_ostream &output) {
  const llvm::MemoryBuffer &input =
      *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  // Lazily loaded units are verified here, one by one, once materialised.
  // The reader keeps a reference to its configuration.
  ParserConfig config(context, /*verifyAfterParse=*/false);
  BytecodeReader reader(input.getMemBufferRef(), config, /*lazyLoad=*/true,
                        sourceMgr);
  auto delay = [](Operation *) { return false; };
  auto loadAll = [](Operation *) { return true; };
  Block program;
  if (failed(reader.readTopLevel(&program, delay)))
    return failure();

  // The units are the operations of a top-level module, or the top-level
  // operations themselves.
  Block *units = &program;
  if (program.getOperations().size() == 1)
    if (auto module = dyn_cast<ModuleOp>(program.front())) {
      if (reader.isMaterializable(module) &&
          failed(reader.materialize(module, delay)))
        return failure();
      if (failed(verify(module, /*verifyRecursively=*/false)))
        return failure();
      units = module.getBody();
    }

  UnitPipeline pipeline(context, output);
  SmallVector<Operation *> ops = llvm::to_vector(llvm::make_pointer_range(*units));
  for (Operation *op : ops) {
    if (!reader.isMaterializable(op)) {
      // Not isolated: it may share values with its neighbours, which stay
      // where they are, so it is verified and emitted here, on this thread,
      // and kept.
      pipeline.submitHere([&](UnitResult &result) {
        if (failed(verify(op))) {
          result.status = UnitStatus::VerificationFailed;
          return;
        }
        Block single;
        single.getOperations().splice(single.end(), units->getOperations(),
                                      op->getIterator());
        llvm::raw_string_ostream text(result.text);
        if (failed(emitProgram(single, options, names, text)))
          result.status = UnitStatus::EmissionFailed;
        units->getOperations().splice(units->end(), single.getOperations());
      });
      continue;
    }
    if (failed(reader.materialize(op, loadAll)))
      return failure();
    auto unit = std::make_shared<Block>();
    op->moveBefore(unit.get(), unit->end());
    pipeline.submit([&, unit](UnitResult &result) {
      verifyAndEmit(*unit, options, names, result);
      unit->clear();
    });
  }
  return pipeline.finish();
}

} // namespace

LogicalResult vorlu::mavotest::program::detail::translateByUnits(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &options, raw_ostream &output, bool &handled) {
  handled = true;
  SourceValueNames names(*sourceMgr);
  const llvm::MemoryBuffer &input =
      *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  if (isBytecode(input.getMemBufferRef()))
    return translateBytecodeUnits(sourceMgr, context, options, names, output);
  std::optional<std::vector<TextUnit>> units =
      splitModuleText(input.getBuffer());
  if (!units) {
    handled = false;
    return failure();
  }
  // Diagnostics on the threads read lines of the input: the source manager
  // indexes its lines now, once, instead of on the first diagnostic.
  (void)sourceMgr->FindLineNumber(
      SMLoc::getFromPointer(input.getBufferStart()));
  return translateTextUnits(*sourceMgr, *units, context, options, names,
                            output);
}
