//===- ProgramFuzzer.cpp - mavotest-translate's whole-program path --------===//
//
// Any bytes go the way mavotest-translate takes its input: through the
// program library's translateProgram (bytecode refused, as the tool does by
// default), and a program that parses is emitted in every output: default
// and standard assembly, binary words, the listing and the object file.
// Beyond "no crash":
//  - every output is deterministic: the same program emitted twice gives the
//    same verdict and the same bytes, and translateProgram agrees with
//    emitting the parsed program;
//  - a text output is one line per instruction and placed label (standard
//    assembly adds its directive lines), each ended by a newline, with no
//    line break or NUL inside a line;
//  - binary lines are machine words (1 to 8 upper-case hex digits without a
//    leading zero, the two low bits set), one per machine instruction (`la`
//    takes two), and the listing shows the same words in the same order;
//  - when the binary output succeeds, the assembly, listing and object
//    outputs succeed too, and the object starts with the ELF magic;
//  - a translation or emission that succeeds reported no error.
// Text beyond the input limits is refused first, as the tool does.
//
//===----------------------------------------------------------------------===//

#include "FuzzContext.h"

#include "mavotest/InputLimits.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/FileKind.h"
#include "mavotest/Program/ObjectFile.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/Bytecode/BytecodeReader.h"
#include "mlir/IR/Block.h"
#include "mlir/Parser/Parser.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace mlir;
using namespace vorlu::mavotest::program;
using mavotest_fuzz::fail;
namespace mavo = vorlu::mavo;

namespace {

// As in the parser target: a context serves a batch of inputs.
constexpr unsigned kInputsPerContext = 2000;

struct Output {
  const char *name;
  OutputFormat format;
  AssemblySyntax syntax;
};

constexpr Output kAssembly{"assembly", OutputFormat::Assembly,
                           AssemblySyntax::Default};
constexpr Output kStandard{"standard assembly", OutputFormat::Assembly,
                           AssemblySyntax::Standard};
constexpr Output kBinary{"binary", OutputFormat::Binary,
                         AssemblySyntax::Default};
constexpr Output kListing{"listing", OutputFormat::Listing,
                          AssemblySyntax::Default};
constexpr Output kObject{"object", OutputFormat::Object,
                         AssemblySyntax::Default};

EmissionOptions optionsFor(const Output &output) {
  EmissionOptions options;
  options.format = output.format;
  options.syntax = output.syntax;
  return options;
}

struct Emitted {
  bool succeeded;
  std::string bytes;
  bool operator==(const Emitted &other) const {
    return succeeded == other.succeeded && bytes == other.bytes;
  }
};

/// What the program holds: instructions as written, the machine
/// instructions they lay out into, and placed labels.
struct Counts {
  size_t instructions = 0;
  size_t machineInstructions = 0;
  size_t labels = 0;
  /// Memory regions, and the labels they place: each's name and its
  /// labels inside it.
  size_t regions = 0;
  size_t regionLabels = 0;
  uint64_t largestAlignment = 1;
};

Counts count(Block &program) {
  Counts counts;
  for (Operation &topLevel : program)
    topLevel.walk([&](Operation *op) {
      if (isa<mavo::LabelOp>(op))
        ++counts.labels;
      if (auto region = dyn_cast<mavo::MemoryRegionOp>(op)) {
        ++counts.regions;
        counts.regionLabels += 1 + region.getRegionLabels().size();
        counts.largestAlignment =
            std::max<uint64_t>(counts.largestAlignment, region.getAlignment());
      }
      if (!isa<mavo::InstructionOpInterface>(op))
        return;
      ++counts.instructions;
      auto machine =
          dyn_cast<vorlu::mavotest::MachineInstructionOpInterface>(op);
      counts.machineInstructions += machine ? machine.getSizeInBytes() / 4 : 1;
    });
  return counts;
}

class ProgramCheck {
public:
  ProgramCheck(StringRef input, mavotest_fuzz::FuzzContext &fuzz,
               Block &program, const SourceValueNames &names)
      : input(input), fuzz(fuzz), program(program), names(names) {}

