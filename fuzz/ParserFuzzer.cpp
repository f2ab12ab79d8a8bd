//===- ParserFuzzer.cpp - textual IR: no crash, and print round trips -----===//
//
// Any bytes are parsed as a module in a context holding mavo, mavotest, func
// and arith. Beyond "no crash", a module that parses and verifies must
// survive its own printing: the printed text (custom and generic forms, and
// bytecode) parses again and prints the very same text. That catches printers
// and parsers that disagree, which a crash-only target cannot see.
//
// The verified module then goes where a generated program goes next: every
// instruction whose operands are all constants is emitted with those
// constants (whatever attribute a constant_test holds), and our operations
// are folded and their implicit constraints materialised, after which the
// module must still verify and print the same text after a round trip.
//
//===----------------------------------------------------------------------===//

#include "FuzzContext.h"

#include "mavotest/InputLimits.h"

#include "mavo/MAVOInterfaces.h"

#include "mlir/Bytecode/BytecodeWriter.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/Matchers.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Rewrite/FrozenRewritePatternSet.h"
#include "mlir/Transforms/GreedyPatternRewriteDriver.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/IR/OwningOpRef.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace mlir;
using mavotest_fuzz::fail;
namespace mavo = vorlu::mavo;

namespace {

// The text is copied into a NUL-terminated buffer, as a file read by
// mavotest-opt would be: MLIR's lexer relies on the terminator.
OwningOpRef<ModuleOp> parseModule(StringRef text, MLIRContext *context) {
  llvm::SourceMgr sourceMgr;
  sourceMgr.AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(text, "fuzz-input"), llvm::SMLoc());
  return parseSourceFile<ModuleOp>(sourceMgr, ParserConfig(context));
}

std::string printModule(ModuleOp module, OpPrintingFlags flags = {}) {
  std::string text;
  llvm::raw_string_ostream os(text);
  module->print(os, flags);
  return text;
}

std::string describe(StringRef input, StringRef printed,
                     StringRef diagnostics) {
  return ("--- input:\n" + input + "\n--- printed:\n" + printed +
          "\n--- diagnostics:\n" + diagnostics)
      .str();
}

// The bytecode reader is MLIR's own and trusts its input more than the text
// parser does; raw bytecode is not ours to harden. Bytecode still reaches the
// properties readers and writers of our operations through the round trip.
bool looksLikeBytecode(StringRef input) { return input.starts_with("ML\xEFR"); }

constexpr unsigned kInputsPerContext = 2000;

mavotest_fuzz::FuzzContext &getFuzzContext() {
  return mavotest_fuzz::getBatchedFuzzContext(kInputsPerContext);
}

// The emitters get what a translator would hand them: the constant of every
// operand, in operand order. The text they write is checked, not whether the
// constants suit the operands; the translator checks that itself.
void checkEmission(ModuleOp module, StringRef input) {
  module->walk([&](mavo::InstructionOpInterface instruction) {
    SmallVector<Attribute> constants;
    for (Value operand : instruction->getOperands()) {
      Attribute constant;
      if (!matchPattern(operand, m_Constant(&constant)))
        return;
      constants.push_back(constant);
    }
    std::string binary, assembly;
    llvm::raw_string_ostream binaryStream(binary), assemblyStream(assembly);
    instruction.printInstructionBinary(binaryStream, constants);
    instruction.printInstructionAssembly(assemblyStream, constants);
    if (!binary.empty() && !mavotest_fuzz::isMachineWordText(binary))
      fail("binary text of a parsed instruction is not 1 to 8 upper-case hex "
           "digits",
           describe(input, binary, ""));
  });
}

bool isOurs(Operation *op) {
  return isa_and_present<vorlu::mavotest::MAVOTestDialect, mavo::MAVODialect>(
      op->getDialect());
}

