//===- Units.cpp - a program read, verified and emitted unit by unit ------===//
//
// A program whose module holds isolated units (functions, or any operation
// isolated from above) is not read whole: each unit is read, verified,
// laid out from address 0 and emitted into a text of its own and freed,
// several at a time on the context's threads; what waits for other units'
// labels is kept as a few words per instruction (a listing's or an
// executable's units keep every instruction, which the link step writes
// from the linked layout). Once every unit is done, their sizes give their
// starts and the labels' addresses, the regions are placed after the text,
// and the program is written in program order (`linkUnits`). From bytecode the units come
// from MLIR's lazy loading (materialise, verify, emit, erase); from text
// each unit's lines are parsed on their own. Peak memory is then bounded by
// the units in flight and the output, not by the program.
//
// What a run reports does not depend on the number of threads: each unit's
// diagnostics are held and replayed in program order, as a whole-program
// run would give them: the first unit that did not parse, else every
// verification error, else a text address that is none, else what the
// units found while they were emitted, unit after unit, then what the link
// step finds. Nothing is read again.
//
// Bytecode may be written without locations. Each unit is verified and
// emitted once all the same: its operations without a location are marked
// with their positions (`PositionPlaces`, a location shared by every unit
// for each position), and a diagnostic at a mark gets its place, the
// unit's symbol and the operation's position, only when it is reported.
//
//===----------------------------------------------------------------------===//

#include "Units.h"
#include "TextUnits.h"

#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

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
#include "llvm/ADT/ScopeExit.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/Config/llvm-config.h"
#include "llvm/Support/MathExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ThreadPool.h"
#include "llvm/Support/raw_ostream.h"

#if LLVM_ON_UNIX
#include <sys/mman.h>
#endif

#include <atomic>
#include <deque>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;
using namespace vorlu::mavotest::program::detail;

/// Gives `diagnostic` and its notes the places `placeOf` gives theirs. A
/// diagnostic's place is fixed when it is made: one whose place or a
/// note's changes is made again, with the same severity and the text its
/// message and notes print.
static void movePlaces(Diagnostic &diagnostic,
                       llvm::function_ref<Location(Location)> placeOf) {
  Location place = placeOf(diagnostic.getLocation());
  bool moved = place != diagnostic.getLocation();
  SmallVector<Location> notePlaces;
  for (Diagnostic &note : diagnostic.getNotes()) {
    notePlaces.push_back(placeOf(note.getLocation()));
    moved = moved || notePlaces.back() != note.getLocation();
  }
  if (!moved)
    return;
  Diagnostic placed(place, diagnostic.getSeverity());
  placed << diagnostic.str();
  for (auto [note, notePlace] : llvm::zip(diagnostic.getNotes(), notePlaces))
    placed.attachNote(notePlace) << note.str();
  diagnostic = std::move(placed);
}

PositionMarks::PositionMarks(MLIRContext *program) : context(program) {
  static std::atomic<uint64_t> generations{0};
  generation = ++generations;
}

ArrayRef<Location> PositionMarks::take(size_t count) {
  // What this thread took last, of which marks.
  struct Taken {
    uint64_t generation = 0;
    std::vector<Location> marks;
  };
  thread_local Taken taken;
  if (taken.generation != generation) {
    taken.generation = generation;
    taken.marks.clear();
  }
  if (taken.marks.size() >= count)
    return taken.marks;
  std::lock_guard<std::mutex> lock(mutex);
  Location unknown = UnknownLoc::get(context);
  // When more are made, twice as many, at least: a unit asks for one more
  // at a time, in program order.
  if (made.size() < count)
    count = std::max(count, 2 * made.size());
  while (made.size() < count)
    made.push_back(OpaqueLoc::get(uintptr_t(made.size() + 1),
                                  TypeID::get<PositionMarks>(), unknown));
  taken.marks.assign(made.begin(), made.end());
  return taken.marks;
}

std::optional<size_t> PositionMarks::lookup(Location location) {
  auto opaque = dyn_cast<OpaqueLoc>(location);
  if (!opaque || opaque.getUnderlyingTypeID() != TypeID::get<PositionMarks>())
    return std::nullopt;
  return size_t(opaque.getUnderlyingLocation());
}

PositionPlaces::PositionPlaces(Block &unit, StringRef inputName,
                               PositionMarks &marks)
    : context(marks.getContext()), unit(&unit), inputName(inputName.str()) {
  if (!unit.empty() && &unit.front() == &unit.back())
    onlyTop = &unit.front();
  mark(marks);
}

PositionPlaces::PositionPlaces(Operation &top, StringRef inputName,
                               PositionMarks &marks)
    : context(marks.getContext()), onlyTop(&top), inputName(inputName.str()) {
  mark(marks);
}

void PositionPlaces::forEachTop(llvm::function_ref<void(Operation &)> visit) {
  if (onlyTop)
    visit(*onlyTop);
  else
    for (Operation &top : *unit)
      visit(top);
}

