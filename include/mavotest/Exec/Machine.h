//===- Machine.h - an executable RV32I model --------------------*- C++ -*-===//
//
// Runs RV32I programs in-process: a hart with 32 integer registers (x0 reads
// zero whatever is written to it), a pc and a sparse little-endian byte
// memory whose unwritten bytes read zero.
//
// A program is built once from its instructions, each given as its
// registered operation and one constant attribute per operand (what the
// layout of a program or the decoder yields). Building reads the
// instruction's encoding facts (format, opcode, funct3, funct7, funct12)
// through `MachineInstructionOpInterface` and keeps a compact record per
// instruction; running never looks at an attribute again.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_EXEC_MACHINE_H
#define MAVOTEST_EXEC_MACHINE_H

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/OperationSupport.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/ADT/StringRef.h"
#include "llvm/Support/Compiler.h"
#include "llvm/Support/Endian.h"
#include "llvm/Support/raw_ostream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vorlu::mavotest::program {
class ProgramLayout;
struct TargetDescription;
} // namespace vorlu::mavotest::program

namespace vorlu::mavotest::exec {
namespace detail {
class RegionCompiler;
} // namespace detail

/// The target the model runs, RV32I: its XLEN is the width of the model's
/// registers and addresses, which it holds as `Word`s (a machine refuses to
/// be built for another), and of the values its reports and traces show.
const program::TargetDescription &getModelTarget();
using Word = uint32_t;
/// The hexadecimal digits of an XLEN-bit value.
unsigned getWordHexDigits();

/// The number of integer registers; x0 is hard-wired to zero.
inline constexpr unsigned kNumRegisters = 32;

/// The register that `ecall` reads the call number from (a7), and the calls
/// of RISC-V Linux the model serves: `write` (a0 = file descriptor, a1 =
/// buffer, a2 = size; a0 becomes the size written, or -EBADF for a
/// descriptor other than 1 and 2), `exit` and `exit_group` (status in a0).
inline constexpr unsigned kCallNumberRegister = 17;
inline constexpr uint32_t kWriteCall = 64;
inline constexpr uint32_t kExitCall = 93;
inline constexpr uint32_t kExitGroupCall = 94;
inline constexpr unsigned kExitStatusRegister = 10;
/// The stack pointer (sp), which a loaded program finds at the top of its
/// stack area: 8 MiB below 0x40800000, where qemu-riscv32 puts its stack too.
inline constexpr unsigned kStackPointerRegister = 2;
inline constexpr uint32_t kStackTop = 0x40800000;
inline constexpr uint32_t kStackSize = 8u << 20;

//===----------------------------------------------------------------------===//
// Program
//===----------------------------------------------------------------------===//

/// One instruction as the run loop executes it: which semantic function, the
/// register numbers and the immediate already extended and shifted as the
/// instruction uses it. Eight bytes, so that a program is a dense array.
struct ExecutableInstruction {
  /// The semantic function; see `Machine.cpp`.
  uint8_t kind;
  /// Destination register; writes to x0 go to a sink that is never read.
  uint8_t rd;
  uint8_t rs1;
  uint8_t rs2;
  uint32_t immediate;
};
static_assert(sizeof(ExecutableInstruction) == 8);

/// A program laid out from `baseAddress` on, 4 bytes per instruction.
class Program {
public:
  explicit Program(uint32_t baseAddress = 0) : baseAddress(baseAddress) {}

  /// The program of a layout, instruction by instruction; an instruction the
  /// model cannot run is reported at the operation it comes from.
  static mlir::FailureOr<Program>
  fromLayout(const program::ProgramLayout &layout);

  /// Appends the instruction `name` with one constant attribute per operand
  /// (register attributes, `#mavo.imm` of the operand's width). Fails, with
  /// an error through `emitError`, for an operation that is no machine
  /// instruction of this target or for operands that do not fit it (labels
  /// must have been resolved).
  mlir::LogicalResult
  append(mlir::RegisteredOperationName name,
         llvm::ArrayRef<mlir::Attribute> operands,
         llvm::function_ref<mlir::InFlightDiagnostic()> emitError);

