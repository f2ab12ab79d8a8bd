//===- SourceValueNames.cpp - names of values as the input wrote them -----===//

#include "mavotest/Program/SourceValueNames.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/BuiltinAttributes.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/SourceMgr.h"

using namespace mlir;
using namespace vorlu::mavotest::program;

/// The SSA name at the start of `text` ("%" and its identifier), or empty.
static StringRef lexValueName(StringRef text) {
  if (!text.starts_with("%"))
    return {};
  size_t length = 1;
  while (length < text.size() && (llvm::isAlnum(text[length]) ||
                                  StringRef("$._-").contains(text[length])))
    ++length;
  return length > 1 ? text.take_front(length) : StringRef();
}

SourceValueNames::SourceValueNames(llvm::SourceMgr &sourceMgr)
    : sourceMgr(sourceMgr), inputIsText(!isBytecode(input())) {}

const llvm::MemoryBuffer &SourceValueNames::input() const {
  return *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
}

/// The character of the input at `location`, or null if the location is not
/// a place in the input.
const char *SourceValueNames::locate(Location location) const {
  auto place = dyn_cast<FileLineColLoc>(location);
  if (!place || place.getFilename() != input().getBufferIdentifier())
    return nullptr;
  SMLoc found = sourceMgr.FindLocForLineAndColumn(
      sourceMgr.getMainFileID(), place.getLine(), place.getColumn());
  return found.isValid() ? found.getPointer() : nullptr;
}

std::string SourceValueNames::lookup(Value value) const {
  // Bytecode keeps the locations of the text it was made from, which may
  // even carry the same buffer name ("<stdin>"), but not the text.
  if (!inputIsText)
    return {};
  const char *inputStart = input().getBufferStart();
  const char *inputEnd = input().getBufferEnd();
  if (auto argument = dyn_cast<BlockArgument>(value)) {
    const char *place = locate(argument.getLoc());
    if (!place)
      return {};
    return lexValueName(StringRef(place, inputEnd - place)).str();
  }

  auto result = cast<OpResult>(value);
  const char *opName = locate(result.getOwner()->getLoc());
  if (!opName)
    return {};
  const char *lineStart = opName;
  while (lineStart != inputStart && lineStart[-1] != '\n')
    --lineStart;
  // `%a, %pair:2, %b =` before the operation's name: find the group that
  // holds the result.
  StringRef results = StringRef(lineStart, opName - lineStart).trim();
  if (!results.consume_back("="))
    return {};
  unsigned resultNumber = result.getResultNumber();
  unsigned groupStart = 0;
  while (true) {
    StringRef name = lexValueName(results);
    if (name.empty())
      return {};
    results = results.drop_front(name.size()).ltrim();
    unsigned groupSize = 1;
    if (results.consume_front(":")) {
      results = results.ltrim();
      if (results.consumeInteger(/*Radix=*/10, groupSize) || groupSize == 0)
        return {};
      results = results.ltrim();
    }
    if (resultNumber < groupStart + groupSize) {
      if (groupSize == 1)
        return name.str();
      return (name + "#" + Twine(resultNumber - groupStart)).str();
    }
    groupStart += groupSize;
    if (!results.consume_front(","))
      return {};
    results = results.ltrim();
  }
}