void PositionPlaces::mark(PositionMarks &marks) {
  ArrayRef<Location> taken;
  auto markOf = [&](size_t position) {
    if (taken.size() < position)
      taken = marks.take(position);
    return taken[position - 1];
  };
  bool anySymbol = false;
  forEachTop([&](Operation &top) {
    size_t position = 0;
    bool marked = false;
    top.walk<WalkOrder::PreOrder>([&](Operation *op) {
      ++position;
      if (isa<UnknownLoc>(op->getLoc())) {
        op->setLoc(markOf(position));
        marked = true;
      }
    });
    anyMarked = anyMarked || marked;
    if (marked && !onlyTop && !anySymbol)
      anySymbol = bool(top.getAttrOfType<StringAttr>(
          SymbolTable::getSymbolAttrName()));
  });
  // A position under one top-level operation of several says which only
  // when none has a symbol; else the marks count across all of them, one
  // per operation (text with `loc(unknown)`, a whole program with functions).
  countsAcross = anySymbol;
  if (!countsAcross)
    return;
  size_t position = 0;
  forEachTop([&](Operation &top) {
    top.walk<WalkOrder::PreOrder>([&](Operation *op) {
      ++position;
      if (PositionMarks::lookup(op->getLoc()))
        op->setLoc(markOf(position));
    });
  });
}

Location PositionPlaces::resolve(size_t position) {
  Operation *top = onlyTop;
  if (countsAcross) {
    if (tops.empty()) {
      size_t count = 0;
      forEachTop([&](Operation &op) {
        tops.emplace_back(count, &op);
        op.walk([&](Operation *) { ++count; });
      });
    }
    // The last top-level operation that starts before `position`.
    auto after = llvm::upper_bound(
        tops, position - 1,
        [](size_t before, const std::pair<size_t, Operation *> &start) {
          return before < start.first;
        });
    top = std::prev(after)->second;
    position -= std::prev(after)->first;
  }
  std::string where = inputName;
  if (top)
    if (auto name =
            top->getAttrOfType<StringAttr>(SymbolTable::getSymbolAttrName()))
      where += ": @" + name.str();
  return NameLoc::get(StringAttr::get(
      context, where + ", operation " + Twine(position).str()));
}

void PositionPlaces::place(std::vector<Diagnostic> &diagnostics,
                           size_t from) {
  if (!anyMarked)
    return;
  auto placeOf = [&](Location location) -> Location {
    if (std::optional<size_t> position = PositionMarks::lookup(location))
      return resolve(*position);
    return location;
  };
  for (size_t index = from; index < diagnostics.size(); ++index)
    movePlaces(diagnostics[index], placeOf);
}

void PositionPlaces::unmark(Location &location) {
  if (PositionMarks::lookup(location))
    location = UnknownLoc::get(location.getContext());
}

void PositionPlaces::unmarkAll() {
  if (!anyMarked)
    return;
  forEachTop([](Operation &top) {
    top.walk([](Operation *op) {
      Location location = op->getLoc();
      unmark(location);
      op->setLoc(location);
    });
  });
  anyMarked = false;
}

namespace {

//===----------------------------------------------------------------------===//
// Units in flight, in program order
//===----------------------------------------------------------------------===//

/// Where the diagnostics of the unit that the current thread works on go;
/// null outside a unit, where they go to the context's handlers at once.
thread_local std::vector<Diagnostic> *unitDiagnostics = nullptr;

/// Where the lines of a piece of text read on its own are in the input. A
/// piece is parsed inside a module of its own, its first line right after
/// the module's: its line 2 is the input's line `2 + shift`, and so on.
/// Parsing it on its own lines instead would cost a line break and an
/// entry of the source manager's line index for every line of the input
/// before it, which grows with the input, not with the piece. The places
/// the piece reports and keeps are moved to the input's lines instead,
/// which costs nothing until a diagnostic is written or a place is kept.
struct PieceLines {
  StringRef inputName;
  unsigned shift = 0;

  /// `place` on the input's lines, made in `context`; null when it is not
  /// a line of the piece.
  FileLineColLoc toInput(Location place, MLIRContext *context) const {
    auto file = dyn_cast<FileLineColLoc>(place);
    if (!file || !isStrictFileLineColLoc(file) ||
        file.getFilename() != inputName || file.getLine() < 2)
      return nullptr;
    return FileLineColLoc::get(context, file.getFilename().getValue(),
                               file.getLine() + shift, file.getColumn());
  }

  /// Puts `diagnostic`'s place and its notes' on the input's lines.
  void toInput(Diagnostic &diagnostic) const {
    MLIRContext *context = diagnostic.getLocation().getContext();
    movePlaces(diagnostic, [&](Location place) -> Location {
      if (FileLineColLoc input = toInput(place, context))
        return input;
      return place;
    });
  }
};

/// The lines of the piece of text that the current thread reads; null when
/// it reads none, or a piece that is on the input's own lines.
thread_local const PieceLines *unitPieceLines = nullptr;

/// A context's handler that holds the diagnostics of a unit in its result.
LogicalResult holdUnitDiagnostic(Diagnostic &diagnostic) {
  if (!unitDiagnostics)
    return failure();
  if (unitPieceLines)
    unitPieceLines->toInput(diagnostic);
  unitDiagnostics->push_back(std::move(diagnostic));
  return success();
}

/// How far a unit got.
enum class UnitStatus {
  Emitted,
  EmissionFailed,
  VerificationFailed,
  ParseFailed,
};

struct UnitResult {
  /// The context the unit was read into when it is not the program's and
  /// what the unit keeps refers into it; the pipeline keeps it from when
  /// the unit is done.
  std::shared_ptr<MLIRContext> context;
  UnitStatus status = UnitStatus::Emitted;
  UnitOutput output;
  std::vector<Diagnostic> diagnostics;
  /// The symbols the unit defines at its top, with where.
  std::vector<std::pair<std::string, Location>> symbols;
};

/// Runs unit tasks, at most a few per thread at a time, keeps their outputs
/// in the order they were submitted while every unit so far succeeded, and
/// writes the program from them once all are done.
class UnitPipeline {
public:
  using Task = std::function<void(UnitResult &)>;

