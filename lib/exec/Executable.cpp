//===- Executable.cpp - loading programs into the RV32I model -------------===//
//
// Executables from laid-out programs and from ELF files, read through LLVM's
// Object library; loading one into a machine as a loader would (segments,
// entry, stack); running it to its end in one call.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Executable.h"

#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/Block.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/BinaryFormat/ELF.h"
#include "llvm/Object/ELF.h"
#include "llvm/Support/Format.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <algorithm>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

//===----------------------------------------------------------------------===//
// From a layout
//===----------------------------------------------------------------------===//

FailureOr<Executable>
Executable::fromLayout(const program::ProgramLayout &layout) {
  // Nothing is loaded or run here: the layout is turned into instructions first, and if that fails
  // there is no executable, so labels and regions are not looked at.
  FailureOr<Program> program = Program::fromLayout(layout);
  if (failed(program))
    return failure();
  Executable executable(std::move(*program));
  for (const program::PlacedLabel &placed : layout.getLabels())
    executable.addSymbol(placed.label.getName(), placed.address);
  // A region's initial bytes are written; the rest of it reads zero.
  for (const program::LaidOutRegion &region : layout.getRegions())
    executable.addSegment(
        {uint32_t(region.address), region.contents, uint32_t(region.size)});
  // A layout without an entry leaves the executable with the entry it was constructed with.
  if (const program::PlacedLabel *entry = layout.getEntry())
    executable.setEntry(entry->address);
  return executable;
}

// The empty result tells an unknown name from a symbol at address 0, which is a valid answer.
std::optional<uint32_t> Executable::lookupSymbol(StringRef name) const {
  auto found = symbols.find(name);
  if (found == symbols.end())
    return std::nullopt;
  return found->second;
}

//===----------------------------------------------------------------------===//
// From an ELF file
//===----------------------------------------------------------------------===//

/// The largest span of executable segments the model decodes into
/// instructions: 4 Mi instructions, each of which costs the model about a
/// hundred bytes besides the memory it is in.
static constexpr uint64_t kMaxProgramBytes = uint64_t(16) << 20;

// The inconvertible code marks an error that exists for its message alone; callers turn it into
// text with toString and must not convert it to a std::error_code.
static llvm::Error loadError(const llvm::Twine &message) {
  return llvm::createStringError(llvm::inconvertibleErrorCode(), message);
}

// No padding: 4096 becomes "0x1000" and 0 becomes "0x0".
static std::string hex(uint64_t value) {
  return "0x" + llvm::utohexstr(value, /*LowerCase=*/true);
}

// Looks at the magic bytes alone, so true promises nothing about class, byte order or
// completeness; fromELF checks those.
bool Executable::isELF(StringRef bytes) {
  return bytes.starts_with(llvm::ELF::ElfMagic);
}

namespace {
/// A `PT_LOAD` segment as read, with its number among the program headers.
struct LoadSegment {
  // Kept because the segments are later sorted by address, and messages must still name the
  // program header by its place in the file.
  unsigned number;
  uint32_t address;
  uint32_t memorySize;
  // A view into the caller's buffer, not a copy. It may be shorter than memorySize; the rest of
  // the segment has no bytes in the file.
  StringRef bytes;
  bool executable;
  // One past the last byte, in 64 bits so that it cannot wrap: 0xfffff000 with size 0x1000 ends at
  // 0x100000000, which 32 bits would turn into 0.
  uint64_t end() const { return uint64_t(address) + memorySize; }
};
} // namespace

