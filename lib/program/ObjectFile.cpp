//===- ObjectFile.cpp - a laid-out program as an ELF object ---------------===//
//
// The object is written by LLVM's MC layer for the target's triple: its ELF
// object writer lays out the file, its target streamer sets the ELF
// header's flags for the target's ABI. The words themselves are ours, emitted as data into
// `.text` as instructions whose encoder only copies them, so that the
// object marks them as code (the `$x` mapping symbol) and disassemblers
// show them as instructions; LLVM's own instruction encoder is not used.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/ObjectFile.h"

#include "mavotest/Program/Target.h"

#include "llvm/MC/MCAsmBackend.h"
#include "llvm/MC/MCAsmInfo.h"
#include "llvm/MC/MCCodeEmitter.h"
#include "llvm/MC/MCContext.h"
#include "llvm/MC/MCExpr.h"
#include "llvm/MC/MCInst.h"
#include "llvm/MC/MCObjectFileInfo.h"
#include "llvm/MC/MCObjectWriter.h"
#include "llvm/MC/MCRegisterInfo.h"
#include "llvm/MC/MCSection.h"
#include "llvm/MC/MCStreamer.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/MCSymbol.h"
#include "llvm/MC/MCTargetOptions.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Support/EndianStream.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/TargetParser/Triple.h"

#include <mutex>

using namespace mlir;
using namespace vorlu::mavotest::program;

extern "C" void LLVMInitializeRISCVTargetInfo();
extern "C" void LLVMInitializeRISCVTargetMC();

/// Registers LLVM's RISC-V target description (not its code generator)
/// once per process.
static void initializeRISCVTarget() {
  static std::once_flag once;
  std::call_once(once, [] {
    LLVMInitializeRISCVTargetInfo();
    LLVMInitializeRISCVTargetMC();
  });
}

namespace {

/// Encodes an instruction whose one operand is its finished machine word.
class WordEncoder : public llvm::MCCodeEmitter {
public:
  void encodeInstruction(const llvm::MCInst &instruction,
                         llvm::SmallVectorImpl<char> &bytes,
                         llvm::SmallVectorImpl<llvm::MCFixup> &,
                         const llvm::MCSubtargetInfo &) const override {
    llvm::support::endian::write<uint32_t>(
        bytes, uint32_t(instruction.getOperand(0).getImm()),
        llvm::endianness::little);
  }
};

} // namespace

LogicalResult vorlu::mavotest::program::writeObjectFile(
    const TargetDescription &targetDescription, llvm::ArrayRef<uint32_t> words,
    llvm::ArrayRef<ObjectSymbol> symbols,
    llvm::ArrayRef<ObjectRelocation> relocations,
    llvm::SmallVectorImpl<char> &object, std::string &error) {
  initializeRISCVTarget();
  llvm::Triple triple(targetDescription.triple);
  const llvm::Target *target =
      llvm::TargetRegistry::lookupTarget(triple, error);
  if (!target)
    return failure();

  llvm::MCTargetOptions targetOptions;
  targetOptions.ABIName = targetDescription.abi;
  std::unique_ptr<llvm::MCRegisterInfo> registerInfo(
      target->createMCRegInfo(triple));
  std::unique_ptr<llvm::MCAsmInfo> asmInfo(
      target->createMCAsmInfo(*registerInfo, triple, targetOptions));
  std::unique_ptr<llvm::MCSubtargetInfo> subtargetInfo(
      target->createMCSubtargetInfo(triple, targetDescription.cpu,
                                    targetDescription.features));
  if (!registerInfo || !asmInfo || !subtargetInfo) {
    error = "LLVM's RISC-V target description is incomplete";
    return failure();
  }
  llvm::MCContext context(triple, asmInfo.get(), registerInfo.get(),
                          subtargetInfo.get(), nullptr, &targetOptions);
  // Whatever the MC layer finds wrong (a symbol named like a section it
  // made itself) fails the object, which it would otherwise still write,
  // corrupt. The first message says why.
  context.setDiagnosticHandler([&](const llvm::SMDiagnostic &diagnostic, bool,
                                   const llvm::SourceMgr &,
                                   std::vector<const llvm::MDNode *> &) {
    if (error.empty())
      error = diagnostic.getMessage().str();
  });
  std::unique_ptr<llvm::MCObjectFileInfo> fileInfo(
      target->createMCObjectFileInfo(context, /*PIC=*/false));
  context.setObjectFileInfo(fileInfo.get());

  std::unique_ptr<llvm::MCAsmBackend> backend(
      target->createMCAsmBackend(*subtargetInfo, *registerInfo, targetOptions));
  if (!backend) {
    error = "LLVM's RISC-V target cannot write objects";
    return failure();
  }
  llvm::raw_svector_ostream os(object);
  std::unique_ptr<llvm::MCObjectWriter> writer =
      backend->createObjectWriter(os);
  std::unique_ptr<llvm::MCStreamer> streamer(target->createMCObjectStreamer(
      triple, context, std::move(backend), std::move(writer),
      std::make_unique<WordEncoder>(), *subtargetInfo));
  streamer->initSections(/*NoExecStack=*/false, *subtargetInfo);
  const SectionDescription &textSection = targetDescription.getTextSection();
  llvm::MCSection *text = fileInfo->getTextSection();
  streamer->switchSection(text);
  text->setAlignment(llvm::Align(uint64_t(1) << textSection.alignmentLog2));

  // Labels are symbols at their offsets in .text; each is defined where the
  // word at its offset is emitted.
  size_t nextSymbol = 0, nextRelocation = 0;
  auto defineSymbolsUpTo = [&](uint64_t offset) {
    for (; nextSymbol < symbols.size() && symbols[nextSymbol].offset <= offset;
         ++nextSymbol) {
      llvm::MCSymbol *symbol =
          context.getOrCreateSymbol(symbols[nextSymbol].name);
      streamer->emitSymbolAttribute(symbol, llvm::MCSA_ELF_TypeNoType);
      if (symbols[nextSymbol].isGlobal)
        streamer->emitSymbolAttribute(symbol, llvm::MCSA_Global);
      streamer->emitLabel(symbol);
    }
  };
  for (size_t i = 0; i < words.size(); ++i) {
    uint64_t offset = 4 * uint64_t(i);
    defineSymbolsUpTo(offset);
    // A word that holds a label's absolute address (`lui rd, %hi(label)`)
    // holds it at the layout's start address; the relocation lets a linker
    // place it anywhere else.
    for (; nextRelocation < relocations.size() &&
           relocations[nextRelocation].offset <= offset;
         ++nextRelocation)
      streamer->emitRelocDirective(
          *llvm::MCConstantExpr::create(relocations[nextRelocation].offset,
                                        context),
          targetDescription.getRelocationName(relocations[nextRelocation].kind),
          llvm::MCSymbolRefExpr::create(
              context.getOrCreateSymbol(relocations[nextRelocation].symbol),
              context));
    // Opcode 0 is no RISC-V instruction, so nothing treats it as one that
    // could be relaxed.
    llvm::MCInst word;
    word.addOperand(llvm::MCOperand::createImm(words[i]));
    streamer->emitInstruction(word, *subtargetInfo);
  }
  defineSymbolsUpTo(UINT64_MAX);
  streamer->finish();
  if (context.hadError()) {
    object.clear();
    return failure();
  }
  return success();
}
