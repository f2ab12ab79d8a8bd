//===- Machine.cpp - RV32I semantics and the run loop ---------------------===//
//
// One semantic function per instruction family, each a template over the
// field that selects the operation inside the family (funct3 and the
// alternate bit), instantiated once per instruction kind into a table the run
// loop indexes with the kind byte of each pre-built instruction. Every
// function returns the address of the next instruction; one that ends the
// run records why and continues at an address outside the program, so that
// the run loop's fetch check is the only test on the common path.
//
// A run without an observer goes block by block: a block is a straight-line
// run of instructions up to one that transfers control or ends the run
// (`PreparedInstruction`), whose steps are taken off the step count once, on
// entering it; the last steps of a run that do not make a whole block, and
// every step of an observed run, are counted one by one.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Machine.h"

#include "RegionCompiler.h"
#include "Semantics.h"

#include "mavotest/Program/Target.h"

#include "llvm/Support/Compiler.h"
#include "llvm/Support/ErrorHandling.h"

#include <algorithm>
#include <utility>

using namespace mlir;
using namespace vorlu::mavotest::exec;
using namespace vorlu::mavotest::exec::detail;

namespace vorlu::mavotest::exec {

struct Semantics {
  using Next = const PreparedInstruction *;
  using Handler = Next (*)(Machine &, const PreparedInstruction *);

  static Next halt(Machine &m) { return m.codeBegin + m.instructionCount; }

  //===--------------------------------------------------------------------===//
  // Ending a run
  //===--------------------------------------------------------------------===//

  /// Ends the run at `pc` after the instruction completed.
  static Next stop(Machine &m, StopReason reason, uint32_t pc) {
    m.stopped = true;
    m.faulted = false;
    m.stopReason = reason;
    m.stopPc = pc;
    return halt(m);
  }

  /// Ends the run at `pc` without completing the instruction there.
  static Next fault(Machine &m, StopReason reason, uint32_t pc,
                    uint32_t target = 0) {
    stop(m, reason, pc);
    m.faulted = true;
    m.stopTarget = target;
    return halt(m);
  }

  /// Continues at `target`. It must be a multiple of 4 (RV32I without the
  /// compressed instructions), or the jump `i` faults; outside the program
  /// the run ends there.
  static Next jump(Machine &m, const PreparedInstruction *i, uint32_t target) {
    if (target & 3)
      return fault(m, StopReason::MisalignedJump, m.getAddress(i), target);
    uint32_t offset = target - m.baseAddress;
    if (offset / 4 >= m.instructionCount)
      return stop(m, StopReason::FetchOutsideProgram, target);
    return m.codeBegin + offset / 4;
  }

  /// Continues `offset` bytes from the branch or jump `i`.
  static Next jumpRelative(Machine &m, const PreparedInstruction *i) {
    int32_t offset = static_cast<int32_t>(i->immediate);
    if (offset & 3)
      return fault(m, StopReason::MisalignedJump, m.getAddress(i),
                   m.getAddress(i) + offset);
    // In integers, so that a target outside the program is no pointer.
    uintptr_t target = reinterpret_cast<uintptr_t>(i) +
                       intptr_t(offset >> 2) * sizeof(PreparedInstruction);
    if (target - reinterpret_cast<uintptr_t>(m.codeBegin) >=
        m.instructionCount * sizeof(PreparedInstruction))
      return stop(m, StopReason::FetchOutsideProgram, m.getAddress(i) + offset);
    return reinterpret_cast<const PreparedInstruction *>(target);
  }

  /// The target of the branch or jump `i` whose offset was checked to name an
  /// instruction of the program (`kInsideTargetBit`).
  static Next insideTarget(const PreparedInstruction *i) {
    return i + (int32_t(i->immediate) >> 2);
  }

  /// The entry past the program: reached by falling off its end, or after an
  /// instruction that ended the run.
  static Next endOfProgram(Machine &m, const PreparedInstruction *) {
    if (!m.stopped)
      stop(m, StopReason::FetchOutsideProgram, m.program.getEndAddress());
    return nullptr;
  }

  //===--------------------------------------------------------------------===//
  // ALU (OP and OP-IMM)
  //===--------------------------------------------------------------------===//

  /// The operation funct3 selects; `Alternate` is funct7[5] (sub, sra).
  template <unsigned Funct3, bool Alternate>
  static uint32_t alu(uint32_t a, uint32_t b) {
    if constexpr (Funct3 == 0)
      return Alternate ? a - b : a + b;
    else if constexpr (Funct3 == 1)
      return a << (b & 31);
    else if constexpr (Funct3 == 2)
      return static_cast<int32_t>(a) < static_cast<int32_t>(b) ? 1 : 0;
    else if constexpr (Funct3 == 3)
      return a < b ? 1 : 0;
    else if constexpr (Funct3 == 4)
      return a ^ b;
    else if constexpr (Funct3 == 5)
      return Alternate
                 ? static_cast<uint32_t>(static_cast<int32_t>(a) >> (b & 31))
                 : a >> (b & 31);
    else if constexpr (Funct3 == 6)
      return a | b;
    else
      return a & b;
  }

