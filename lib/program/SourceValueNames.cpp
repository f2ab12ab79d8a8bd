//===- SourceValueNames.cpp - names of values as the input wrote them -----===//

#include "mavotest/Program/SourceValueNames.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/SourceMgr.h"

#include <cstring>

using namespace mlir;
using namespace vorlu::mavotest::program;

static bool isNameCharacter(char c) {
  return llvm::isAlnum(c) || StringRef("$._-").contains(c);
}

/// The SSA name at the start of `text` ("%" and its identifier), or empty.
static StringRef lexValueName(StringRef text) {
  if (!text.starts_with("%"))
    return {};
  size_t length = 1;
  while (length < text.size() && isNameCharacter(text[length]))
    ++length;
  return length > 1 ? text.take_front(length) : StringRef();
}

/// The SSA name at the end of `text`, or empty; `text` loses it.
static StringRef lexValueNameBackwards(StringRef &text) {
  size_t length = 0;
  while (length < text.size() && isNameCharacter(text[text.size() - 1 - length]))
    ++length;
  if (length == 0 || length == text.size() ||
      text[text.size() - 1 - length] != '%')
    return {};
  StringRef name = text.take_back(length + 1);
  text = text.drop_back(length + 1);
  return name;
}

namespace {
/// A group of results as the text names them: `%a` (one) or `%pair:2`.
struct ResultGroup {
  StringRef name;
  unsigned size;
};
} // namespace

/// The result list `%a, %pair:2, %b =` that ends `text` (just before an
/// operation's name), read backwards so that the cost is the list's length,
/// whatever else the line holds. Empty when `text` does not end in one.
static SmallVector<ResultGroup> readResultList(StringRef text) {
  SmallVector<ResultGroup> groups;
  text = text.rtrim();
  if (!text.consume_back("="))
    return {};
  while (true) {
    text = text.rtrim();
    StringRef tail = text;
    StringRef name = lexValueNameBackwards(tail);
    unsigned size = 1;
    if (name.empty()) {
      // `%pair:2`: a group size, then `:` and the name.
      size_t digits = 0;
      while (digits < text.size() && llvm::isDigit(text[text.size() - 1 - digits]))
        ++digits;
      if (digits == 0 || text.take_back(digits).getAsInteger(10, size) ||
          size == 0)
        return {};
      tail = text.drop_back(digits).rtrim();
      if (!tail.consume_back(":"))
        return {};
      tail = tail.rtrim();
      name = lexValueNameBackwards(tail);
      if (name.empty())
        return {};
    }
    groups.push_back({name, size});
    text = tail.rtrim();
    if (!text.consume_back(","))
      break;
  }
  std::reverse(groups.begin(), groups.end());
  return groups;
}

/// Whether `text` starts with the name of `op` as the parser read it:
/// quoted in the generic form, in full or without the dialect of the
/// enclosing region in the custom form.
static bool startsWithOperationName(StringRef text, Operation *op) {
  StringRef name = op->getName().getStringRef();
  if (text.consume_front("\""))
    return text.consume_front(name) && text.starts_with("\"");
  StringRef dialect = op->getName().getDialectNamespace();
  if (!text.consume_front(name) &&
      !(name.consume_front(dialect) && name.consume_front(".") &&
        text.consume_front(name)))
    return false;
  return text.empty() || !isNameCharacter(text.front());
}

// A program built in memory has no source text: its `SourceMgr` holds no
// buffer, and none of its values has a name to read back.
SourceValueNames::SourceValueNames(llvm::SourceMgr &sourceMgr)
    : sourceMgr(sourceMgr),
      inputIsText(sourceMgr.getNumBuffers() != 0 && !isBytecode(input())) {}

const llvm::MemoryBuffer &SourceValueNames::input() const {
  return *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
}