  /// Appends the instruction that `word` encodes, through the decoder. A
  /// word that is no instruction of this target is kept too: a run that
  /// reaches it stops there (an illegal instruction).
  void appendWord(mlir::MLIRContext *context, uint32_t word);

  uint32_t getBaseAddress() const { return baseAddress; }
  /// The address just past the last instruction.
  uint32_t getEndAddress() const {
    return baseAddress + 4 * static_cast<uint32_t>(size());
  }
  size_t size() const { return instructions.size(); }
  bool empty() const { return instructions.empty(); }

  /// The address of instruction `index`.
  uint32_t getAddress(size_t index) const {
    return baseAddress + 4 * static_cast<uint32_t>(index);
  }
  /// The index of the instruction at `address`, if one is there.
  std::optional<size_t> lookup(uint32_t address) const;

  /// The machine word of instruction `index`.
  uint32_t getWord(size_t index) const { return words[index]; }
  /// The operation of instruction `index`; nothing for a word that is no
  /// instruction.
  std::optional<mlir::RegisteredOperationName>
  getOperationName(size_t index) const;
  /// The operand attributes of instruction `index`.
  llvm::ArrayRef<mlir::Attribute> getOperands(size_t index) const {
    return sources[index].operands;
  }
  /// The instruction's own assembly text, or "<illegal>" for a word that is
  /// no instruction.
  std::string getAssembly(size_t index) const;

  llvm::ArrayRef<ExecutableInstruction> getInstructions() const {
    return instructions;
  }

  /// Replaces instruction `index` by the one that `word` encodes, after a
  /// store into the program.
  void replaceWord(size_t index, uint32_t word);

private:
  /// What an instruction was built from, kept for traces.
  struct Source {
    std::optional<mlir::RegisteredOperationName> name;
    llvm::SmallVector<mlir::Attribute, 3> operands;
  };

  uint32_t baseAddress;
  /// The context of the instructions, for decoding words stored into the
  /// program.
  mlir::MLIRContext *context = nullptr;
  std::vector<ExecutableInstruction> instructions;
  std::vector<uint32_t> words;
  std::vector<Source> sources;
};

/// An instruction as a machine runs it: its program's record, where it is,
/// and the straight-line run (block) it belongs to. A block ends at an
/// instruction that transfers control or ends the run, at the end of the
/// program, or after `kMaxBlockLength` instructions; the run loop accounts
/// for the steps of a block once, on entering it.
struct PreparedInstruction {
  /// Where the block loop runs `blockKind` (direct threading).
  const void *handler;
  /// Where the block loop goes on entering a block here: `handler`, or the
  /// loop's own label that calls the host code compiled for a hot block.
  const void *entry;
  uint32_t immediate;
  /// The address of the instruction.
  uint32_t address;
  /// The instruction's kind, plus `kEndsBlock` for the last one of a block.
  uint16_t blockKind;
  uint8_t rd;
  uint8_t rs1;
  uint8_t rs2;
  /// The steps from this instruction to the end of its block, itself
  /// included: 1 to `kMaxBlockLength`, 0 for the entry past the program.
  uint8_t runLength;
  /// The entries into a block here before it is compiled, counted down on
  /// each entry; 0 when it is not counted (compiled, or never to be).
  uint16_t entriesBeforeCompiling;

  static constexpr unsigned kEndsBlock = 1u << 8;
  static constexpr unsigned kMaxBlockLength = 64;

  uint8_t kind() const { return static_cast<uint8_t>(blockKind); }
};
static_assert(sizeof(PreparedInstruction) == 32);

//===----------------------------------------------------------------------===//
// Memory
//===----------------------------------------------------------------------===//

/// A sparse 4 GiB little-endian byte memory. Pages of 4 KiB come into being
/// on their first write; reading a byte never written gives zero. Reads too
/// note the page they reach (see `read`), so a memory is not to be read from
/// several threads at once.
class Memory {
public:
  Memory();
  ~Memory();
  Memory(Memory &&) noexcept;
  Memory &operator=(Memory &&) noexcept;

  /// The size of a page, the unit in which memory comes into being.
  static constexpr uint32_t kPageSize = 1u << 12;