  template <unsigned Funct3, bool Alternate>
  static Next registerAlu(Machine &m, const PreparedInstruction *i) {
    m.registers[i->rd] =
        alu<Funct3, Alternate>(m.registers[i->rs1], m.registers[i->rs2]);
    return i + 1;
  }

  template <unsigned Funct3, bool Alternate>
  static Next immediateAlu(Machine &m, const PreparedInstruction *i) {
    m.registers[i->rd] =
        alu<Funct3, Alternate>(m.registers[i->rs1], i->immediate);
    return i + 1;
  }

  //===--------------------------------------------------------------------===//
  // Loads and stores
  //===--------------------------------------------------------------------===//

  /// funct3[1:0] is log2 of the width, funct3[2] set for zero extension.
  template <unsigned Funct3>
  static Next load(Machine &m, const PreparedInstruction *i) {
    constexpr unsigned width = 1u << (Funct3 & 3);
    uint32_t value = m.memory.read(m.registers[i->rs1] + i->immediate, width);
    if constexpr (!(Funct3 & 4) && width < 4) {
      constexpr unsigned shift = 32 - 8 * width;
      value =
          static_cast<uint32_t>(static_cast<int32_t>(value << shift) >> shift);
    }
    m.registers[i->rd] = value;
    return i + 1;
  }

  /// funct3 is log2 of the width. A store into the program changes the
  /// instructions it overlaps.
  template <unsigned Funct3>
  static Next store(Machine &m, const PreparedInstruction *i) {
    constexpr unsigned width = 1u << Funct3;
    uint32_t address = m.registers[i->rs1] + i->immediate;
    if (LLVM_UNLIKELY(!m.memory.write(address, width, m.registers[i->rs2])))
      return fault(m, StopReason::MemoryLimit, m.getAddress(i));
    // The stores that overlap [begin, end) start in [begin - width + 1, end).
    uint32_t programBegin = m.baseAddress;
    uint32_t programBytes = 4 * static_cast<uint32_t>(m.instructionCount);
    if (address - (programBegin - (width - 1)) < programBytes + (width - 1))
      m.reloadInstructions(address, width);
    return i + 1;
  }

  //===--------------------------------------------------------------------===//
  // Control transfer
  //===--------------------------------------------------------------------===//

  /// funct3[2:1] selects the comparison (equal, signed less, unsigned less),
  /// funct3[0] negates it.
  template <unsigned Funct3> static bool branchTaken(uint32_t a, uint32_t b) {
    bool condition;
    if constexpr ((Funct3 >> 1) == 0)
      condition = a == b;
    else if constexpr ((Funct3 >> 1) == 2)
      condition = static_cast<int32_t>(a) < static_cast<int32_t>(b);
    else
      condition = a < b;
    if constexpr (Funct3 & 1)
      condition = !condition;
    return condition;
  }

  /// The funct3 of the branch kind `Kind`, and the jump's distance back for
  /// the short loops' kinds (0 for the others).
  template <unsigned Kind> static constexpr unsigned branchFunct3() {
    if constexpr (Kind >= kFirstLoopKind)
      return getBranchFunct3((Kind - kFirstLoopKind) / kMaxLoopDistance);
    else
      return (Kind % kVariantsPerFamily) >> 1;
  }
  template <unsigned Kind> static constexpr unsigned loopDistance() {
    if constexpr (Kind >= kFirstLoopKind)
      return (Kind - kFirstLoopKind) % kMaxLoopDistance + 1;
    else
      return 0;
  }

  /// Whether the branch `i` of kind `Kind` is taken, and where to, apart:
  /// the block loop continues on each way with a dispatch of its own.
  template <unsigned Kind>
  static bool takesBranch(const Machine &m, const PreparedInstruction *i) {
    return branchTaken<branchFunct3<Kind>()>(m.registers[i->rs1],
                                             m.registers[i->rs2]);
  }
  template <unsigned Kind>
  static Next branchTarget(Machine &m, const PreparedInstruction *i) {
    if constexpr (loopDistance<Kind>() != 0)
      return i - loopDistance<Kind>();
    else if constexpr (Kind & kInsideTargetBit)
      return insideTarget(i);
    else
      return jumpRelative(m, i);
  }

  template <unsigned Kind>
  static Next branch(Machine &m, const PreparedInstruction *i) {
    if (!takesBranch<Kind>(m, i))
      return i + 1;
    return branchTarget<Kind>(m, i);
  }

  /// Both successors are instructions of the program (an inside target, or
  /// a short loop's `loopDistance` back): taking the branch needs no check.
  template <unsigned Kind>
  static Next insideBranch(Machine &m, const PreparedInstruction *i) {
    Next taken = branchTarget<Kind>(m, i), notTaken = i + 1;
    return takesBranch<Kind>(m, i) ? taken : notTaken;
  }

  static Next jumpAndLink(Machine &m, const PreparedInstruction *i) {
    Next next = jumpRelative(m, i);
    if (!m.faulted)
      m.registers[i->rd] = m.getAddress(i) + 4;
    return next;
  }

  static Next insideJumpAndLink(Machine &m, const PreparedInstruction *i) {
    m.registers[i->rd] = m.getAddress(i) + 4;
    return insideTarget(i);
  }