// Works in stages that rely on each other: identify the file, check and sort its loadable
// segments, gather the code range into words, then copy segments, entry and symbols. The first
// problem ends the load with a message, so no partly filled executable is returned.
llvm::Expected<Executable> Executable::fromELF(MLIRContext *context,
                                               llvm::MemoryBufferRef buffer) {
  using ELFT = llvm::object::ELF32LE;
  StringRef bytes = buffer.getBuffer();
  auto [elfClass, dataEncoding] = llvm::object::getElfArchType(bytes);
  if (elfClass == llvm::ELF::ELFCLASS64)
    return loadError("a 64-bit ELF file (ELFCLASS64); the model runs 32-bit "
                     "RISC-V executables (ELFCLASS32)");
  // Comes before the unknown-class check so that a file too short to name its class is reported as
  // truncated.
  if (bytes.size() < sizeof(ELFT::Ehdr))
    return loadError("truncated ELF file: " + llvm::Twine(bytes.size()) +
                     " bytes, shorter than the ELF header");
  if (elfClass != llvm::ELF::ELFCLASS32)
    return loadError("an ELF file of unknown class " + llvm::Twine(elfClass));
  // ELFT reads each header field as little-endian, so the encoding has to be settled before any
  // field is used.
  if (dataEncoding != llvm::ELF::ELFDATA2LSB)
    return loadError("a big-endian ELF file; RISC-V executables are "
                     "little-endian (ELFDATA2LSB)");

  llvm::Expected<llvm::object::ELFFile<ELFT>> file =
      llvm::object::ELFFile<ELFT>::create(bytes);
  if (!file)
    return loadError("invalid ELF file: " + toString(file.takeError()));
  const ELFT::Ehdr &header = file->getHeader();
  if (header.e_machine != llvm::ELF::EM_RISCV)
    return loadError("an ELF file for " +
                     llvm::ELF::convertEMachineToArchName(header.e_machine) +
                     " (machine " + llvm::Twine(header.e_machine) +
                     "), not RISC-V (machine 243)");
  if (header.e_type == llvm::ELF::ET_REL)
    return loadError("a relocatable object, not an executable: link it first");
  // Shared objects, and so position-independent executables, are refused too: segments are placed
  // at exactly their p_vaddr and no relocation is applied.
  if (header.e_type != llvm::ELF::ET_EXEC)
    return loadError("an ELF file of type " + llvm::Twine(header.e_type) +
                     ", not an executable (ET_EXEC)");

  auto programHeaders = file->program_headers();
  if (!programHeaders)
    return loadError("truncated ELF file: " +
                     toString(programHeaders.takeError()));
  std::vector<LoadSegment> loads;
  for (auto [number, segment] : llvm::enumerate(*programHeaders)) {
    if (segment.p_type != llvm::ELF::PT_LOAD)
      continue;
    std::string name = "segment " + std::to_string(number);
    // Widened before adding: offset 0xfffffff0 plus 0x20 bytes is 0x100000010, where 32 bits would
    // give 0x10 and pass. It must precede the substr below, which would silently shorten the
    // range.
    if (uint64_t(segment.p_offset) + segment.p_filesz > bytes.size())
      return loadError(
          "truncated ELF file: the " + llvm::Twine(segment.p_filesz) +
          " bytes of " + name + " at offset " + hex(segment.p_offset) +
          " are past its end (" + llvm::Twine(bytes.size()) + " bytes)");
    // With this rule a segment's file bytes end no later than end(), so the overlap check on
    // memory ranges covers the bytes as well.
    if (segment.p_filesz > segment.p_memsz)
      return loadError(name + " holds more bytes in the file (" +
                       llvm::Twine(segment.p_filesz) + ") than in memory (" +
                       llvm::Twine(segment.p_memsz) + ")");
    LoadSegment load{static_cast<unsigned>(number), segment.p_vaddr,
                     segment.p_memsz,
                     bytes.substr(segment.p_offset, segment.p_filesz),
                     (segment.p_flags & llvm::ELF::PF_X) != 0};
    // An end of exactly 2^32 is accepted, since that segment's last byte is at 0xffffffff.
    if (load.end() > (uint64_t(1) << 32))
      return loadError(name + " at " + hex(load.address) + " of " +
                       hex(load.memorySize) +
                       " bytes lies outside the 32-bit memory");
    // Empty segments are checked but not kept. One at 0x1800 inside 0x1000-0x2000 would otherwise
    // count as an overlap, and an executable one would stretch the code range.
    if (load.memorySize != 0)
      loads.push_back(load);
  }
  llvm::sort(loads, [](const LoadSegment &a, const LoadSegment &b) {
    return a.address < b.address;
  });
  // After sorting, comparing neighbours is enough: if each segment starts at or after the end of
  // the one before, no two can overlap. Segments that merely touch, such as 0x1000-0x2000 and
  // 0x2000-0x3000, pass.
  for (size_t k = 1; k < loads.size(); ++k) {
    const LoadSegment &before = loads[k - 1], &after = loads[k];
    if (after.address < before.end())
      return loadError("segments " + llvm::Twine(before.number) + " and " +
                       llvm::Twine(after.number) + " overlap (" +
                       hex(before.address) + "-" + hex(before.end()) + " and " +
                       hex(after.address) + "-" + hex(after.end()) + ")");
  }

  // The instructions: every word from the first executable byte to the
  // last, from whatever segment holds it (zero in gaps and past file bytes).
  uint64_t codeBegin = UINT64_MAX, codeEnd = 0;
  for (const LoadSegment &load : loads)
    if (load.executable) {
      codeBegin = std::min<uint64_t>(codeBegin, load.address);
      codeEnd = std::max(codeEnd, load.end());
    }
  // The starting value survives only if no executable segment was seen, as real addresses are
  // below 2^32.
  if (codeBegin == UINT64_MAX)
    return loadError("the ELF file has no executable segment");
  // Rounds outward to whole words: 0x1002-0x1007 becomes 0x1000-0x1008. The added bytes may belong
  // to a neighbouring segment, which is why the copy below goes through all segments.
  codeBegin &= ~uint64_t(3);
  codeEnd = (codeEnd + 3) & ~uint64_t(3);
  // Checked before the allocation below. Gaps count, so two tiny executable segments far apart can
  // exceed the limit.
  if (codeEnd - codeBegin > kMaxProgramBytes)
    return loadError("the executable segments span " +
                     hex(codeEnd - codeBegin) + " bytes, more than the " +
                     hex(kMaxProgramBytes) + " the model runs");
  std::vector<uint8_t> code(codeEnd - codeBegin, 0);
  for (const LoadSegment &load : loads) {
    // Clips the segment's file bytes to the code range. A segment wholly outside gives from >= to
    // and copies nothing: data at 0x9000 with code ending at 0x2000 gives from 0x9000, to 0x2000.
    uint64_t from = std::max<uint64_t>(load.address, codeBegin);
    uint64_t to = std::min<uint64_t>(load.address + load.bytes.size(), codeEnd);
    for (uint64_t at = from; at < to; ++at)
      code[at - codeBegin] = load.bytes[at - load.address];
  }
  Program program(static_cast<uint32_t>(codeBegin));
  // The rounding above made the size a multiple of 4, so the last read stays inside the buffer.
  // The read is little-endian on any host: bytes 13 00 00 00 give 0x00000013.
  for (size_t offset = 0; offset < code.size(); offset += 4)
    program.appendWord(context, llvm::support::endian::read32le(&code[offset]));

  Executable executable(std::move(program));
  // Executable segments are added as well, so code is present both as decoded instructions and as
  // bytes that loads can read.
  for (const LoadSegment &load : loads)
    executable.addSegment(
        {load.address,
         std::vector<uint8_t>(load.bytes.bytes_begin(), load.bytes.bytes_end()),
         load.memorySize});
  executable.setEntry(header.e_entry);

  // Symbols are optional, and a file without a symbol table still loads; a damaged section or
  // symbol table, however, fails the whole load.
  auto sections = file->sections();
  if (!sections)
    return loadError("truncated ELF file: " + toString(sections.takeError()));
  for (const ELFT::Shdr &section : *sections) {
    if (section.sh_type != llvm::ELF::SHT_SYMTAB)
      continue;
    auto symbols = file->symbols(&section);
    if (!symbols)
      return loadError("invalid symbol table: " +
                       toString(symbols.takeError()));
    auto names = file->getStringTableForSymtab(section);
    if (!names)
      return loadError("invalid symbol table: " + toString(names.takeError()));
    for (const ELFT::Sym &symbol : *symbols) {
      // Undefined symbols have no address in this file, and section and file symbols do not name a
      // place in the program. Absolute symbols are kept.
      if (symbol.st_shndx == llvm::ELF::SHN_UNDEF ||
          symbol.getType() == llvm::ELF::STT_SECTION ||
          symbol.getType() == llvm::ELF::STT_FILE)
        continue;
      llvm::Expected<StringRef> name = symbol.getName(*names);
      if (!name)
        return loadError("invalid symbol table: " + toString(name.takeError()));
      if (!name->empty())
        executable.addSymbol(*name, symbol.st_value);
    }
  }
  return executable;
}