  Emitted emit(const Output &output) {
    Emitted emitted;
    llvm::raw_string_ostream os(emitted.bytes);
    unsigned errorsBefore = fuzz.errors;
    emitted.succeeded = succeeded(emitProgram(
        &fuzz.context, program, optionsFor(output), names, os));
    if (emitted.succeeded && fuzz.errors != errorsBefore)
      failWith(output, "an emission that succeeded reported an error",
               emitted);
    return emitted;
  }

  /// Emits twice; the two must agree.
  Emitted emitDeterministically(const Output &output) {
    Emitted first = emit(output);
    if (!(emit(output) == first))
      failWith(output, "emitting the same program twice differs", first);
    if (!first.succeeded && !first.bytes.empty())
      failWith(output, "a failed emission wrote output", first);
    return first;
  }

  [[noreturn]] void failWith(const Output &output, StringRef what,
                             const Emitted &emitted) {
    std::string detail;
    llvm::raw_string_ostream os(detail);
    os << "output: " << output.name << "\ninput:\n"
       << input << "\n--- written ("
       << (emitted.succeeded ? "succeeded" : "failed") << "):\n";
    os.write_escaped(emitted.bytes);
    os << "\n--- diagnostics:\n" << fuzz.diagnostics;
    fail(what, detail);
  }

  /// The lines of a text output, checked for what every line must be.
  SmallVector<StringRef> splitLines(const Output &output,
                                    const Emitted &emitted) {
    StringRef text = emitted.bytes;
    SmallVector<StringRef> lines;
    if (text.empty())
      return lines;
    if (!text.consume_back("\n"))
      failWith(output, "the text does not end with a newline", emitted);
    text.split(lines, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
      // The one empty line there is: the one before a listing's data
      // section, as objdump writes it.
      if (lines[i].empty() && i + 1 < lines.size() &&
          lines[i + 1].starts_with("Contents of section "))
        continue;
      StringRef line = lines[i];
      if (line.empty() || line.find_first_of(StringRef("\r\0", 2)) !=
                              StringRef::npos)
        failWith(output, "a line is empty or holds a carriage return or NUL",
                 emitted);
    }
    return lines;
  }

  void expectLineCount(const Output &output, const Emitted &emitted,
                       size_t lines, size_t expected) {
    if (lines != expected)
      failWith(output,
               "the number of lines is not one per instruction, label and region",
               emitted);
  }

private:
  StringRef input;
  mavotest_fuzz::FuzzContext &fuzz;
  Block &program;
  const SourceValueNames &names;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StringRef input(reinterpret_cast<const char *>(data), size);
  mavotest_fuzz::FuzzContext &fuzz =
      mavotest_fuzz::getBatchedFuzzContext(kInputsPerContext);
  fuzz.diagnostics.clear();

  // The tool's own path: parse (bytecode refused unless trusted) and emit.
  auto sourceMgr = std::make_shared<llvm::SourceMgr>();
  sourceMgr->AddNewSourceBuffer(
      llvm::MemoryBuffer::getMemBufferCopy(input, "fuzz-input"), SMLoc());
  if (failed(vorlu::mavotest::checkInputLimits(*sourceMgr, 1, &fuzz.context)))
    return 0;
  std::string translated;
  bool translatedOk;
  {
    llvm::raw_string_ostream os(translated);
    unsigned errorsBefore = fuzz.errors;
    translatedOk = succeeded(translateProgram(sourceMgr, &fuzz.context,
                                              optionsFor(kBinary), os));
    if (translatedOk && fuzz.errors != errorsBefore)
      fail("a translation that succeeded reported an error",
           input.str() + "\n--- diagnostics:\n" + fuzz.diagnostics);
  }
  if (isBytecode(llvm::MemoryBufferRef(input, "fuzz-input"))) {
    if (translatedOk)
      fail("bytecode was read without being trusted", input);
    return 0;
  }
  // Binary data is named, never parsed.
  if (!looksLikeText(llvm::MemoryBufferRef(input, "fuzz-input"))) {
    if (translatedOk)
      fail("binary data was read as a program", input);
    return 0;
  }