  /// `inputBytes` is the size of the input the program is read from.
  UnitPipeline(MLIRContext *context, const EmissionOptions &options,
               const SourceValueNames &names, raw_ostream &output,
               uint64_t inputBytes)
      : context(context), options(options), names(names), output(output),
        keepsInstructionPlaces(mayPassAddressLimit(options, inputBytes)),
        threads(context->isMultithreadingEnabled()
                    ? std::max(1u, context->getThreadPool().getMaxConcurrency())
                    : 1u),
        handlerID(context->getDiagEngine().registerHandler(
            holdUnitDiagnostic)) {}

  ~UnitPipeline() {
    drain();
    context->getDiagEngine().eraseHandler(handlerID);
  }

  unsigned getThreads() const { return threads; }

  /// The marks of positions that every unit's operations without a location
  /// get.
  PositionMarks &getMarks() { return marks; }

  /// A unit's result before it is read, told what to keep.
  std::unique_ptr<UnitResult> makeResult() const {
    auto result = std::make_unique<UnitResult>();
    result->output.keepsInstructionPlaces = keepsInstructionPlaces;
    return result;
  }

  /// Runs `task` on this thread, now, and takes its result in order.
  void submitHere(const Task &task) {
    std::unique_ptr<UnitResult> result = makeResult();
    run(task, *result);
    inFlight.push_back({std::move(result), {}});
    if (threads == 1)
      retireFront();
  }

  /// Runs `task`, which works on a unit already in memory, on one of the
  /// context's threads. Waits first while more such units are in memory
  /// than there are threads, and one more to keep every thread busy while
  /// the oldest is taken.
  void submit(Task task) {
    if (threads == 1) {
      submitHere(task);
      return;
    }
    async(std::move(task));
    while (inFlight.size() > threads + 1)
      retireFront();
  }

  /// Runs `task`, which reads its unit itself, on one of the context's
  /// threads as soon as one is free: a task that waits holds nothing, so
  /// all can be queued at once, and no thread waits for another's unit to
  /// be taken before it starts the next.
  void queue(Task task) {
    if (threads == 1)
      submitHere(task);
    else
      async(std::move(task));
  }

  /// Takes the result of a unit that is worked on elsewhere, done when
  /// `done` is.
  void expect(std::unique_ptr<UnitResult> result,
              std::shared_future<void> done) {
    inFlight.push_back({std::move(result), std::move(done)});
  }

  /// Marks the current thread as working on `result` until `run` returns.
  static void runFor(UnitResult &result, llvm::function_ref<void()> run) {
    unitDiagnostics = &result.diagnostics;
    run();
    unitDiagnostics = nullptr;
  }

  /// Waits for every unit, links and writes the program and reports what
  /// the units and the link step found, in that order.
  std::optional<LogicalResult> finish() {
    drain();
    DiagnosticEngine &engine = context->getDiagEngine();
    if (firstParseFailure) {
      for (Diagnostic &diagnostic : firstParseFailure->diagnostics)
        engine.emit(std::move(diagnostic));
      return failure();
    }
    if (!verificationFailures.empty() || !checkSymbols()) {
      for (std::unique_ptr<UnitResult> &result : verificationFailures)
        for (Diagnostic &diagnostic : result->diagnostics)
          engine.emit(std::move(diagnostic));
      return failure();
    }
    // A program at a text address that is none is laid out nowhere: the
    // link step reports that alone, as it does for a program read whole.
    if (failed(ProgramLinker(context, options.layout).checkTextAddress()))
      return failure();
    // What the units reported (warnings, or the errors of those that
    // failed to emit), in program order; then what the link step reports.
    auto reportUnits = [&] {
      for (std::unique_ptr<UnitResult> &result : retired)
        for (Diagnostic &diagnostic : result->diagnostics)
          engine.emit(std::move(diagnostic));
    };
    if (!allEmitted) {
      reportUnits();
      return failure();
    }
    std::vector<Diagnostic> linkDiagnostics;
    LogicalResult written = failure();
    {
      // Every unit is done: only this thread reports now.
      ScopedDiagnosticHandler hold(context, [&](Diagnostic &diagnostic) {
        linkDiagnostics.push_back(std::move(diagnostic));
        return success();
      });
      written = linkUnits(context, options, names, outputs, output);
    }
    reportUnits();
    for (Diagnostic &diagnostic : linkDiagnostics)
      engine.emit(std::move(diagnostic));
    return written;
  }

private:
  struct Slot {
    std::unique_ptr<UnitResult> result;
    std::shared_future<void> done;
  };

  void async(Task task) {
    std::unique_ptr<UnitResult> result = makeResult();
    UnitResult *slot = result.get();
    std::shared_future<void> done = context->getThreadPool().async(
        [task = std::move(task), slot] { run(task, *slot); });
    inFlight.push_back({std::move(result), std::move(done)});
  }