//===----------------------------------------------------------------------===//
// Loading and running
//===----------------------------------------------------------------------===//

llvm::Expected<std::unique_ptr<Machine>>
vorlu::mavotest::exec::loadMachine(const Executable &executable,
                                   const RunOptions &options) {
  auto machine = std::make_unique<Machine>(executable.getProgram());
  auto tooLarge = [&] {
    return loadError("the program needs more memory than the limit of " +
                     llvm::Twine(options.maxMemory) + " bytes");
  };
  machine->setMemoryLimit(options.maxMemory);
  machine->setCompileThreshold(options.compileThreshold);
  // The limit is set only after the machine has been constructed, so pages it already holds are
  // compared here. Using exactly the limit is allowed.
  if (machine->getMemory().getPageCount() > machine->getMemory().getPageLimit())
    return tooLarge();
  // Writes only the initial bytes; the segment's larger memory size is not used here.
  for (const Segment &segment : executable.getSegments())
    if (!machine->writeMemory(segment.address, segment.bytes))
      return tooLarge();
  machine->setPc(options.entry.value_or(executable.getEntry()));
  // Set before the caller's registers so that an entry for the stack pointer in options.registers
  // replaces the default. If a register is listed twice, the last value stands.
  machine->setRegister(kStackPointerRegister, kStackTop);
  for (auto [index, value] : options.registers)
    machine->setRegister(index, value);
  return machine;
}

