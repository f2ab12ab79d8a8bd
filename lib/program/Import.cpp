//===- Import.cpp - machine words read back as a program ------------------===//

#include "mavotest/Program/Import.h"

#include "mavotest/Decoder.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavotest/MAVOTestDialect.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::program;

/// The word a line holds: its hex digits, with an optional `0x`, once the
/// comment and the blanks around are gone. Nothing for a line without one.
static std::optional<StringRef> getWordText(StringRef line) {
  line = line.take_until([](char c) { return c == '#'; }).trim();
  if (line.empty())
    return std::nullopt;
  return line;
}

OwningOpRef<ModuleOp>
vorlu::mavotest::program::importMachineWords(const llvm::SourceMgr &sourceMgr,
                                             MLIRContext *context) {
  context->loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
  const llvm::MemoryBuffer &input =
      *sourceMgr.getMemoryBuffer(sourceMgr.getMainFileID());
  StringRef fileName = input.getBufferIdentifier();
  OpBuilder builder(context);
  OwningOpRef<ModuleOp> module =
      ModuleOp::create(FileLineColLoc::get(context, fileName, 1, 1));
  Block *body = module->getBody();

  // One constant per distinct operand value, in the order of first use,
  // ahead of every instruction.
  llvm::DenseMap<Attribute, Value> constants;
  Operation *lastConstant = nullptr;
  auto getConstant = [&](Attribute value) {
    Value &constant = constants[value];
    if (!constant) {
      if (lastConstant)
        builder.setInsertionPointAfter(lastConstant);
      else
        builder.setInsertionPointToStart(body);
      lastConstant = vorlu::mavo::ConstantOp::create(
          builder, module->getLoc(), cast<TypedAttr>(value));
      constant = lastConstant->getResult(0);
    }
    return constant;
  };

  bool allRead = true;
  SmallVector<StringRef> lines;
  input.getBuffer().split(lines, '\n');
  SmallVector<Value, 3> operands;
  for (auto [index, line] : llvm::enumerate(lines)) {
    std::optional<StringRef> text = getWordText(line.rtrim('\r'));
    if (!text)
      continue;
    unsigned column = text->data() - line.data() + 1;
    Location loc = FileLineColLoc::get(context, fileName, index + 1, column);
    StringRef digits = *text;
    digits.consume_front_insensitive("0x");
    uint64_t word = 0;
    if (digits.empty() || digits.size() > 8 ||
        !llvm::all_of(digits, llvm::isHexDigit) ||
        digits.getAsInteger(16, word)) {
      emitError(loc) << "'" << *text
                     << "' is not a machine word: expected 1 to 8 "
                        "hexadecimal digits";
      allRead = false;
      continue;
    }
    std::optional<DecodedInstruction> decoded =
        decodeInstruction(context, uint32_t(word));
    if (!decoded) {
      emitError(loc) << "the word " << *text
                     << " is not an instruction of this target";
      allRead = false;
      continue;
    }
    if (!allRead)
      continue;
    operands.clear();
    for (Attribute operand : decoded->operands)
      operands.push_back(getConstant(operand));
    builder.setInsertionPointToEnd(body);
    OperationState state(loc, decoded->name);
    state.addOperands(operands);
    builder.create(state);
  }
  if (!allRead)
    return nullptr;
  return module;
}

LogicalResult vorlu::mavotest::program::importBinaryProgram(
    const llvm::SourceMgr &sourceMgr, MLIRContext *context,
    llvm::raw_ostream &output) {
  OwningOpRef<ModuleOp> module = importMachineWords(sourceMgr, context);
  if (!module)
    return failure();
  module->print(output);
  output << "\n";
  return success();
}