  /// Whether a program read from `inputBytes` of input may reach past the
  /// end of the address space from its text address, so that its units
  /// keep where each instruction is for the link step to report those past
  /// it. Every instruction takes at least a byte of the input (an operation
  /// in bytecode takes three or more, in text its name) and writes at most
  /// `kMostBytesPerInstruction` bytes; programs far below the end keep
  /// nothing.
  static bool mayPassAddressLimit(const EmissionOptions &options,
                                  uint64_t inputBytes) {
    constexpr uint64_t kMostBytesPerInstruction = 8;
    uint64_t limit = options.layout.target->getAddressLimit();
    uint64_t start = options.layout.textAddress;
    return start >= limit ||
           inputBytes >= (limit - start) / kMostBytesPerInstruction;
  }

  static void run(const Task &task, UnitResult &result) {
    runFor(result, [&] { task(result); });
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
    if (result->context)
      unitContexts.push_back(std::move(result->context));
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
      outputs.clear();
      break;
    case UnitStatus::Emitted:
      if (allEmitted && !firstParseFailure && verificationFailures.empty())
        outputs.push_back(std::move(result->output));
      break;
    }
    result->output = UnitOutput();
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
  const EmissionOptions &options;
  const SourceValueNames &names;
  raw_ostream &output;
  bool keepsInstructionPlaces;
  unsigned threads;
  DiagnosticEngine::HandlerID handlerID;
  PositionMarks marks{context};
  /// The contexts of units that what is kept below still refers into;
  /// declared first, to go last.
  std::vector<std::shared_ptr<MLIRContext>> unitContexts;
  std::deque<Slot> inFlight;
  std::unique_ptr<UnitResult> firstParseFailure;
  std::vector<std::unique_ptr<UnitResult>> verificationFailures;
  /// Units that succeeded or failed to emit but have something to report.
  std::vector<std::unique_ptr<UnitResult>> retired;
  std::vector<std::pair<std::string, Location>> symbols;
  /// What the units emitted, in program order, while all did.
  std::vector<UnitOutput> outputs;
  bool allEmitted = true;
};

/// What a unit keeps for the link step says no place where it is at a mark:
/// the link step reports after the unit's operations are gone.
void unmarkKeptPlaces(UnitOutput &output) {
  for (Location &place : output.labelPlaces)
    PositionPlaces::unmark(place);
  for (PendingPlace &place : output.pendingPlaces)
    PositionPlaces::unmark(place.location);
  for (UnitOutput::InstructionPlace &place : output.instructionPlaces)
    PositionPlaces::unmark(place.location);
  if (output.firstInstructionPlace)
    PositionPlaces::unmark(*output.firstInstructionPlace);
}

/// Gives what the unit reported so far the places of the marks it is at, and
/// what it keeps no mark; nothing without `places`.
void placeUnitDiagnostics(PositionPlaces *places, UnitResult &result) {
  if (!places || !places->marksAny())
    return;
  places->place(result.diagnostics);
  unmarkKeptPlaces(result.output);
}

/// Emits a unit that stands in a block of its own. `places`, when given,
/// marks the unit's operations that have no location (bytecode written
/// without them), and its diagnostics come at the places of those marks.
void emitOneUnit(MLIRContext *context, Block &unit,
                 const EmissionOptions &options, const SourceValueNames &names,
                 UnitResult &result, PositionPlaces *places) {
  // Names are looked up among the unit's own operations, which the unit's
  // copy counts the first time it is asked; `names` itself stays as it is,
  // shared by the threads.
  SourceValueNames unitNames = names;
  if (failed(emitUnit(context, unit, options, unitNames, result.output)))
    result.status = UnitStatus::EmissionFailed;
  placeUnitDiagnostics(places, result);
}

/// Verifies a unit that stands in a block of its own, then emits it, as
/// `emitOneUnit` does.
/// `wrapper`, when given, is the operation the unit's block belongs to:
/// only its verification sees a use at its top of a value defined inside
/// one of its functions (which the parser accepts as a forward reference).
/// It is verified when there is such a use, which it then reports; verified
/// whole every time it cost a tenth more time on one thread (its symbol
/// table verification walks every operation once more).
void verifyAndEmit(MLIRContext *context, Block &unit,
                   const EmissionOptions &options,
                   const SourceValueNames &names, UnitResult &result,
                   PositionPlaces *places, Operation *wrapper = nullptr) {
  auto usesValueFromInside = [&] {
    for (Operation &op : unit)
      for (Value operand : op.getOperands())
        if (operand.getParentBlock() != &unit)
          return true;
    return false;
  };
  auto verifyUnit = [&] {
    for (Operation &op : unit)
      if (failed(verify(&op)))
        return failure();
    if (wrapper && usesValueFromInside())
      return verify(wrapper);
    return success();
  };
  if (failed(verifyUnit())) {
    result.status = UnitStatus::VerificationFailed;
    placeUnitDiagnostics(places, result);
    return;
  }
  emitOneUnit(context, unit, options, names, result, places);
}

/// The symbols `ops` define, for the check that they differ across units.
void collectSymbols(Block &ops, UnitResult &result) {
  for (Operation &op : ops)
    if (auto name = op.getAttrOfType<StringAttr>(
            SymbolTable::getSymbolAttrName()))
      if (op.hasTrait<OpTrait::SymbolTable>() || isa<SymbolOpInterface>(op))
        result.symbols.emplace_back(name.str(), op.getLoc());
}

/// Makes a kept instruction of a unit read into a context of its own again
/// in `program`'s context: its class by name, its registers by class and
/// index, its label by name, which is all a pending instruction holds
/// (registers and a label). Fails, leaving it as it is, on anything else
/// (the immediates of an instruction kept for a listing or an executable,
/// whose unit's context then stays).
LogicalResult adoptPending(LaidOutInstruction &instruction,
                           MLIRContext *program) {
  std::optional<RegisteredOperationName> name =
      RegisteredOperationName::lookup(instruction.name.getStringRef(), program);
  if (!name)
    return failure();
  SmallVector<Attribute, 3> operands;
  for (Attribute operand : instruction.operands) {
    if (auto label = dyn_cast<vorlu::mavo::LabelAttr>(operand)) {
      operands.push_back(vorlu::mavo::LabelAttr::get(program, label.getName()));
      continue;
    }
    auto reg = dyn_cast<vorlu::mavo::RegisterAttrInterface>(operand);
    auto typed = dyn_cast<TypedAttr>(operand);
    auto registerClass =
        typed ? dyn_cast<vorlu::mavo::RegisterTypeInterface>(typed.getType())
              : vorlu::mavo::RegisterTypeInterface();
    if (!reg || !registerClass)
      return failure();
    Attribute adopted =
        registerClass.getRegisterAttrForClassIndex(program, reg.getClassIndex());
    if (!adopted)
      return failure();
    operands.push_back(adopted);
  }
  instruction.name = *name;
  instruction.operands = std::move(operands);
  // A unit written from the linked layout keeps instructions without one.
  if (instruction.label)
    instruction.label =
        vorlu::mavo::LabelAttr::get(program, instruction.label.getName());
  return success();
}

/// Makes what `result` keeps of a unit read into a context of its own again
/// in `program`'s context, where it can: the places of its symbols when
/// they are places in a file, and its labels, which the program's layout
/// matches across units, and its pending instructions. Whether anything
/// kept still refers into the unit's context: diagnostics, other places.
bool adoptIntoProgram(UnitResult &result, MLIRContext *program,
                      const PieceLines *pieceLines = nullptr) {
  bool refersIntoUnit = !result.diagnostics.empty();
  // A place in a file, made in `program` and on the input's lines.
  auto adoptFilePlace = [&](Location place) {
    auto file = cast<FileLineColLoc>(place);
    if (pieceLines)
      if (FileLineColLoc input = pieceLines->toInput(file, program))
        return input;
    return FileLineColLoc::get(program, file.getFilename().getValue(),
                               file.getLine(), file.getColumn());
  };
  for (auto &symbol : result.symbols) {
    if (!isStrictFileLineColLoc(symbol.second)) {
      refersIntoUnit = true;
      continue;
    }
    symbol.second = adoptFilePlace(symbol.second);
  }
  auto adopt = [&](vorlu::mavo::LabelAttr label) {
    return label ? vorlu::mavo::LabelAttr::get(program, label.getName())
                 : label;
  };
  // A place in a file is made again in the program's context; any other
  // keeps the unit's context.
  auto adoptPlace = [&](Location &place) {
    if (isa<UnknownLoc>(place)) {
      place = UnknownLoc::get(program);
      return;
    }
    if (!isStrictFileLineColLoc(place)) {
      refersIntoUnit = refersIntoUnit || place.getContext() != program;
      return;
    }
    place = adoptFilePlace(place);
  };
  for (Location &place : result.output.labelPlaces)
    adoptPlace(place);
  for (PendingPlace &place : result.output.pendingPlaces)
    adoptPlace(place.location);
  for (UnitOutput::InstructionPlace &place : result.output.instructionPlaces)
    adoptPlace(place.location);
  if (result.output.firstInstructionPlace)
    adoptPlace(*result.output.firstInstructionPlace);
  for (PlacedLabel &label : result.output.labels)
    label.label = adopt(label.label);
  for (LaidOutInstruction &instruction : result.output.pending)
    if (failed(adoptPending(instruction, program))) {
      instruction.label = adopt(instruction.label);
      refersIntoUnit = true;
    }
  return refersIntoUnit;
}

//===----------------------------------------------------------------------===//
// Text
//===----------------------------------------------------------------------===//

/// The most text that units are grouped into one piece up to: what a piece
/// holds while it is read (its operations, their locations, the parser's
/// tables; about 11 bytes for each byte of text) grows with it, and a
/// piece's share of the input must not.
constexpr size_t kLargestGroupedPiece = size_t(4) << 20;

/// Groups units into pieces of about equal size: enough pieces to keep the
/// threads busy and memory low, few enough that the line breaks that put
/// each piece at its own lines cost little. A unit larger than
/// `kLargestGroupedPiece` is a piece of its own.
std::vector<TextUnit> groupUnits(const std::vector<TextUnit> &units,
                                 size_t textSize, unsigned threads) {
  size_t pieces = std::max<size_t>(16, 4 * size_t(threads));
  size_t target = std::min(textSize / pieces, kLargestGroupedPiece);
  std::vector<TextUnit> grouped;
  for (const TextUnit &unit : units) {
    if (!grouped.empty() && grouped.back().end - grouped.back().begin < target)
      grouped.back().end = unit.end;
    else
      grouped.push_back(unit);
  }
  return grouped;
}

/// Gives back the pages of a mapped input that hold nothing but `range`,
/// once no thread reads them: a mapped file's pages count as the process's
/// memory while mapped, and without this every unit read so far would stay
/// in it until the end. A page read again (a diagnostic that quotes its
/// line, a value's name) is mapped again from the file. A buffer that is not
/// mapped from a file is left as it is.
void releaseInputPages(const llvm::MemoryBuffer &input, StringRef range) {
#if LLVM_ON_UNIX
  if (input.getBufferKind() != llvm::MemoryBuffer::MemoryBuffer_MMap)
    return;
  auto page = uintptr_t(llvm::sys::Process::getPageSizeEstimate());
  uintptr_t begin = llvm::alignTo(uintptr_t(range.begin()), page);
  uintptr_t end = llvm::alignDown(uintptr_t(range.end()), page);
  if (begin < end)
    (void)::madvise(reinterpret_cast<void *>(begin), end - begin,
                    MADV_DONTNEED);
#else
  (void)input;
  (void)range;
#endif
}

/// A context for what one thread reads (a piece of text, or the units of one
/// bytecode reader), which knows the dialects and the diagnostic options of
/// `program`'s and reports where the unit's diagnostics go. The parser
/// gives every operation a location of its own, uniqued in the context:
/// pieces parsed side by side into one context wait on its uniquer's locks
/// for each of them (10^6 instructions took 3.6 s on 4 threads and 4.3 s on
/// 15, against 7.6 s on one). In a context of its own a piece takes no
/// locks, and its locations and attributes go when it is done. The handlers
/// a reader puts on its context (MLIR's bytecode reader notes its version
/// on every diagnostic while it reads) see that thread's diagnostics alone.
std::unique_ptr<MLIRContext> makeUnitContext(MLIRContext *program) {
  auto context = std::make_unique<MLIRContext>(
      program->getDialectRegistry(), MLIRContext::Threading::DISABLED);
  context->allowUnregisteredDialects(program->allowsUnregisteredDialects());
  context->printOpOnDiagnostic(program->shouldPrintOpOnDiagnostic());
  context->printStackTraceOnDiagnostic(
      program->shouldPrintStackTraceOnDiagnostic());
  // Outside a unit, what is reported at a place the unit's context made (the
  // link step, at the places a unit kept) goes to the program's handlers,
  // as it does at one thread, where the units are read into the program's
  // context.
  context->getDiagEngine().registerHandler([program](Diagnostic &diagnostic) {
    if (succeeded(holdUnitDiagnostic(diagnostic)))
      return success();
    program->getDiagEngine().emit(std::move(diagnostic));
    return success();
  });
  return context;
}

std::optional<LogicalResult> translateTextUnits(const llvm::SourceMgr &sourceMgr,
                                 const std::vector<TextUnit> &units,
                                 MLIRContext *context,
                                 const EmissionOptions &options,
                                 const SourceValueNames &names,
                                 raw_ostream &output) {
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef text = input.getBuffer();
  StringRef identifier = input.getBufferIdentifier();
  // The pieces load the dialects they name into their own contexts; the
  // program's context needs them too, for the labels made again in it
  // (`adoptIntoProgram`, on the threads) and the instructions that the
  // program's layout makes when it resolves pending ones.
  context->loadAllAvailableDialects();
  UnitPipeline pipeline(context, options, names, output, text.size());
  for (const TextUnit &piece :
       groupUnits(units, text.size(), pipeline.getThreads())) {
    pipeline.queue([&, piece](UnitResult &result) {
      StringRef lines = text.substr(piece.begin, piece.end - piece.begin);
      result.context = makeUnitContext(context);
      // A piece that writes locations of its own (`loc(...)`, which may
      // name any line) is read on the lines it has in the input; any other
      // right after its module's line, its places moved to the input's.
      bool onInputLines = lines.contains("loc(");
      PieceLines pieceLines{identifier, onInputLines ? 0 : piece.line - 2};
      unitPieceLines = onInputLines ? nullptr : &pieceLines;
      llvm::scope_exit readingNoPiece([] { unitPieceLines = nullptr; });
      Block block;
      {
        // The piece inside a module of its own, so that every location and
        // message reads as for the whole input. The copy and its source
        // manager's index of its lines go once it is parsed: what the unit
        // keeps names places by line and column, never by pointer into the
        // text.
        std::string source;
        size_t lineBreaks = onInputLines ? piece.line - 1 : 1;
        source.reserve(sizeof("module {") + lineBreaks + lines.size() +
                       sizeof("}\n"));
        source = "module {";
        source.append(lineBreaks, '\n');
        source.append(lines);
        source.append("}\n");
        releaseInputPages(input, lines);
        llvm::SourceMgr pieceMgr;
        pieceMgr.AddNewSourceBuffer(
            llvm::MemoryBuffer::getMemBuffer(source, identifier), SMLoc());
        if (failed(parseSourceFile(
                pieceMgr, &block,
                ParserConfig(result.context.get(),
                             /*verifyAfterParse=*/false)))) {
          result.status = UnitStatus::ParseFailed;
          return;
        }
      }
      auto module = cast<ModuleOp>(block.front());
      collectSymbols(*module.getBody(), result);
      // Parsed text gives every operation a place but where the text
      // writes none (`loc(unknown)`).
      PositionPlaces places(*module.getBody(), identifier,
                            pipeline.getMarks());
      verifyAndEmit(result.context.get(), *module.getBody(), options,
                    names.onLinesShiftedBy(pieceLines.shift), result, &places,
                    module);
      block.clear();
      if (!adoptIntoProgram(result, context, &pieceLines))
        result.context.reset();
    });
  }
  return pipeline.finish();
}

//===----------------------------------------------------------------------===//
// Bytecode
//===----------------------------------------------------------------------===//

/// The top of a program read from bytecode with lazy loading: its isolated
/// units not yet materialised.
class LazyProgram {
public:
  LazyProgram(const std::shared_ptr<llvm::SourceMgr> &sourceMgr,
              MLIRContext *context)
      : input(*sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())),
        config(context, /*verifyAfterParse=*/false),
        reader(input.getMemBufferRef(), config, /*lazyLoad=*/true,
               sourceMgr) {}

