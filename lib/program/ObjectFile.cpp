//===- ObjectFile.cpp - a laid-out program as an ELF object ---------------===//
//
// The object is written by LLVM's MC layer for the target's triple: its ELF
// object writer lays out the file, its target streamer sets the ELF
// header's flags for the target's ABI and writes `.riscv.attributes` from
// the items set on its ELF streamer. The words themselves are ours,
// emitted into `.text` as instructions whose encoder only copies them, so
// that the object marks them as code (the `$x` mapping symbol) and
// disassemblers show them as instructions; LLVM's own instruction encoder
// is not used.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Program/ObjectFile.h"

#include "mavotest/Program/Target.h"

#include "llvm/ADT/StringExtras.h"
#include "llvm/BinaryFormat/ELF.h"
#include "llvm/MC/MCAsmBackend.h"
#include "llvm/MC/MCAsmInfo.h"
#include "llvm/MC/MCCodeEmitter.h"
#include "llvm/MC/MCContext.h"
#include "llvm/MC/MCELFStreamer.h"
#include "llvm/MC/MCExpr.h"
#include "llvm/MC/MCInst.h"
#include "llvm/MC/MCObjectFileInfo.h"
#include "llvm/MC/MCObjectWriter.h"
#include "llvm/MC/MCRegisterInfo.h"
#include "llvm/MC/MCSection.h"
#include "llvm/MC/MCSectionELF.h"
#include "llvm/MC/MCStreamer.h"
#include "llvm/MC/MCSubtargetInfo.h"
#include "llvm/MC/MCSymbol.h"
#include "llvm/MC/MCTargetOptions.h"
#include "llvm/MC/TargetRegistry.h"
#include "llvm/Object/ELFObjectFile.h"
#include "llvm/Support/EndianStream.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/RISCVAttributes.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/TargetParser/RISCVISAInfo.h"
#include "llvm/TargetParser/Triple.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <tuple>
#include <vector>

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

/// Sets the attributes that `.riscv.attributes` records, as assemblers
/// write them for the same target: the architecture with the versions of
/// its extensions ("rv32i2p1"), as the subtarget's features give it, and
/// the stack alignment of the ABI. The target streamer writes the section
/// when the object is finished.
static LogicalResult setTargetAttributes(llvm::MCStreamer &streamer,
                                         const llvm::MCSubtargetInfo &subtarget,
                                         const TargetDescription &target,
                                         std::string &error) {
  std::vector<std::string> features;
  for (const llvm::SubtargetFeatureKV &feature :
       subtarget.getAllProcessorFeatures())
    if (subtarget.hasFeature(feature.Value))
      features.push_back(("+" + llvm::StringRef(feature.Key)).str());
  auto isa = llvm::RISCVISAInfo::parseFeatures(target.xlen, features);
  if (!isa) {
    error = llvm::toString(isa.takeError());
    return failure();
  }
  // The embedded ABIs keep the stack 4-byte aligned, the others 16.
  unsigned stackAlignment = llvm::StringRef(target.abi).ends_with("e") ? 4 : 16;
  // The object streamer of an ELF triple is an ELF streamer.
  auto &elf = static_cast<llvm::MCELFStreamer &>(streamer);
  elf.setAttributeItem(llvm::RISCVAttrs::STACK_ALIGN, stackAlignment,
                       /*OverwriteExisting=*/true);
  elf.setAttributeItem(llvm::RISCVAttrs::ARCH, (*isa)->toString(),
                       /*OverwriteExisting=*/true);
  return success();
}

/// Emits a data section, its bytes or for zero data its size, with the
/// symbols in it (in offset order) defined where their bytes are.
static void emitDataSection(
    llvm::MCStreamer &streamer, llvm::MCContext &context,
    const TargetDescription &target, const ObjectDataSection &data,
    llvm::ArrayRef<ObjectSymbol> symbols,
    llvm::function_ref<void(const ObjectSymbol &)> defineSymbol) {
  const SectionDescription &description = target.sections[data.section];
  bool isZeros = description.kind == SectionKind::ZeroData;
  llvm::MCSection *section = context.getELFSection(
      description.name, isZeros ? llvm::ELF::SHT_NOBITS : llvm::ELF::SHT_PROGBITS,
      llvm::ELF::SHF_ALLOC | llvm::ELF::SHF_WRITE);
  streamer.switchSection(section);
  section->setAlignment(llvm::Align(std::max<uint64_t>(
      data.alignment, uint64_t(1) << description.alignmentLog2)));
  uint64_t emitted = 0;
  auto emitUpTo = [&](uint64_t offset) {
    offset = std::min(offset, data.size);
    if (offset <= emitted)
      return;
    // The bytes it holds, then zeros; a section of zeros holds none.
    uint64_t held =
        isZeros ? emitted
                : std::clamp<uint64_t>(data.bytes.size(), emitted, offset);
    if (held > emitted)
      streamer.emitBytes(
          llvm::toStringRef(data.bytes.slice(emitted, held - emitted)));
    if (offset > held)
      streamer.emitZeros(offset - held);
    emitted = offset;
  };
  for (const ObjectSymbol &symbol : symbols) {
    emitUpTo(symbol.offset);
    defineSymbol(symbol);
  }
  emitUpTo(data.size);
}

