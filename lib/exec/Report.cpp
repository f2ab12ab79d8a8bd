//===- Report.cpp - traces, reports and signatures of runs ----------------===//

#include "mavotest/Exec/Report.h"

#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"

#include "mavo/MAVOInterfaces.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Format.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

// Turns a finished or running machine into text: why a run stopped, its registers, a memory range
// as a signature, and a line for each step. Register names built here go into the run report and,
// once per writer, into the trace. The trace writer gets its instruction words from the machine's
// program, so a line shows the word held there when it is written. Texts supplied for the loaded
// program must be set before lines that need them, since instruction texts are cached by index.
std::string vorlu::mavotest::exec::getRegisterName(MLIRContext *context,
                                                   unsigned index) {
  // A Twine only refers to its parts, which are temporaries here, so the string has to be made
  // within this one expression.
  return ("x" + llvm::Twine(index) + "/" +
          IntegerRegisterType::getRegisterAttrForClassIndex(context, index)
              .getRegisterAssembly())
      .str();
}

// The call number is read from the machine and not from the result, so the machine must still be
// as the run left it.
std::string vorlu::mavotest::exec::describeStop(const RunResult &result,
                                                const Machine &machine) {
  std::string text = stringifyStopReason(result.reason).str();
  switch (result.reason) {
  case StopReason::Exit:
    // As the kernel reports it: the low byte.
    text += " (status " + std::to_string(result.exitStatus & 0xFF) + ")";
    break;
  case StopReason::UnsupportedCall:
    text +=
        " (a7 = " + std::to_string(machine.getRegister(kCallNumberRegister)) +
        ")";
    break;
  case StopReason::MisalignedJump:
    text += " (" + llvm::utohexstr(result.target, /*LowerCase=*/true) + ")";
    break;
  default:
    break;
  }
  return text;
}

void vorlu::mavotest::exec::writeRunReport(llvm::raw_ostream &os,
                                           MLIRContext *context,
                                           const RunResult &result,
                                           const Machine &machine) {
  os << "stop: " << describeStop(result, machine) << "\n";
  os << "steps: " << result.steps << "\n";
  unsigned digits = getWordHexDigits();
  os << "pc: " << llvm::format_hex_no_prefix(result.pc, digits) << "\n";
  for (unsigned index = 0; index < kNumRegisters; ++index)
    os << getRegisterName(context, index) << " "
       << llvm::format_hex_no_prefix(machine.getRegister(index), digits)
       << "\n";
}

// Writes [begin, end) as one eight-digit word per line; an empty or reversed range writes nothing.
void vorlu::mavotest::exec::writeSignature(llvm::raw_ostream &os,
                                           const Memory &memory, uint32_t begin,
                                           uint32_t end) {
  for (uint32_t address = begin; address < end;) {
    uint32_t word = memory.read(address, 4);
    // A last partial word keeps only its low bytes: with begin 0x100 and end 0x106, the second
    // word has 2 bytes left and is masked with 0xFFFF. The test also keeps the shift below 32
    // bits.
    if (end - address < 4)
      word &= (1u << (8 * (end - address))) - 1;
    os << llvm::format_hex_no_prefix(word, 8) << "\n";
    // Leaving before the addition keeps the address from wrapping: with end 0xFFFFFFFE, 0xFFFFFFFC
    // + 4 would give 0, which is below end, and the loop would start over.
    if (end - address <= 4)
      break;
    address += 4;
  }
}

//===----------------------------------------------------------------------===//
// Traces
//===----------------------------------------------------------------------===//

TraceWriter::TraceWriter(llvm::raw_ostream &os, const Machine &machine,
                         MLIRContext *context, TraceFormat format)
    : os(os), machine(machine), format(format) {
  for (unsigned index = 0; index < kNumRegisters; ++index)
    registerNames[index] = getRegisterName(context, index);
}

// Records the program's words as they are at this call, so that a text is used only while its
// instruction still has that word. Call it before stores change the program and before texts are
// cached, as the cache is not cleared here.
void TraceWriter::setLoadedTexts(std::vector<std::string> texts) {
  loadedTexts = std::move(texts);
  const Program &program = machine.getProgram();
  loadedWords.clear();
  for (size_t index = 0; index < loadedTexts.size() && index < program.size();
       ++index)
    loadedWords.push_back(program.getWord(index));
}

// The returned reference is to the cache entry, which a later call for the same index with a
// different word overwrites.
const std::string &TraceWriter::getText(size_t index, uint32_t word) {
  auto [found, inserted] = texts.try_emplace(index);
  std::pair<uint32_t, std::string> &cached = found->second;
  // A new entry holds word 0, so without the check of `inserted` an instruction word of 0 would
  // match it and give an empty text.
  if (!inserted && cached.first == word)
    return cached.second;
  const Program &program = machine.getProgram();
  std::string text;
  // `loadedWords` is never longer than `loadedTexts`, so this one bound covers both.
  if (index < loadedWords.size() && word == loadedWords[index]) {
    text = loadedTexts[index];
  } else if (std::optional<RegisteredOperationName> name =
                 program.getOperationName(index)) {
    llvm::raw_string_ostream textStream(text);
    program::LaidOutInstruction instruction{
        program.getAddress(index), *name, nullptr,
        SmallVector<Attribute, 3>(program.getOperands(index)), /*label=*/{}};
    program::writeStandardAssembly(textStream, instruction,
                                   /*targetsByName=*/true);
  } else {
    text = program.getAssembly(index);
  }
  cached = {word, std::move(text)};
  return cached.second;
}

void TraceWriter::writeStep(const StepEvent &event) {
  uint32_t word = machine.getProgram().getWord(event.index);
  // Registers and addresses are XLEN wide, instruction words 32 bits.
  unsigned digits = getWordHexDigits();
  // This format needs no instruction text, so it returns before the cache is used. The widths
  // given to `format_hex` include the "0x", hence the added 2.
  if (format == TraceFormat::Spike) {
    os << "core   0: 3 " << llvm::format_hex(event.pc, 2 + digits) << " ("
       << llvm::format_hex(word, 10) << ")";
    if (event.writtenRegister)
      os << " "
         << llvm::left_justify("x" + std::to_string(*event.writtenRegister), 3)
         << " " << llvm::format_hex(event.value, 2 + digits);
    // A load shows only its address, a store also the value, at two digits per byte: a one-byte
    // store has width 2 + 2 * 1 = 4, as in 0x7f.
    if (event.memoryWidth) {
      os << " mem " << llvm::format_hex(event.memoryAddress, 2 + digits);
      if (event.memoryWritten)
        os << " "
           << llvm::format_hex(event.memoryValue, 2 + 2 * event.memoryWidth);
    }
    os << "\n";
    return;
  }
  const std::string &text = getText(event.index, word);
  os << llvm::format_hex_no_prefix(event.pc, digits) << " "
     << llvm::format_hex_no_prefix(word, 8) << "  ";
  // The register comes first, so a load is shown by the value it wrote and its address is left
  // out.
  if (event.writtenRegister) {
    os << llvm::left_justify(text, 32) << " "
       << registerNames[*event.writtenRegister] << " = "
       << llvm::format_hex_no_prefix(event.value, digits);
  } else if (event.memoryWritten) {
    os << llvm::left_justify(text, 32) << " mem["
       << llvm::format_hex_no_prefix(event.memoryAddress, digits) << "] = "
       << llvm::format_hex_no_prefix(event.memoryValue, 2 * event.memoryWidth);
  } else {
    os << text;
  }
  os << "\n";
}