  /// The target's lowest bit is cleared; it is computed before rd is written,
  /// which may be the base register.
  static Next jumpAndLinkRegister(Machine &m, const PreparedInstruction *i) {
    uint32_t pc = m.getAddress(i);
    Next next = jump(m, i, (m.registers[i->rs1] + i->immediate) & ~uint32_t(1));
    if (!m.faulted)
      m.registers[i->rd] = pc + 4;
    return next;
  }

  //===--------------------------------------------------------------------===//
  // Upper immediates, system, illegal words
  //===--------------------------------------------------------------------===//

  static Next loadUpper(Machine &m, const PreparedInstruction *i) {
    m.registers[i->rd] = i->immediate;
    return i + 1;
  }

  static Next addUpperToPc(Machine &m, const PreparedInstruction *i) {
    m.registers[i->rd] = m.getAddress(i) + i->immediate;
    return i + 1;
  }

  /// funct12 0 is ecall, 1 ebreak. `write` is the one call the run goes on
  /// after.
  template <unsigned Funct12>
  static Next system(Machine &m, const PreparedInstruction *i) {
    if constexpr (Funct12 == 1)
      return stop(m, StopReason::Breakpoint, m.getAddress(i));
    uint32_t call = m.registers[kCallNumberRegister];
    if (call == kWriteCall) {
      m.writeCall();
      return i + 1;
    }
    if (call != kExitCall && call != kExitGroupCall)
      return stop(m, StopReason::UnsupportedCall, m.getAddress(i));
    return stop(m, StopReason::Exit, m.getAddress(i));
  }

  static Next illegal(Machine &m, const PreparedInstruction *i) {
    return fault(m, StopReason::IllegalInstruction, m.getAddress(i));
  }

  //===--------------------------------------------------------------------===//
  // The table of kinds
  //===--------------------------------------------------------------------===//

  /// The semantic function of a kind, and whether there is one: a flag of
  /// its own, since comparing a function's address with null is no constant
  /// expression in every build (UBSan's function checks).
  struct Entry {
    Handler function;
    bool defined;
  };

  template <unsigned Kind> static constexpr Entry entryFor() {
    if constexpr (Kind >= kFirstLoopKind) {
      // A taken one continues `loopDistance` instructions back.
      if constexpr (Kind - kFirstLoopKind <
                    kBranchConditions * kMaxLoopDistance)
        return {&insideBranch<Kind>, true};
      else
        return {nullptr, false};
    }
    constexpr Family family = static_cast<Family>(Kind / kVariantsPerFamily);
    constexpr unsigned funct3 = (Kind % kVariantsPerFamily) >> 1;
    constexpr bool alternate = Kind & 1;
    // Only sub/sra (OP) and srai (OP-IMM) have an alternate form.
    if constexpr (family == Family::RegisterAlu) {
      if constexpr (!alternate || funct3 == 0 || funct3 == 5)
        return {&registerAlu<funct3, alternate>, true};
    } else if constexpr (family == Family::ImmediateAlu) {
      if constexpr (!alternate || funct3 == 5)
        return {&immediateAlu<funct3, alternate>, true};
    } else if constexpr (family == Family::Load) {
      if constexpr (!alternate && funct3 != 3 && funct3 < 6)
        return {&load<funct3>, true};
    } else if constexpr (family == Family::Store) {
      if constexpr (!alternate && funct3 < 3)
        return {&store<funct3>, true};
    } else if constexpr (family == Family::Branch) {
      static_assert(kInsideTargetBit == 1, "the alternate bit of branches");
      if constexpr (funct3 != 2 && funct3 != 3) {
        if constexpr (alternate)
          return {&insideBranch<Kind>, true};
        else
          return {&branch<Kind>, true};
      }
    } else if constexpr (family == Family::JumpAndLink &&
                         Kind % kVariantsPerFamily == kInsideTargetBit) {
      return {&insideJumpAndLink, true};
    } else if constexpr (Kind % kVariantsPerFamily == 0) {
      if constexpr (family == Family::LoadUpper)
        return {&loadUpper, true};
      else if constexpr (family == Family::AddUpperToPc)
        return {&addUpperToPc, true};
      else if constexpr (family == Family::JumpAndLink)
        return {&jumpAndLink, true};
      else if constexpr (family == Family::JumpAndLinkRegister)
        return {&jumpAndLinkRegister, true};
      else if constexpr (family == Family::System)
        return {&system<0>, true};
      else if constexpr (family == Family::Illegal)
        return {&illegal, true};
      else if constexpr (family == Family::Halt)
        return {&endOfProgram, true};
    } else if constexpr (family == Family::System && funct3 == 1 &&
                         !alternate) {
      return {&system<1>, true};
    }
    return {nullptr, false};
  }

  /// The machine's copy of instruction `index` of its program, before
  /// `measure` places it in its block. A branch or `jal` whose offset names
  /// an instruction of the program takes the kind that jumps there
  /// unchecked (`prepareKind`).
  static PreparedInstruction prepare(const Machine &m, size_t index) {
    const ExecutableInstruction &source = m.program.getInstructions()[index];
    PreparedInstruction instruction;
    instruction.handler = nullptr;
    instruction.entry = nullptr;
    instruction.entriesBeforeCompiling = 0;
    instruction.blockKind = static_cast<uint16_t>(prepareKind(m, index));
    instruction.rd = source.rd;
    instruction.rs1 = source.rs1;
    instruction.rs2 = source.rs2;
    instruction.runLength = 1;
    instruction.immediate = source.immediate;
    instruction.address = m.program.getAddress(index);
    return instruction;
  }