// Folds our operations only (MLIR's own folders are not ours to test) and
// materialises every implicit constraint. Returns the resulting text.
std::string foldAndMaterialize(ModuleOp module, mavotest_fuzz::FuzzContext &fuzz,
                               StringRef input) {
  MLIRContext *context = module.getContext();
  SmallVector<Operation *> ours;
  module->walk([&](Operation *op) {
    if (isOurs(op))
      ours.push_back(op);
  });
  GreedyRewriteConfig config;
  config.setStrictness(GreedyRewriteStrictness::ExistingOps);
  config.setRegionSimplificationLevel(GreedySimplifyRegionLevel::Disabled);
  (void)applyOpPatternsGreedily(
      ours, FrozenRewritePatternSet(RewritePatternSet(context)), config);

  module->walk([&](mavo::ImplicitConstraintOpInterface op) {
    OpBuilder builder(op);
    op.materializeConstraint(builder);
  });

  fuzz.diagnostics.clear();
  if (failed(verify(module)))
    fail("folding or materialising constraints made the module invalid",
         describe(input, printModule(module, OpPrintingFlags().printGenericOpForm()),
                  fuzz.diagnostics));
  return printModule(module);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StringRef input(reinterpret_cast<const char *>(data), size);
  // Bytecode, and text beyond the limits our tools refuse before parsing
  // (deep nesting overflows MLIR's parser's stack).
  if (looksLikeBytecode(input) ||
      vorlu::mavotest::findInputLimitViolation(input))
    return 0;

  mavotest_fuzz::FuzzContext &fuzz = getFuzzContext();
  MLIRContext *context = &fuzz.context;
  fuzz.diagnostics.clear();

  OwningOpRef<ModuleOp> module = parseModule(input, context);
  if (!module)
    return 0;

  const std::string custom = printModule(*module);
  const std::string generic =
      printModule(*module, OpPrintingFlags().printGenericOpForm());

  // Custom form: parse the print, print again, compare.
  fuzz.diagnostics.clear();
  OwningOpRef<ModuleOp> fromCustom = parseModule(custom, context);
  if (!fromCustom)
    fail("the printed module does not parse",
         describe(input, custom, fuzz.diagnostics));
  std::string reprinted = printModule(*fromCustom);
  if (reprinted != custom)
    fail("printing the reparsed module gives different text",
         describe(input, custom, "") + "\n--- reprinted:\n" + reprinted);

  // Generic form: the same, and it must describe the same IR as the custom
  // form.
  fuzz.diagnostics.clear();
  OwningOpRef<ModuleOp> fromGeneric = parseModule(generic, context);
  if (!fromGeneric)
    fail("the generic print does not parse",
         describe(input, generic, fuzz.diagnostics));
  reprinted = printModule(*fromGeneric, OpPrintingFlags().printGenericOpForm());
  if (reprinted != generic)
    fail("printing the reparsed generic form gives different text",
         describe(input, generic, "") + "\n--- reprinted:\n" + reprinted);
  reprinted = printModule(*fromGeneric);
  if (reprinted != custom)
    fail("the generic form reads back as different IR",
         describe(input, custom, "") + "\n--- from generic:\n" + reprinted);

  // Bytecode: written and read back, it prints as the original did.
  std::string bytecode;
  {
    llvm::raw_string_ostream os(bytecode);
    if (failed(writeBytecodeToFile(*module, os)))
      return 0; // Not every builtin construct has a bytecode encoding.
  }
  fuzz.diagnostics.clear();
  OwningOpRef<ModuleOp> fromBytecode = parseModule(bytecode, context);
  if (!fromBytecode)
    fail("the written bytecode does not read back",
         describe(input, custom, fuzz.diagnostics));
  reprinted = printModule(*fromBytecode);
  if (reprinted != custom)
    fail("the bytecode reads back as different IR",
         describe(input, custom, "") + "\n--- from bytecode:\n" + reprinted);

  checkEmission(*module, input);

  const std::string folded = foldAndMaterialize(*module, fuzz, input);
  fuzz.diagnostics.clear();
  OwningOpRef<ModuleOp> fromFolded = parseModule(folded, context);
  if (!fromFolded)
    fail("the folded module does not parse",
         describe(input, folded, fuzz.diagnostics));
  reprinted = printModule(*fromFolded);
  if (reprinted != folded)
    fail("printing the reparsed folded module gives different text",
         describe(input, folded, "") + "\n--- reprinted:\n" + reprinted);
  return 0;
}