  uint8_t readByte(uint32_t address) const;
  /// Writes fail (return false) when they need a page beyond the limit;
  /// a failing write of several bytes may have written those before the
  /// missing page.
  bool writeByte(uint32_t address, uint8_t value);

  /// `width` (1, 2 or 4) bytes from `address` on, little-endian, zero-extended;
  /// the address need not be aligned and wraps around at 4 GiB. Inside the
  /// page accessed last, an access is a load or store of its own.
  uint32_t read(uint32_t address, unsigned width) const {
    uint32_t offset = address & (kPageSize - 1);
    if (LLVM_LIKELY(address >> kPageBits == lastPageNumber &&
                    offset + width <= kPageSize))
      return readLittleEndian(lastPage + offset, width);
    return readUncached(address, width);
  }
  bool write(uint32_t address, unsigned width, uint32_t value) {
    uint32_t offset = address & (kPageSize - 1);
    if (LLVM_LIKELY(address >> kPageBits == lastPageNumber &&
                    offset + width <= kPageSize)) {
      writeLittleEndian(lastPage + offset, width, value);
      return true;
    }
    return writeUncached(address, width, value);
  }

  /// Where the page accessed last and its number are kept, for host code
  /// that makes the accesses of `read` and `write` inside that page itself
  /// (and calls them outside it).
  uint8_t *const *getLastPageSlot() const { return &lastPage; }
  const uint32_t *getLastPageNumberSlot() const { return &lastPageNumber; }

  bool writeBytes(uint32_t address, llvm::ArrayRef<uint8_t> bytes);
  /// Copies `size` bytes from `address` on (wrapping at 4 GiB) into `out`.
  void readBytes(uint32_t address, llvm::MutableArrayRef<uint8_t> out) const;

  /// The number of pages written so far.
  size_t getPageCount() const { return pageCount; }
  /// The most pages that may come into being; unlimited by default.
  void setPageLimit(size_t pages) { pageLimit = pages; }
  size_t getPageLimit() const { return pageLimit; }

private:
  static constexpr unsigned kPageBits = 12;
  static constexpr unsigned kTableBits = 10;
  static_assert(kPageSize == 1u << kPageBits);
  using Page = std::array<uint8_t, kPageSize>;
  using Table = std::array<std::unique_ptr<Page>, 1u << kTableBits>;

  const uint8_t *findPage(uint32_t address) const;
  uint8_t *getOrCreatePage(uint32_t address);
  /// `read` and `write` outside the page accessed last, or across pages;
  /// they make a page they reach inside the page accessed last.
  uint32_t readUncached(uint32_t address, unsigned width) const;
  bool writeUncached(uint32_t address, unsigned width, uint32_t value);

  static uint32_t readLittleEndian(const uint8_t *bytes, unsigned width) {
    if (width == 1)
      return bytes[0];
    if (width == 2)
      return llvm::support::endian::read16le(bytes);
    return llvm::support::endian::read32le(bytes);
  }
  static void writeLittleEndian(uint8_t *bytes, unsigned width,
                                uint32_t value) {
    if (width == 1)
      bytes[0] = static_cast<uint8_t>(value);
    else if (width == 2)
      llvm::support::endian::write16le(bytes, static_cast<uint16_t>(value));
    else
      llvm::support::endian::write32le(bytes, value);
  }