LogicalResult vorlu::mavotest::program::writeObjectFile(
    const TargetDescription &targetDescription,
    const ObjectFileContents &contents, llvm::SmallVectorImpl<char> &object,
    std::string &error) {
  // LLVM's ELF writer pads the file up to each section's alignment, which
  // for a region aligned to 2^31 would be gigabytes of zeros.
  for (const ObjectDataSection &data : contents.dataSections)
    if (data.alignment > kMaxObjectSectionAlignment) {
      error = (llvm::Twine("the section ") +
               targetDescription.sections[data.section].name +
               " is aligned to " + llvm::Twine(data.alignment) +
               " bytes, more than the " +
               llvm::Twine(kMaxObjectSectionAlignment) +
               " an object holds (its file is padded to the alignment)")
                  .str();
      return failure();
    }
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
  if (failed(setTargetAttributes(*streamer, *subtargetInfo, targetDescription,
                                 error)))
    return failure();

  // Each section's symbols, in offset order: each is defined where the
  // byte at its offset is emitted.
  // Symbols at one offset keep the order they were given in.
  std::vector<size_t> order(contents.symbols.size());
  std::iota(order.begin(), order.end(), size_t(0));
  llvm::sort(order, [&](size_t a, size_t b) {
    const ObjectSymbol &x = contents.symbols[a], &y = contents.symbols[b];
    return std::tie(x.section, x.offset, a) < std::tie(y.section, y.offset, b);
  });
  std::vector<ObjectSymbol> symbols;
  symbols.reserve(order.size());
  for (size_t index : order)
    symbols.push_back(contents.symbols[index]);
  auto symbolsOf = [&](unsigned section) {
    llvm::ArrayRef<ObjectSymbol> all = symbols;
    size_t begin = llvm::partition_point(all, [&](const ObjectSymbol &s) {
                     return s.section < section;
                   }) - all.begin();
    size_t end = llvm::partition_point(all, [&](const ObjectSymbol &s) {
                   return s.section <= section;
                 }) - all.begin();
    return all.slice(begin, end - begin);
  };
  auto defineSymbol = [&](const ObjectSymbol &defined) {
    llvm::MCSymbol *symbol = context.getOrCreateSymbol(defined.name);
    streamer->emitSymbolAttribute(symbol, llvm::MCSA_ELF_TypeNoType);
    if (defined.isGlobal)
      streamer->emitSymbolAttribute(symbol, llvm::MCSA_Global);
    streamer->emitLabel(symbol);
  };

  const SectionDescription &textSection = targetDescription.getTextSection();
  unsigned textIndex = unsigned(&textSection - targetDescription.sections.data());
  llvm::MCSection *text = fileInfo->getTextSection();
  streamer->switchSection(text);
  text->setAlignment(llvm::Align(uint64_t(1) << textSection.alignmentLog2));

  llvm::ArrayRef<ObjectSymbol> textSymbols = symbolsOf(textIndex);
  llvm::ArrayRef<ObjectRelocation> relocations = contents.relocations;
  size_t nextSymbol = 0, nextRelocation = 0;
  auto defineSymbolsUpTo = [&](uint64_t offset) {
    for (; nextSymbol < textSymbols.size() &&
           textSymbols[nextSymbol].offset <= offset;
         ++nextSymbol)
      defineSymbol(textSymbols[nextSymbol]);
  };
  // Every named symbol exists before the anchors of `%pcrel_lo`
  // relocations are made, so that no anchor takes a name the program uses.
  for (const ObjectRelocation &relocation : relocations)
    context.getOrCreateSymbol(relocation.symbol);
  for (llvm::StringRef name : contents.undefinedSymbols)
    context.getOrCreateSymbol(name);
  // The low part of a pc-relative address refers, as assemblers write it,
  // to a local symbol at the instruction with the high part: the high
  // part's relocation that comes before it. The symbol is defined where
  // the high part's relocation is, if a low part follows before the next
  // high part.
  llvm::MCSymbol *highPartAnchor = nullptr;
  auto isLowPartNext = [&](size_t high) {
    for (size_t i = high + 1; i < relocations.size(); ++i) {
      if (relocations[i].kind == RelocationKind::PcRelativeLow12I)
        return true;
      if (relocations[i].kind == RelocationKind::PcRelativeHigh20)
        return false;
    }
    return false;
  };
  llvm::ArrayRef<uint32_t> words = contents.words;
  for (size_t i = 0; i < words.size(); ++i) {
    uint64_t offset = 4 * uint64_t(i);
    defineSymbolsUpTo(offset);
    // A word that refers to a label holds what the layout computed for it;
    // the relocation lets a linker place the sections and the label
    // anywhere else.
    for (; nextRelocation < relocations.size() &&
           relocations[nextRelocation].offset <= offset;
         ++nextRelocation) {
      const ObjectRelocation &relocation = relocations[nextRelocation];
      if (relocation.kind == RelocationKind::PcRelativeHigh20) {
        highPartAnchor = nullptr;
        if (isLowPartNext(nextRelocation)) {
          highPartAnchor = context.createNamedTempSymbol("pcrel_hi");
          streamer->emitLabel(highPartAnchor);
        }
      }
      llvm::MCSymbol *symbol =
          relocation.kind == RelocationKind::PcRelativeLow12I
              ? highPartAnchor
              : context.getOrCreateSymbol(relocation.symbol);
      if (!symbol) {
        error = "a relocation of the low part of a pc-relative address "
                "follows no relocation of its high part";
        return failure();
      }
      streamer->emitRelocDirective(
          *llvm::MCConstantExpr::create(relocation.offset, context),
          targetDescription.getRelocationName(relocation.kind),
          llvm::MCSymbolRefExpr::create(symbol, context));
    }
    // Opcode 0 is no RISC-V instruction, so nothing treats it as one that
    // could be relaxed.
    llvm::MCInst word;
    word.addOperand(llvm::MCOperand::createImm(words[i]));
    streamer->emitInstruction(word, *subtargetInfo);
  }
  defineSymbolsUpTo(UINT64_MAX);

  for (const ObjectDataSection &data : contents.dataSections)
    emitDataSection(*streamer, context, targetDescription, data,
                    symbolsOf(data.section), defineSymbol);

  for (llvm::StringRef name : contents.undefinedSymbols)
    streamer->emitSymbolAttribute(context.getOrCreateSymbol(name),
                                  llvm::MCSA_Global);
  streamer->finish();
  if (context.hadError()) {
    object.clear();
    return failure();
  }
  return success();
}