  /// The kind of the machine's copy of instruction `index`. The offset of a
  /// branch or `jal` is checked as `jumpRelative` checks it, in
  /// instructions, so that both agree where the addresses wrap.
  static unsigned prepareKind(const Machine &m, size_t index) {
    const ExecutableInstruction &instruction =
        m.program.getInstructions()[index];
    unsigned kind = instruction.kind;
    auto family = static_cast<Family>(kind / kVariantsPerFamily);
    if (family != Family::Branch && family != Family::JumpAndLink)
      return kind;
    int32_t offset = static_cast<int32_t>(instruction.immediate);
    if (offset & 3)
      return kind;
    int64_t target = static_cast<int64_t>(index) + offset / 4;
    if (target < 0 || static_cast<uint64_t>(target) >= m.instructionCount)
      return kind;
    unsigned distance = static_cast<unsigned>(-offset / 4);
    if (family == Family::Branch && offset < 0 &&
        distance <= kMaxLoopDistance) {
      unsigned funct3 = (kind % kVariantsPerFamily) >> 1;
      return kFirstLoopKind + getBranchCondition(funct3) * kMaxLoopDistance +
             distance - 1;
    }
    return kind | kInsideTargetBit;
  }

  /// Whether `kind` is a branch, which continues at its target or at the
  /// next instruction.
  static constexpr bool isConditionalBranch(unsigned kind) {
    return kind >= kFirstLoopKind ||
           kind / kVariantsPerFamily == unsigned(Family::Branch);
  }

  /// Whether an instruction of `kind` ends its block: it transfers control
  /// (taken or not) or may end the run where it is. A store may end the run
  /// too (beyond the memory limit) and may change the block it is in; the
  /// block loop checks after each store instead, so that stores do not split
  /// the straight-line runs they are common in.
  static constexpr bool endsBlock(unsigned kind) {
    return kind >= kFirstLoopKind ||
           !isStraightLine(static_cast<Family>(kind / kVariantsPerFamily));
  }

  /// Sets whether instruction `index` ends its block and its run length,
  /// from the run length of the next one; returns whether it ends its block.
  static bool measure(Machine &m, size_t index) {
    PreparedInstruction &instruction = m.code[index];
    bool ends = endsBlock(instruction.kind()) ||
                index + 1 == m.instructionCount ||
                (index + 1) % PreparedInstruction::kMaxBlockLength == 0;
    instruction.blockKind = static_cast<uint16_t>(
        instruction.kind() | (ends ? PreparedInstruction::kEndsBlock : 0));
    instruction.runLength =
        ends ? 1 : static_cast<uint8_t>(m.code[index + 1].runLength + 1);
    // An entry that runs compiled code stays so.
    const void *handler = m.blockHandlers[instruction.blockKind];
    if (!instruction.entry || instruction.entry == instruction.handler)
      instruction.entry = handler;
    instruction.handler = handler;
    return ends;
  }

  template <size_t... Kinds>
  static constexpr std::array<Entry, sizeof...(Kinds)>
  makeTable(std::index_sequence<Kinds...>) {
    return {entryFor<Kinds>()...};
  }
};

} // namespace vorlu::mavotest::exec

/// The semantic function of every kind.
static constexpr std::array<Semantics::Entry, kNumKinds> kHandlers =
    Semantics::makeTable(std::make_index_sequence<kNumKinds>());

bool vorlu::mavotest::exec::detail::hasSemantics(unsigned kind) {
  return kind < kNumKinds && kHandlers[kind].defined;
}

//===----------------------------------------------------------------------===//
// Machine
//===----------------------------------------------------------------------===//

StringRef vorlu::mavotest::exec::stringifyStopReason(StopReason reason) {
  switch (reason) {
  case StopReason::Exit:
    return "exit";
  case StopReason::Breakpoint:
    return "breakpoint";
  case StopReason::UnsupportedCall:
    return "unsupported environment call";
  case StopReason::MisalignedJump:
    return "misaligned jump target";
  case StopReason::FetchOutsideProgram:
    return "fetch outside the program";
  case StopReason::IllegalInstruction:
    return "illegal instruction";
  case StopReason::StepLimit:
    return "step limit";
  case StopReason::MemoryLimit:
    return "memory limit";
  }
  return "unknown";
}

const vorlu::mavotest::program::TargetDescription &
vorlu::mavotest::exec::getModelTarget() {
  return program::getRV32ITarget();
}

unsigned vorlu::mavotest::exec::getWordHexDigits() {
  return (getModelTarget().xlen + 3) / 4;
}