  /// Reads the top level; the units are the operations of a top-level
  /// module, or the top-level operations themselves. Verifies the module
  /// itself when asked.
  LogicalResult readTop(bool verifyModule) {
    if (failed(reader.readTopLevel(&program, delay)))
      return failure();
    units = &program;
    if (program.getOperations().size() == 1)
      if (auto module = dyn_cast<ModuleOp>(program.front())) {
        if (reader.isMaterializable(module) &&
            failed(reader.materialize(module, delay)))
          return failure();
        if (verifyModule && failed(verify(module, /*verifyRecursively=*/false)))
          return failure();
        units = module.getBody();
      }
    return success();
  }

  Block &getProgram() { return program; }
  Block &getUnits() { return *units; }
  bool isLazy(Operation *op) { return reader.isMaterializable(op); }

  /// Materialises `op` with everything nested in it and takes it out of the
  /// program into a block of its own. The reader does not say which bytes
  /// the unit was read from, so the pages of the whole input are given
  /// back: those that other readers are still reading are mapped again from
  /// the file as they read on, a few hundred pages a unit (10^6
  /// instructions on 4 threads: 116 -> 107 MiB at its peak).
  std::unique_ptr<Block> take(Operation *op) {
    if (failed(reader.materialize(op, loadAll)))
      return nullptr;
    releaseInputPages(input, input.getBuffer());
    auto unit = std::make_unique<Block>();
    op->moveBefore(unit.get(), unit->end());
    return unit;
  }

private:
  static bool delay(Operation *) { return false; }
  static bool loadAll(Operation *) { return true; }