  /// Two levels: the top 10 address bits pick a table, the next 10 a page.
  std::unique_ptr<std::array<std::unique_ptr<Table>, 1u << kTableBits>> tables;
  size_t pageCount = 0;
  size_t pageLimit = SIZE_MAX;
  /// The page accessed last and its number (address >> kPageBits); no page
  /// has the number before the first access.
  mutable uint8_t *lastPage = nullptr;
  mutable uint32_t lastPageNumber = UINT32_MAX;
};

//===----------------------------------------------------------------------===//
// Machine
//===----------------------------------------------------------------------===//

/// Why a run ended.
enum class StopReason {
  /// `ecall` with a7 = 93 (exit) or 94 (exit_group): the program exited
  /// with the status in a0.
  Exit,
  /// `ebreak`.
  Breakpoint,
  /// `ecall` with a call number other than exit.
  UnsupportedCall,
  /// A taken branch or jump to an address that is not a multiple of 4.
  MisalignedJump,
  /// The pc is outside the program.
  FetchOutsideProgram,
  /// A word in the program that is no instruction of this target.
  IllegalInstruction,
  /// The step limit was reached.
  StepLimit,
  /// A store needed memory beyond the memory limit.
  MemoryLimit,
};

/// A short lower-case description ("exit", "breakpoint", ...).
llvm::StringRef stringifyStopReason(StopReason reason);

/// How a run ended.
struct RunResult {
  StopReason reason;
  /// Instructions that completed in this run. An instruction that stops the
  /// run with a fault (misaligned jump, fetch outside the program, illegal
  /// instruction) does not count; `ecall` and `ebreak` do.
  uint64_t steps;
  /// The pc at the end: the address of the instruction that stopped the run
  /// (`ecall`, `ebreak`, the faulting jump), the address that could not be
  /// fetched, or the next instruction after the step limit.
  uint32_t pc;
  /// The target of a misaligned jump.
  uint32_t target = 0;
  /// The exit status (a0) after an exit.
  uint32_t exitStatus = 0;
};

/// What one step did, reported to the observer of a run.
struct StepEvent {
  /// The address and program index of the instruction.
  uint32_t pc;
  size_t index;
  /// The register written (never x0) and its new value.
  std::optional<unsigned> writtenRegister;
  uint32_t value;
  /// Where execution continues (which may be outside the program), or
  /// nothing when the run ends at this instruction (ecall, ebreak).
  std::optional<uint32_t> nextPc;
  /// The memory a load read or a store wrote: its address and width (0 for
  /// an instruction that touches no memory), and for a store the value.
  uint32_t memoryAddress = 0;
  unsigned memoryWidth = 0;
  bool memoryWritten = false;
  uint32_t memoryValue = 0;
};

/// A hart running one program. The program is copied, so that stores into it
/// change what runs without changing the caller's program.
class Machine {
public:
  explicit Machine(const Program &program);
  ~Machine();
  Machine(const Machine &) = delete;
  Machine &operator=(const Machine &) = delete;

  /// Registers; writes to x0 are ignored.
  uint32_t getRegister(unsigned index) const { return registers[index]; }
  void setRegister(unsigned index, uint32_t value);
  uint32_t getPc() const { return pc; }
  void setPc(uint32_t address) { pc = address; }

  /// The memory, which holds the program's words at their addresses.
  const Memory &getMemory() const { return memory; }
  /// Writes bytes into memory; bytes inside the program change the
  /// instructions there. Fails when the bytes need memory beyond the limit.
  bool writeMemory(uint32_t address, llvm::ArrayRef<uint8_t> bytes);
  /// Limits the memory that stores may bring into being, in bytes (whole
  /// pages of `Memory::kPageSize`); a store beyond it ends the run
  /// (`StopReason::MemoryLimit`). Unlimited by default.
  void setMemoryLimit(uint64_t bytes);

  /// Where the `write` call sends what the program writes to file
  /// descriptor 1 (standard output) and 2 (standard error); a descriptor
  /// without a stream is closed, and writing to it fails with -EBADF.
  void setOutputStream(unsigned fileDescriptor, llvm::raw_ostream *stream);

  /// Runs from the current pc for at most `maxSteps` instructions. An
  /// observer, when given, is called after every step that completes.
  RunResult run(uint64_t maxSteps,
                llvm::function_ref<void(const StepEvent &)> observer = {});

  /// How many times a block is entered, interpreted, before the machine
  /// compiles the code around it to host code (LLVM's ORC JIT) and runs
  /// that from then on; 0 compiles a block on its first entry. Nothing
  /// compiles nothing; thresholds above `kMaxCompileThreshold` count as it.
  /// Compiled code gives the same states, outputs and
  /// step counts as the interpreter: it hands each instruction it does not
  /// run itself to the interpreter with the machine's state as it is
  /// there. Runs with an observer are always interpreted. Setting it
  /// drops what was compiled before.
  void setCompileThreshold(std::optional<uint32_t> entries);
  std::optional<uint32_t> getCompileThreshold() const {
    return compileThreshold;
  }
  /// The default: a block entered this often has run for much longer than
  /// compiling it takes.
  static constexpr uint32_t kDefaultCompileThreshold = 20000;
  static constexpr uint32_t kMaxCompileThreshold = UINT16_MAX - 1;
  /// Whether host code can be compiled in this process (LLVM's native
  /// target is there and a JIT could be made); without, every run is
  /// interpreted whatever the threshold.
  static bool canCompile();
  /// The code regions compiled so far for this machine.
  size_t getCompiledRegionCount() const { return compiledRegionCount; }