Machine::Machine(const Program &program)
    : pc(program.getBaseAddress()), program(program) {
  if (getModelTarget().xlen != 8 * sizeof(Word))
    llvm::report_fatal_error("the model holds registers and addresses of " +
                             llvm::Twine(8 * sizeof(Word)) +
                             " bits, not the target's XLEN");
  uint64_t noSteps = 0;
  runBlocks(nullptr, noSteps);
  instructionCount = program.size();
  baseAddress = program.getBaseAddress();
  code.reserve(instructionCount + 1);
  for (size_t index = 0; index < instructionCount; ++index)
    code.push_back(Semantics::prepare(*this, index));
  constexpr uint16_t haltKind =
      makeKind(Family::Halt) | PreparedInstruction::kEndsBlock;
  code.push_back({blockHandlers[haltKind], blockHandlers[haltKind],
                  /*immediate=*/0, program.getEndAddress(), haltKind,
                  kSinkRegister, 0, 0, /*runLength=*/0,
                  /*entriesBeforeCompiling=*/0});
  codeBegin = code.data();
  for (size_t index = instructionCount; index-- > 0;)
    Semantics::measure(*this, index);
  for (size_t index = 0; index < program.size(); ++index)
    memory.write(program.getAddress(index), 4, program.getWord(index));
  resetEntries();
}

Machine::~Machine() = default;

//===----------------------------------------------------------------------===//
// Compiling hot blocks
//===----------------------------------------------------------------------===//

bool Machine::canCompile() { return RegionCompiler::isAvailable(); }

void Machine::setCompileThreshold(std::optional<uint32_t> entries) {
  compileThreshold = entries;
  resetEntries();
}

void Machine::resetEntries() {
  // The table of compiled code comes into being with the first region, so
  // that a machine whose blocks never get hot makes none.
  compiledRegions.clear();
  hasCompiledEntries = false;
  // Counted down to 1, the entry that compiles.
  uint16_t count = compileThreshold
                       ? static_cast<uint16_t>(
                             std::min(*compileThreshold, kMaxCompileThreshold) +
                             1)
                       : 0;
  for (size_t index = 0; index < instructionCount; ++index) {
    code[index].entry = code[index].handler;
    code[index].entriesBeforeCompiling = count;
  }
}

void Machine::compileBlock(PreparedInstruction &instruction) {
  size_t index = &instruction - code.data();
  if (!compiler) {
    compiler = RegionCompiler::create();
    if (!compiler) {
      // No host code in this process: nothing more to count.
      compileThreshold.reset();
      resetEntries();
      return;
    }
  }
  RegionTarget target{code.data(),
                      code.size(),
                      registers.data(),
                      &memory,
                      [](Memory *memory, uint32_t address, uint32_t width) {
                        return memory->read(address, width);
                      },
                      [](Memory *memory, uint32_t address, uint32_t width,
                         uint32_t value) {
                        return memory->write(address, width, value);
                      },
                      baseAddress,
                      4 * static_cast<uint32_t>(instructionCount)};
  if (CompiledRegion region = compiler->compile(target, index)) {
    if (compiledRegions.empty())
      compiledRegions.assign(code.size(), nullptr);
    compiledRegions[index] = region;
    instruction.entry = *compiledEntry;
    hasCompiledEntries = true;
    ++compiledRegionCount;
  }
}

void Machine::measureBlocks(size_t index) {
  // The blocks before one that ends below `index` do not reach it.
  for (size_t at = index + 1; at-- > 0;)
    if (Semantics::measure(*this, at) && at < index)
      return;
}

void Machine::setRegister(unsigned index, uint32_t value) {
  if (index != 0 && index < kNumRegisters)
    registers[index] = value;
}

bool Machine::writeMemory(uint32_t address, ArrayRef<uint8_t> bytes) {
  bool written = memory.writeBytes(address, bytes);
  // Bytes past 4 GiB wrap around; no range is longer than the memory.
  uint32_t size = bytes.size() > UINT32_MAX
                      ? UINT32_MAX
                      : static_cast<uint32_t>(bytes.size());
  reloadInstructions(address, size);
  return written;
}

void Machine::setMemoryLimit(uint64_t bytes) {
  memory.setPageLimit(static_cast<size_t>(
      std::min<uint64_t>(bytes / Memory::kPageSize, SIZE_MAX)));
}

void Machine::setOutputStream(unsigned fileDescriptor, raw_ostream *stream) {
  if (fileDescriptor == 1 || fileDescriptor == 2)
    outputStreams[fileDescriptor] = stream;
}

void Machine::writeCall() {
  constexpr uint32_t kBadFileDescriptor = static_cast<uint32_t>(-9); // EBADF
  uint32_t fileDescriptor = registers[10], buffer = registers[11],
           size = registers[12];
  raw_ostream *stream = fileDescriptor < outputStreams.size()
                            ? outputStreams[fileDescriptor]
                            : nullptr;
  if (!stream) {
    registers[10] = kBadFileDescriptor;
    return;
  }
  std::array<uint8_t, Memory::kPageSize> chunk;
  for (uint32_t done = 0; done < size;) {
    uint32_t length = std::min<uint32_t>(chunk.size(), size - done);
    memory.readBytes(buffer + done, MutableArrayRef(chunk.data(), length));
    stream->write(reinterpret_cast<const char *>(chunk.data()), length);
    done += length;
  }
  registers[10] = size;
}