  const llvm::MemoryBuffer &input;
  // The reader keeps a reference to its configuration.
  ParserConfig config;
  BytecodeReader reader;
  Block program;
  Block *units = nullptr;
};

/// Every unit lazy: the units are read by several readers of the same
/// bytecode at once, reader `r` of `R` taking units r, r + R, and so on,
/// each reader on a thread of its own. Reading is most of the work, and one
/// reader reads one unit at a time. Reader 0 is `first`, which has read the
/// top already: each reader holds tables as large as the file's (one entry
/// per attribute in it), so no more are made than there are threads.
std::optional<LogicalResult> translateLazyUnitsInParallel(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    std::unique_ptr<LazyProgram> first, size_t unitCount,
    const EmissionOptions &options, const SourceValueNames &names,
    UnitPipeline &pipeline) {
  StringRef inputName =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())
          ->getBufferIdentifier();
  size_t readers = std::min<size_t>(pipeline.getThreads(), unitCount);
  std::vector<UnitResult *> results(unitCount);
  std::vector<std::promise<void>> done(unitCount);
  for (size_t index = 0; index < unitCount; ++index) {
    std::unique_ptr<UnitResult> result = pipeline.makeResult();
    results[index] = result.get();
    pipeline.expect(std::move(result), done[index].get_future().share());
  }
  // A reader that fails to read marks the units it has not reached as not
  // parsed; its diagnostics go to the first of them.
  std::vector<std::shared_future<void>> workers;
  for (size_t reader = 0; reader < readers; ++reader)
    workers.push_back(context->getThreadPool().async([&, reader] {
      // Every reader but the first reads into a context of its own, whose
      // handlers see only this thread's diagnostics; declared first, to go
      // after the reader.
      std::shared_ptr<MLIRContext> readerContext;
      std::unique_ptr<LazyProgram> program =
          reader == 0 ? std::move(first) : nullptr;
      size_t next = reader;
      if (!program) {
        readerContext = makeUnitContext(context);
        program = std::make_unique<LazyProgram>(sourceMgr, readerContext.get());
        UnitPipeline::runFor(*results[next], [&] {
          if (failed(program->readTop(/*verifyModule=*/false)))
            results[next]->status = UnitStatus::ParseFailed;
        });
        if (results[next]->status == UnitStatus::ParseFailed)
          results[next]->context = readerContext;
      }
      MLIRContext *unitContext = readerContext ? readerContext.get() : context;
      SmallVector<Operation *> ops =
          llvm::to_vector(llvm::make_pointer_range(program->getUnits()));
      for (; next < unitCount; next += readers) {
        UnitResult &result = *results[next];
        if (result.status != UnitStatus::ParseFailed && ops.size() == unitCount)
          UnitPipeline::runFor(result, [&] {
            std::unique_ptr<Block> unit = program->take(ops[next]);
            if (!unit) {
              result.status = UnitStatus::ParseFailed;
              return;
            }
            PositionPlaces places(*unit, inputName, pipeline.getMarks());
            verifyAndEmit(unitContext, *unit, options, names, result,
                          &places);
            unit.reset();
            if (readerContext && adoptIntoProgram(result, context))
              result.context = readerContext;
          });
        else
          result.status = UnitStatus::ParseFailed;
        // The unit is the pipeline's once it is done, which may free it at
        // once: what it says about the next unit is passed on first.
        if (result.status == UnitStatus::ParseFailed && next + readers < unitCount)
          results[next + readers]->status = UnitStatus::ParseFailed;
        done[next].set_value();
      }
    }));
  std::optional<LogicalResult> finished =
      pipeline.finish();
  for (std::shared_future<void> &worker : workers)
    worker.wait();
  return finished;
}