  /// Steps completed over all runs of this machine.
  uint64_t getSteps() const { return totalSteps; }

  const Program &getProgram() const { return program; }

private:
  /// Runs from `current` step by step, counting down `remainingSteps` to 0
  /// at most; returns where the run ended or stopped.
  template <bool Observed>
  const PreparedInstruction *
  runSteps(const PreparedInstruction *current, uint64_t &remainingSteps,
           llvm::function_ref<void(const StepEvent &)> observer);
  /// Runs from `current` block by block while whole blocks fit in
  /// `remainingSteps`; returns the entry past the program after a stop, or
  /// the first instruction of a block that does not fit. Without an
  /// instruction, it only sets `blockHandlers`.
  const PreparedInstruction *runBlocks(const PreparedInstruction *current,
                                       uint64_t &remainingSteps);
  /// Rebuilds the instructions at the words that overlap the bytes
  /// [address, address + size), the range wrapping around at 4 GiB.
  void reloadInstructions(uint32_t address, uint32_t size);
  /// Sets which instructions end their blocks and the run lengths of
  /// instruction `index` and of the ones before it in its block.
  void measureBlocks(size_t index);
  /// Called on the entry into the block at `instruction` that ends its
  /// count: compiles it and sets where its entries go from then on.
  void compileBlock(PreparedInstruction &instruction);
  /// Drops the compiled code's entries and starts the count of every block
  /// over, under the compile threshold.
  void resetEntries();
  /// Carries out the `write` call on the registers' arguments.
  void writeCall();
  uint32_t getAddress(const PreparedInstruction *instruction) const {
    return instruction->address;
  }

  friend struct Semantics;

  /// x0..x31, then the sink that writes to x0 go to.
  std::array<uint32_t, kNumRegisters + 1> registers{};
  uint32_t pc;
  Memory memory;
  /// The streams of file descriptors 1 and 2 (index 0 unused).
  std::array<llvm::raw_ostream *, 3> outputStreams{};
  Program program;
  /// The program's instructions and, past them, the halt entry.
  std::vector<PreparedInstruction> code;
  /// The same, as the semantic functions read them.
  const PreparedInstruction *codeBegin;
  size_t instructionCount;
  uint32_t baseAddress;
  uint64_t totalSteps = 0;
  /// Set when a store changed the program's instructions, which may have
  /// changed the blocks of the run.
  bool codeChanged = false;
  /// The block loop's labels by `blockKind`, and its label that runs
  /// compiled code.
  const void *const *blockHandlers = nullptr;
  const void *const *compiledEntry = nullptr;

  /// Compiling to host code: the threshold, the compiled code entered at
  /// each instruction (as an address; see `detail::CompiledRegion`) and
  /// the compiler, made when the first block becomes hot.
  std::optional<uint32_t> compileThreshold = kDefaultCompileThreshold;
  std::vector<uint64_t (*)(uint64_t *)> compiledRegions;
  std::unique_ptr<detail::RegionCompiler> compiler;
  size_t compiledRegionCount = 0;
  /// Whether an entry runs compiled code, which a change of the program
  /// drops.
  bool hasCompiledEntries = false;

  /// Set by an instruction that ends the run: why, where, and whether it
  /// faulted (did not complete).
  bool stopped = false;
  bool faulted = false;
  StopReason stopReason = StopReason::StepLimit;
  uint32_t stopPc = 0;
  uint32_t stopTarget = 0;
};

} // namespace vorlu::mavotest::exec

#endif // MAVOTEST_EXEC_MACHINE_H