void Machine::reloadInstructions(uint32_t address, uint32_t size) {
  if (size == 0 || program.empty())
    return;
  // All in 32-bit arithmetic, where the range and the program wrap around
  // at 4 GiB as the addresses do.
  uint32_t programBytes = 4 * static_cast<uint32_t>(program.size());
  auto reload = [&](size_t index) {
    program.replaceWord(index, memory.read(program.getAddress(index), 4));
    uint16_t count = code[index].entriesBeforeCompiling;
    code[index] = Semantics::prepare(*this, index);
    code[index].entriesBeforeCompiling = count;
    measureBlocks(index);
    codeChanged = true;
    // Compiled code may have run the instruction as it was.
    if (hasCompiledEntries)
      resetEntries();
  };
  if (size <= programBytes) {
    // Byte by byte through the range, a word at a time inside the program.
    for (uint32_t done = 0; done < size;) {
      uint32_t offset = address + done - baseAddress;
      if (offset >= programBytes) {
        ++done;
        continue;
      }
      reload(offset / 4);
      done += std::min(4 - offset % 4, size - done);
    }
    return;
  }
  // Word by word through the program: a word [w, w + 4) overlaps the range
  // when it starts inside it or the range starts inside the word.
  for (size_t index = 0; index < program.size(); ++index) {
    uint32_t word = program.getAddress(index);
    if (word - address < size || address - word < 4)
      reload(index);
  }
}

// The run loops are threaded: every kind has a label, the semantic function
// is called (and inlined) there, and each label ends with its own dispatch to
// the next instruction's label, so that dispatch is a single indirect jump
// whose prediction follows the program.
//
// The step loop counts every step down.
#define MAVOTEST_EXEC_RETURN                                                   \
  {                                                                            \
    remainingSteps = remaining;                                                \
    return current;                                                            \
  }
#define MAVOTEST_EXEC_KIND(F, V)                                               \
  kind_##F##_##V : {                                                           \
    constexpr unsigned kind = F * kVariantsPerFamily + V;                      \
    if constexpr (!kHandlers[kind].defined) {                                  \
      llvm_unreachable("an instruction kind without semantics");               \
    } else if constexpr (kind == makeKind(Family::Halt)) {                     \
      kHandlers[kind].function(*this, current);                                \
      MAVOTEST_EXEC_RETURN                                                     \
    } else {                                                                   \
      if constexpr (Observed)                                                  \
        noteAccess(current);                                                   \
      const PreparedInstruction *next =                                        \
          kHandlers[kind].function(*this, current);                            \
      if constexpr (Observed)                                                  \
        observe(current, next);                                                \
      current = next;                                                          \
      if (--remaining == 0)                                                    \
        MAVOTEST_EXEC_RETURN                                                   \
      goto *labels[current->kind()];                                           \
    }                                                                          \
  }
// The block loop takes a block's steps off the count on entering it and
// then runs its instructions without counting. A block ends after its last
// instruction (`Ends`, or a kind that always ends its block) with the entry
// into the next; a store that stopped the run or changed the program gives
// back the steps of its block that did not run and enters the next
// instruction as a block of its own, whose length reflects the change.
#define MAVOTEST_EXEC_ENTER_BLOCK                                              \
  if (LLVM_UNLIKELY(remaining < current->runLength))                           \
    MAVOTEST_EXEC_RETURN                                                       \
  remaining -= current->runLength;                                             \
  if (LLVM_UNLIKELY(current->entriesBeforeCompiling != 0) &&                   \
      --code[current - codeBegin].entriesBeforeCompiling == 0)                 \
    goto hot_entry;                                                            \
  goto *(current->entry);
#define MAVOTEST_EXEC_BLOCK_KIND(F, V, Ends)                                   \
  block_##Ends##_##F##_##V : {                                                 \
    constexpr unsigned kind = F * kVariantsPerFamily + V;                      \
    if constexpr (!kHandlers[kind].defined) {                                  \
      llvm_unreachable("an instruction kind without semantics");               \
    } else if constexpr (kind == makeKind(Family::Halt)) {                     \
      MAVOTEST_EXEC_RETURN                                                     \
    } else if constexpr (Semantics::isConditionalBranch(kind)) {               \
      if (Semantics::takesBranch<kind>(*this, current)) {                      \
        current = Semantics::branchTarget<kind>(*this, current);               \
        MAVOTEST_EXEC_ENTER_BLOCK                                              \
      }                                                                        \
      ++current;                                                               \
      MAVOTEST_EXEC_ENTER_BLOCK                                                \
    } else if constexpr (Ends || Semantics::endsBlock(kind)) {                 \
      current = kHandlers[kind].function(*this, current);                      \
      MAVOTEST_EXEC_ENTER_BLOCK                                                \
    } else if constexpr (kind / kVariantsPerFamily ==                          \
                         unsigned(Family::Store)) {                            \
      unsigned notRun = current->runLength - 1u;                               \
      const PreparedInstruction *next =                                        \
          kHandlers[kind].function(*this, current);                            \
      if (LLVM_UNLIKELY(codeChanged || next != current + 1)) {                 \
        codeChanged = false;                                                   \
        remaining += notRun;                                                   \
        current = next;                                                        \
        MAVOTEST_EXEC_ENTER_BLOCK                                              \
      }                                                                        \
      current = next;                                                          \
      goto *(current->handler);                                                \
    } else {                                                                   \
      current = kHandlers[kind].function(*this, current);                      \
      goto *(current->handler);                                                \
    }                                                                          \
  }