std::optional<LogicalResult> translateBytecodeUnits(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &flaggedOptions, const SourceValueNames &names,
    raw_ostream &output) {
  StringRef inputName =
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())
          ->getBufferIdentifier();
  auto lazyProgram = std::make_unique<LazyProgram>(sourceMgr, context);
  LazyProgram &program = *lazyProgram;
  if (failed(program.readTop(/*verifyModule=*/true)))
    return failure();
  Block &units = program.getUnits();
  // The module's placement is read with its top.
  const EmissionOptions options =
      withProgramPlacement(flaggedOptions, program.getProgram());


  SmallVector<Operation *> ops =
      llvm::to_vector(llvm::make_pointer_range(units));
  // Without isolated units the whole program has been read by now, so
  // nothing is saved by going op by op, and a label placed by one op and
  // named by another would send the run back to the whole-program path,
  // which reads it all again: it is verified and emitted whole here.
  if (llvm::none_of(ops, [&](Operation *op) { return program.isLazy(op); })) {
    for (Operation &top : program.getProgram())
      if (failed(verify(&top)))
        return failure();
    return program::detail::emitParsedProgram(*sourceMgr, context,
                                     program.getProgram(), options, names,
                                     output);
  }

  UnitPipeline pipeline(
      context, options, names, output,
      sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID())->getBufferSize());
  if (pipeline.getThreads() > 1 && ops.size() > 1 &&
      llvm::all_of(ops, [&](Operation *op) { return program.isLazy(op); }))
    return translateLazyUnitsInParallel(sourceMgr, context,
                                        std::move(lazyProgram), ops.size(),
                                        options, names, pipeline);

  PositionMarks &marks = pipeline.getMarks();
  for (Operation *op : ops) {
    if (!program.isLazy(op)) {
      // Not isolated: it may share values with its neighbours, which stay
      // where they are, so it is verified and emitted here, on this thread,
      // and kept.
      pipeline.submitHere([&](UnitResult &result) {
        PositionPlaces places(*op, inputName, marks);
        if (failed(verify(op))) {
          result.status = UnitStatus::VerificationFailed;
          placeUnitDiagnostics(&places, result);
          places.unmarkAll();
          return;
        }
        Block single;
        single.getOperations().splice(single.end(), units.getOperations(),
                                      op->getIterator());
        emitOneUnit(context, single, options, names, result, &places);
        places.unmarkAll();
        units.getOperations().splice(units.end(), single.getOperations());
      });
      continue;
    }
    std::shared_ptr<Block> unit = program.take(op);
    if (!unit)
      return failure();
    auto places = std::make_shared<PositionPlaces>(*unit, inputName, marks);
    pipeline.submit([&, unit, places](UnitResult &result) {
      verifyAndEmit(context, *unit, options, names, result, places.get());
      unit->clear();
    });
  }
  return pipeline.finish();
}

} // namespace