llvm::Expected<std::unique_ptr<Machine>>
vorlu::mavotest::exec::loadMachine(const program::ProgramLayout &layout,
                                   const RunOptions &options) {
  // The failure carries no text, so a general message takes its place to fit the Expected result.
  FailureOr<Executable> executable = Executable::fromLayout(layout);
  if (failed(executable))
    return loadError("the program cannot run on the model");
  return loadMachine(*executable, options);
}

llvm::Expected<std::unique_ptr<Machine>>
vorlu::mavotest::exec::loadMachine(MLIRContext *context,
                                   llvm::MemoryBufferRef elf,
                                   const RunOptions &options) {
  llvm::Expected<Executable> executable = Executable::fromELF(context, elf);
  if (!executable)
    return executable.takeError();
  return loadMachine(*executable, options);
}

int vorlu::mavotest::exec::getProcessExitStatus(const RunResult &result) {
  switch (result.reason) {
  case StopReason::Exit:
    // Keeps the low eight bits, as a POSIX process status does: 256 becomes 0 and -1 becomes 255.
    return static_cast<int>(result.exitStatus & 0xFF);
  case StopReason::Breakpoint:
    return 133;
  case StopReason::IllegalInstruction:
    return 132;
  case StopReason::FetchOutsideProgram:
    return 139;
  case StopReason::MisalignedJump:
    return 135;
  case StopReason::UnsupportedCall:
    return 159;
  case StopReason::StepLimit:
    return 124;
  case StopReason::MemoryLimit:
    return 137;
  }
  // Reached only for a value outside the cases. The switch has no default, so compilers can warn
  // when a new stop reason lacks a status.
  return kToolErrorStatus;
}

// An error means that loading failed. A run that stops early, for example on an illegal
// instruction, is still a result, with the cause in state.result. Check the reason there, not the
// status: a program exiting with 133 has the same exitStatus as a breakpoint.
llvm::Expected<FinalState> vorlu::mavotest::exec::runExecutable(
    const Executable &executable, const RunOptions &options,
    llvm::function_ref<void(const StepEvent &)> observer) {
  llvm::Expected<std::unique_ptr<Machine>> machine =
      loadMachine(executable, options);
  if (!machine)
    return machine.takeError();
  FinalState state{};
  // The streams write straight into the strings of the state, so both must stay in place until run
  // returns.
  llvm::raw_string_ostream standardOutput(state.standardOutput);
  llvm::raw_string_ostream standardError(state.standardError);
  (*machine)->setOutputStream(1, &standardOutput);
  (*machine)->setOutputStream(2, &standardError);
  state.result = (*machine)->run(options.maxSteps, observer);
  // Copied out because the machine is destroyed when this function returns.
  for (unsigned index = 0; index < kNumRegisters; ++index)
    state.registers[index] = (*machine)->getRegister(index);
  state.exitStatus = getProcessExitStatus(state.result);
  return state;
}

FailureOr<FinalState>
vorlu::mavotest::exec::runProgram(const program::ProgramLayout &layout,
                                  const RunOptions &options) {
  FailureOr<Executable> executable = Executable::fromLayout(layout);
  if (failed(executable))
    return failure();
  llvm::Expected<FinalState> state = runExecutable(*executable, options);
  if (!state) {
    // Only the memory limit fails a run of a laid-out program.
    std::string message = toString(state.takeError());
    // The message is attached to the first instruction's source operation; an empty program has
    // none, so it fails without a diagnostic.
    if (!layout.getInstructions().empty())
      layout.getInstructions().front().source->emitError() << message;
    return failure();
  }
  // The explicit move hands over the captured output instead of copying it, since the value sits
  // inside an Expected and the return type differs.
  return std::move(*state);
}

FailureOr<FinalState>
vorlu::mavotest::exec::runProgram(MLIRContext *context, Block &program,
                                  const program::LayoutOptions &layoutOptions,
                                  const RunOptions &options) {
  // A program built in memory has no source text to name its values from.
  llvm::SourceMgr noSource;
  noSource.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBuffer(""),
                              llvm::SMLoc());
  // The block parameter named program does not get in the way of the namespace: a name before ::
  // is looked up among namespaces and types only.
  FailureOr<program::ProgramLayout> layout = program::ProgramLayout::compute(
      context, program, layoutOptions, program::SourceValueNames(noSource));
  if (failed(layout))
    return failure();
  return runProgram(*layout, options);
}