// clang-format off
#define MAVOTEST_EXEC_FAMILY(F)                                                \
  MAVOTEST_EXEC_KIND(F, 0)  MAVOTEST_EXEC_KIND(F, 1)  MAVOTEST_EXEC_KIND(F, 2)  \
  MAVOTEST_EXEC_KIND(F, 3)  MAVOTEST_EXEC_KIND(F, 4)  MAVOTEST_EXEC_KIND(F, 5)  \
  MAVOTEST_EXEC_KIND(F, 6)  MAVOTEST_EXEC_KIND(F, 7)  MAVOTEST_EXEC_KIND(F, 8)  \
  MAVOTEST_EXEC_KIND(F, 9)  MAVOTEST_EXEC_KIND(F, 10) MAVOTEST_EXEC_KIND(F, 11) \
  MAVOTEST_EXEC_KIND(F, 12) MAVOTEST_EXEC_KIND(F, 13) MAVOTEST_EXEC_KIND(F, 14) \
  MAVOTEST_EXEC_KIND(F, 15)
#define MAVOTEST_EXEC_BLOCK_FAMILY(F, E)                                       \
  MAVOTEST_EXEC_BLOCK_KIND(F, 0, E)  MAVOTEST_EXEC_BLOCK_KIND(F, 1, E)         \
  MAVOTEST_EXEC_BLOCK_KIND(F, 2, E)  MAVOTEST_EXEC_BLOCK_KIND(F, 3, E)         \
  MAVOTEST_EXEC_BLOCK_KIND(F, 4, E)  MAVOTEST_EXEC_BLOCK_KIND(F, 5, E)         \
  MAVOTEST_EXEC_BLOCK_KIND(F, 6, E)  MAVOTEST_EXEC_BLOCK_KIND(F, 7, E)         \
  MAVOTEST_EXEC_BLOCK_KIND(F, 8, E)  MAVOTEST_EXEC_BLOCK_KIND(F, 9, E)         \
  MAVOTEST_EXEC_BLOCK_KIND(F, 10, E) MAVOTEST_EXEC_BLOCK_KIND(F, 11, E)        \
  MAVOTEST_EXEC_BLOCK_KIND(F, 12, E) MAVOTEST_EXEC_BLOCK_KIND(F, 13, E)        \
  MAVOTEST_EXEC_BLOCK_KIND(F, 14, E) MAVOTEST_EXEC_BLOCK_KIND(F, 15, E)
#define MAVOTEST_EXEC_INSIDE_BLOCK_FAMILY(F) MAVOTEST_EXEC_BLOCK_FAMILY(F, 0)
#define MAVOTEST_EXEC_BLOCK_END_FAMILY(F) MAVOTEST_EXEC_BLOCK_FAMILY(F, 1)
// clang-format on
#define MAVOTEST_EXEC_LABELS_OF(P, F)                                          \
  &&P##F##_0, &&P##F##_1, &&P##F##_2, &&P##F##_3, &&P##F##_4, &&P##F##_5,      \
      &&P##F##_6, &&P##F##_7, &&P##F##_8, &&P##F##_9, &&P##F##_10,             \
      &&P##F##_11, &&P##F##_12, &&P##F##_13, &&P##F##_14, &&P##F##_15,
#define MAVOTEST_EXEC_LABELS(F) MAVOTEST_EXEC_LABELS_OF(kind_, F)
#define MAVOTEST_EXEC_INSIDE_BLOCK_LABELS(F)                                   \
  MAVOTEST_EXEC_LABELS_OF(block_0_, F)
#define MAVOTEST_EXEC_BLOCK_END_LABELS(F) MAVOTEST_EXEC_LABELS_OF(block_1_, F)
// Every family a kind byte can name, whether the records use it or not, so
// that a new family needs no label of its own.
// clang-format off
#define MAVOTEST_EXEC_EVERY_FAMILY(M)                                          \
  M(0)  M(1)  M(2)  M(3)  M(4)  M(5)  M(6)  M(7)                               \
  M(8)  M(9)  M(10) M(11) M(12) M(13) M(14) M(15)
// clang-format on

template <bool Observed>
const PreparedInstruction *
Machine::runSteps(const PreparedInstruction *current, uint64_t &remainingSteps,
                  llvm::function_ref<void(const StepEvent &)> observer) {
  static_assert(kNumKinds == 16 * 16, "a label per kind byte");
  static const void *const labels[kNumKinds] = {
      MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_LABELS)};

  // The memory a load or store is about to access, taken before it runs,
  // since a load may overwrite its base register.
  uint32_t accessAddress = 0, storedValue = 0;
  unsigned accessWidth = 0;
  bool accessIsStore = false;
  [[maybe_unused]] auto noteAccess = [&](const PreparedInstruction *current) {
    unsigned family = current->kind() / kVariantsPerFamily;
    unsigned funct3 = (current->kind() % kVariantsPerFamily) >> 1;
    accessWidth = 0;
    if (family == unsigned(Family::Load))
      accessWidth = 1u << (funct3 & 3);
    else if (family == unsigned(Family::Store))
      accessWidth = 1u << funct3;
    accessIsStore = family == unsigned(Family::Store);
    accessAddress = registers[current->rs1] + current->immediate;
    storedValue = registers[current->rs2];
  };

  // Reports a step that completed.
  [[maybe_unused]] auto observe = [&](const PreparedInstruction *current,
                                      const PreparedInstruction *next) {
    if (stopped && faulted)
      return;
    StepEvent event{getAddress(current),
                    static_cast<size_t>(current - codeBegin), std::nullopt, 0,
                    getAddress(next)};
    if (stopped)
      event.nextPc =
          stopPc == event.pc ? std::nullopt : std::optional<uint32_t>(stopPc);
    if (current->rd < kNumRegisters) {
      event.writtenRegister = current->rd;
      event.value = registers[current->rd];
    } else if (current->kind() == makeKind(Family::System) && !stopped) {
      // The write call, which returns its result in a0.
      event.writtenRegister = kExitStatusRegister;
      event.value = registers[kExitStatusRegister];
    }
    if (accessWidth) {
      event.memoryAddress = accessAddress;
      event.memoryWidth = accessWidth;
      event.memoryWritten = accessIsStore;
      if (accessIsStore)
        event.memoryValue = accessWidth == 4
                                ? storedValue
                                : storedValue & ((1u << (8 * accessWidth)) - 1);
    }
    observer(event);
  };

  uint64_t remaining = remainingSteps;
  if (remaining == 0)
    return current;
  goto *labels[current->kind()];

  MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_FAMILY)
}