std::optional<LogicalResult>
vorlu::mavotest::program::detail::translateByUnits(
    const std::shared_ptr<llvm::SourceMgr> &sourceMgr, MLIRContext *context,
    const EmissionOptions &flaggedOptions, raw_ostream &output) {
  SourceValueNames names(*sourceMgr);
  const llvm::MemoryBuffer &input =
      *sourceMgr->getMemoryBuffer(sourceMgr->getMainFileID());
  // The flags' placement; a module that says where it goes has attributes,
  // which only bytecode input reads with its top.
  Block noProgram;
  EmissionOptions options = withProgramPlacement(flaggedOptions, noProgram);

  // The units' texts are kept until the last unit is done: a program that
  // fails, or turns out to need its whole layout, writes nothing.
  std::string text;
  llvm::raw_string_ostream textStream(text);
  std::optional<LogicalResult> translated;
  if (isBytecode(input.getMemBufferRef())) {
    translated = translateBytecodeUnits(sourceMgr, context, options, names,
                                        textStream);
  } else {
    std::optional<std::vector<TextUnit>> units =
        splitModuleText(input.getBuffer());
    if (!units)
      return std::nullopt;
    // The scans so far read every page of the input; the pieces read their
    // own again, one at a time.
    releaseInputPages(input, input.getBuffer());
    translated = translateTextUnits(*sourceMgr, *units, context, options,
                                    names, textStream);
  }
  if (translated && succeeded(*translated))
    output << text;
  return translated;
}