/// The character of the input at `location`, or null if the location is not
/// a place in the input.
const char *SourceValueNames::locate(Location location) const {
  auto place = dyn_cast<FileLineColLoc>(location);
  if (!place || place.getFilename() != input().getBufferIdentifier())
    return nullptr;
  indexLines();
  unsigned line = place.getLine();
  if (line >= 2)
    line += lineShift;
  // The line's start, then the column within it: SourceMgr would check the
  // column by scanning the line up to it, which costs the length of the line
  // for each name when many operations share one line.
  unsigned buffer = sourceMgr.getMainFileID();
  SMLoc lineStart = sourceMgr.FindLocForLineAndColumn(buffer, line, 1);
  if (!lineStart.isValid() || place.getColumn() == 0)
    return nullptr;
  SMLoc nextLine = sourceMgr.FindLocForLineAndColumn(buffer, line + 1, 1);
  const char *lineEnd =
      nextLine.isValid() ? nextLine.getPointer() : input().getBufferEnd();
  if (place.getColumn() - 1 >= size_t(lineEnd - lineStart.getPointer()))
    return nullptr;
  return lineStart.getPointer() + place.getColumn() - 1;
}

void SourceValueNames::indexLines() const {
  std::call_once(*linesIndexed, [&] {
    (void)sourceMgr.FindLineNumber(
        llvm::SMLoc::getFromPointer(input().getBufferStart()),
        sourceMgr.getMainFileID());
  });
}

bool SourceValueNames::textWritesLocations() const {
  std::call_once(writtenLocations->once, [&] {
    StringRef text = input().getBuffer();
    writtenLocations->any =
        memmem(text.data(), text.size(), "loc(", 4) != nullptr;
  });
  return writtenLocations->any;
}

bool SourceValueNames::isUniquePlace(Operation *anyOp, Location location) const {
  // The parser gives every operation and block argument a place of its
  // own; only a location the text writes can claim another's.
  if (!textWritesLocations())
    return true;
  if (!placeCounts) {
    placeCounts.emplace();
    Operation *top = anyOp;
    while (Operation *parent = top->getParentOp())
      top = parent;
    auto count = [&](Operation *op) {
      ++(*placeCounts)[op->getLoc()];
      for (Region &region : op->getRegions())
        for (Block &block : region)
          for (BlockArgument argument : block.getArguments())
            ++(*placeCounts)[argument.getLoc()];
    };
    if (Block *program = top->getBlock())
      for (Operation &op : *program)
        op.walk(count);
    else
      top->walk(count);
  }
  return placeCounts->lookup(location) == 1;
}

std::string SourceValueNames::lookup(Value value) const {
  // Bytecode keeps the locations of the text it was made from, which may
  // even carry the same buffer name ("<stdin>"), but not the text.
  if (!inputIsText)
    return {};
  const char *inputStart = input().getBufferStart();
  const char *inputEnd = input().getBufferEnd();
  // A location written in the text (`loc(...)`) may name any place, even one
  // where another value is defined: a place counts only if it holds the
  // definition's syntax and no other value or operation claims it.
  if (auto argument = dyn_cast<BlockArgument>(value)) {
    const char *place = locate(argument.getLoc());
    if (!place)
      return {};
    StringRef text(place, inputEnd - place);
    StringRef name = lexValueName(text);
    if (name.empty() || !text.drop_front(name.size()).ltrim().starts_with(":") ||
        !isUniquePlace(argument.getOwner()->getParentOp(), argument.getLoc()))
      return {};
    return name.str();
  }

  auto result = cast<OpResult>(value);
  Operation *owner = result.getOwner();
  const char *opName = locate(owner->getLoc());
  if (!opName ||
      !startsWithOperationName(StringRef(opName, inputEnd - opName), owner))
    return {};
  // `%a, %pair:2, %b =` before the operation's name: find the group that
  // holds the result.
  SmallVector<ResultGroup> groups =
      readResultList(StringRef(inputStart, opName - inputStart));
  unsigned total = 0;
  for (const ResultGroup &group : groups)
    total += group.size;
  if (total != owner->getNumResults() || !isUniquePlace(owner, owner->getLoc()))
    return {};
  unsigned resultNumber = result.getResultNumber();
  unsigned groupStart = 0;
  for (const ResultGroup &group : groups) {
    if (resultNumber < groupStart + group.size) {
      if (group.size == 1)
        return group.name.str();
      return (group.name + "#" + Twine(resultNumber - groupStart)).str();
    }
    groupStart += group.size;
  }
  return {};
}