const PreparedInstruction *
Machine::runBlocks(const PreparedInstruction *current,
                   uint64_t &remainingSteps) {
  static const void *const blockLabels[2 * kNumKinds] = {
      MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_INSIDE_BLOCK_LABELS)
          MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_BLOCK_END_LABELS)};
  static_assert(PreparedInstruction::kEndsBlock == kNumKinds,
                "the labels of block ends follow those inside blocks");
  static const void *const compiledEntryLabel = &&compiled_entry;
  // Called without an instruction, it only tells the machine its labels.
  if (!current) {
    blockHandlers = blockLabels;
    compiledEntry = &compiledEntryLabel;
    return nullptr;
  }

  uint64_t remaining = remainingSteps;
  MAVOTEST_EXEC_ENTER_BLOCK

  // The entry that makes a block hot: compiled, and run.
hot_entry:
  compileBlock(code[current - codeBegin]);
  goto *(current->entry);

  // An entry into compiled code, which takes the block's steps itself.
compiled_entry: {
  remaining += current->runLength;
  uint64_t exit = compiledRegions[current - codeBegin](&remaining);
  current = codeBegin + (exit >> 1);
  if (!(exit & 1)) {
    MAVOTEST_EXEC_ENTER_BLOCK
  }
  // The instruction is the interpreter's: its block's steps are back in the
  // count, and it runs here whatever its entry.
  remaining -= current->runLength;
  goto *(current->handler);
}

  MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_INSIDE_BLOCK_FAMILY)
  MAVOTEST_EXEC_EVERY_FAMILY(MAVOTEST_EXEC_BLOCK_END_FAMILY)
}

#undef MAVOTEST_EXEC_EVERY_FAMILY
#undef MAVOTEST_EXEC_BLOCK_END_LABELS
#undef MAVOTEST_EXEC_INSIDE_BLOCK_LABELS
#undef MAVOTEST_EXEC_LABELS
#undef MAVOTEST_EXEC_LABELS_OF
#undef MAVOTEST_EXEC_BLOCK_END_FAMILY
#undef MAVOTEST_EXEC_INSIDE_BLOCK_FAMILY
#undef MAVOTEST_EXEC_BLOCK_FAMILY
#undef MAVOTEST_EXEC_FAMILY
#undef MAVOTEST_EXEC_BLOCK_KIND
#undef MAVOTEST_EXEC_ENTER_BLOCK
#undef MAVOTEST_EXEC_KIND
#undef MAVOTEST_EXEC_RETURN

RunResult Machine::run(uint64_t maxSteps,
                       llvm::function_ref<void(const StepEvent &)> observer) {
  stopped = false;
  faulted = false;
  codeChanged = false;
  const PreparedInstruction *const end = codeBegin + instructionCount;
  const PreparedInstruction *current = end;
  if (std::optional<size_t> index = program.lookup(pc))
    current = codeBegin + *index;
  else
    Semantics::stop(*this, StopReason::FetchOutsideProgram, pc);

  // Counted down, so that the test of the limit is the decrement's own flag.
  // A run with an observer steps through every instruction; one without
  // runs whole blocks and steps through the last steps that do not make a
  // whole block.
  uint64_t remainingSteps = maxSteps;
  if (observer) {
    current = runSteps<true>(current, remainingSteps, observer);
  } else if (remainingSteps != 0) {
    current = runBlocks(current, remainingSteps);
    if (current != end)
      current = runSteps<false>(current, remainingSteps, observer);
  }

  RunResult result{StopReason::StepLimit, maxSteps - remainingSteps,
                   getAddress(current)};
  if (stopped) {
    result.reason = stopReason;
    result.pc = stopPc;
    result.target = stopTarget;
    if (faulted)
      --result.steps;
    if (stopReason == StopReason::Exit)
      result.exitStatus = registers[kExitStatusRegister];
  } else if (current == end) {
    // Fell off the end on the last step allowed.
    result.reason = StopReason::FetchOutsideProgram;
  }
  pc = result.pc;
  totalSteps += result.steps;
  return result;
}