  // A parse that reported an error and went on is a failed one, as the
  // program library takes it.
  Block program;
  unsigned errorsBeforeParse = fuzz.errors;
  if (failed(parseSourceFile(sourceMgr, &program, ParserConfig(&fuzz.context))) ||
      fuzz.errors != errorsBeforeParse) {
    if (translatedOk)
      fail("translateProgram emitted a program that does not parse", input);
    return 0;
  }
  SourceValueNames names(*sourceMgr);
  ProgramCheck check(input, fuzz, program, names);
  Counts counts = count(program);

  Emitted binary = check.emitDeterministically(kBinary);
  if (!(binary == Emitted{translatedOk, translated}))
    check.failWith(kBinary, "translateProgram and emitProgram disagree",
                   binary);
  SmallVector<StringRef> words = check.splitLines(kBinary, binary);
  if (binary.succeeded) {
    check.expectLineCount(kBinary, binary, words.size(),
                          counts.machineInstructions);
    for (StringRef word : words) {
      uint32_t value = 0;
      if (!mavotest_fuzz::isMachineWordText(word) ||
          word.getAsInteger(16, value) || (value & 3) != 3)
        check.failWith(kBinary, "a binary line is not a machine word", binary);
    }
  }

  Emitted assembly = check.emitDeterministically(kAssembly);
  SmallVector<StringRef> assemblyLines = check.splitLines(kAssembly, assembly);
  if (assembly.succeeded)
    check.expectLineCount(kAssembly, assembly, assemblyLines.size(),
                          counts.instructions + counts.labels +
                              counts.regions);

  Emitted standard = check.emitDeterministically(kStandard);
  SmallVector<StringRef> standardLines = check.splitLines(kStandard, standard);
  if (standard.succeeded) {
    size_t directives = llvm::count_if(
        standardLines, [](StringRef line) { return line.starts_with("\t."); });
    check.expectLineCount(kStandard, standard,
                          standardLines.size() - directives,
                          counts.machineInstructions + counts.labels +
                              counts.regionLabels);
  }

  Emitted listing = check.emitDeterministically(kListing);
  SmallVector<StringRef> listingLines = check.splitLines(kListing, listing);
  if (listing.succeeded) {
    // "address:\tword\ttext" for each machine instruction, and
    // "address <name>:" where objdump writes a label line (one per address
    // with an instruction): the words are the binary output's, in its order.
    size_t next = 0;
    for (StringRef line : listingLines) {
      auto [address, rest] = line.split(":\t");
      if (rest.empty())
        continue;
      StringRef word = rest.split('\t').first.ltrim('0');
      if (binary.succeeded &&
          (next >= words.size() || !word.equals_insensitive(words[next])))
        check.failWith(kListing, "the listing's words are not the binary's",
                       listing);
      ++next;
    }
    check.expectLineCount(kListing, listing, next, counts.machineInstructions);
  }

  Emitted object = check.emitDeterministically(kObject);
  if (object.succeeded && !StringRef(object.bytes).starts_with("\x7f"
                                                                "ELF"))
    check.failWith(kObject, "the object file is not ELF", object);

  // An object refuses a section aligned past what its file is padded to.
  bool objectCanHold = counts.largestAlignment <=
                       vorlu::mavotest::program::kMaxObjectSectionAlignment;
  if (binary.succeeded && !objectCanHold && object.succeeded)
    check.failWith(kObject, "the object holds a section aligned past its limit",
                   object);
  if (binary.succeeded) {
    for (auto [output, emitted] :
         {std::pair{&kAssembly, &assembly}, std::pair{&kStandard, &standard},
          std::pair{&kListing, &listing}, std::pair{&kObject, &object}})
      if (!emitted->succeeded && (output != &kObject || objectCanHold))
        check.failWith(*output,
                       "the binary output succeeded but this one failed",
                       *emitted);
  }
  return 0;
}