LogicalResult vorlu::mavotest::program::writeObjectFile(
    const TargetDescription &target, llvm::ArrayRef<uint32_t> words,
    llvm::ArrayRef<ObjectSymbol> symbols,
    llvm::ArrayRef<ObjectRelocation> relocations,
    llvm::SmallVectorImpl<char> &object, std::string &error) {
  ObjectFileContents contents;
  contents.words = words;
  contents.symbols = symbols;
  contents.relocations = relocations;
  return writeObjectFile(target, contents, object, error);
}

LogicalResult vorlu::mavotest::program::buildAttributesSection(
    const TargetDescription &target, AttributesSection &section,
    std::string &error) {
  llvm::SmallVector<char, 0> object;
  if (failed(writeObjectFile(target, ObjectFileContents(), object, error)))
    return failure();
  auto file = llvm::object::ObjectFile::createObjectFile(
      llvm::MemoryBufferRef(llvm::StringRef(object.data(), object.size()),
                            "attributes"));
  if (!file) {
    error = llvm::toString(file.takeError());
    return failure();
  }
  // The object writer writes ELF for every triple a target describes.
  auto &elf = llvm::cast<llvm::object::ELFObjectFileBase>(**file);
  for (llvm::object::ELFSectionRef candidate : elf.sections()) {
    if (candidate.getType() != llvm::ELF::SHT_RISCV_ATTRIBUTES)
      continue;
    llvm::Expected<llvm::StringRef> name = candidate.getName();
    if (!name) {
      error = llvm::toString(name.takeError());
      return failure();
    }
    llvm::Expected<llvm::StringRef> bytes = candidate.getContents();
    if (!bytes) {
      error = llvm::toString(bytes.takeError());
      return failure();
    }
    section.name = name->str();
    section.type = candidate.getType();
    section.bytes.assign(bytes->bytes_begin(), bytes->bytes_end());
    return success();
  }
  error = "the object writer wrote no attributes section";
  return failure();
}
