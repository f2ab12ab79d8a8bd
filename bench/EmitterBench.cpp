//===- EmitterBench.cpp - static emitters next to their formatting floor --===//
//
// For one instruction of each binary format, the static emitters of its
// operation class, binary and assembly, each beside a floor: the least any
// emitter of the same text can do. The binary floor packs the same field
// values into a uint32_t with plain shifts and writes it as upper-case hex
// without leading zeros; the assembly floor copies a precomputed line of the
// same text. Emitter and floor write into the same kind of stream, a buffered
// stream that discards what it is given, as the program emitter's buffered
// output does until it is flushed.
//
// Every case first checks that the floor writes exactly the emitter's text,
// so that both sides do the same work.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/SmallString.h"
#include "llvm/Support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ImmediateAttr;

namespace {

MLIRContext &getContext() {
  static MLIRContext *context = [] {
    auto *ctx = new MLIRContext();
    ctx->loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
    return ctx;
  }();
  return *context;
}

/// The operand values of the instruction as plain numbers, for the floor.
struct Fields {
  uint32_t rd = 0, rs1 = 0, rs2 = 0, imm = 0;
};

using EmitFn = void (*)(llvm::raw_ostream &, ArrayRef<Attribute>);
using PackFn = uint32_t (*)(Fields);

/// One instruction of one format: its emitters, its operand attributes, and
/// the same operands as numbers with the floor's packing of its word.
struct FormatCase {
  EmitFn binary;
  EmitFn assembly;
  std::vector<Attribute> attrs;
  Fields fields;
  PackFn pack;
};

enum class Format { R, I, IShift, Load, S, B, U, J, Fixed };

Attribute reg(unsigned index) {
  return IntegerRegisterType::getRegisterAttrForClassIndex(&getContext(),
                                                           index);
}

Attribute imm(unsigned width, int64_t value) {
  return ImmediateAttr::get(&getContext(),
                            llvm::APInt(width, value, /*isSigned=*/true));
}

// Registers a0, a1, a2 (10, 11, 12) throughout; immediates near the ends of
// their ranges, so that every slice of the word holds set bits.
constexpr uint32_t kA0 = 10, kA1 = 11, kA2 = 12;

FormatCase makeCase(Format format) {
  switch (format) {
  case Format::R: // add a0, a1, a2
    return {ADD::printInstructionBinary,
            ADD::printInstructionAssembly,
            {reg(kA0), reg(kA1), reg(kA2)},
            {kA0, kA1, kA2, 0},
            [](Fields f) {
              return (0b0000000u << 25) | (f.rs2 << 20) | (f.rs1 << 15) |
                     (0b000u << 12) | (f.rd << 7) | 0b0110011u;
            }};
  case Format::I: // addi a0, a1, -4
    return {ADDI::printInstructionBinary,
            ADDI::printInstructionAssembly,
            {reg(kA0), reg(kA1), imm(12, -4)},
            {kA0, kA1, 0, uint32_t(-4)},
            [](Fields f) {
              return ((f.imm & 0xFFFu) << 20) | (f.rs1 << 15) | (0b000u << 12) |
                     (f.rd << 7) | 0b0010011u;
            }};
  case Format::IShift: // slli a0, a1, 31
    return {SLLI::printInstructionBinary,
            SLLI::printInstructionAssembly,
            {reg(kA0), reg(kA1), imm(5, 31)},
            {kA0, kA1, 0, 31},
            [](Fields f) {
              return (0b0000000u << 25) | ((f.imm & 0x1Fu) << 20) |
                     (f.rs1 << 15) | (0b001u << 12) | (f.rd << 7) | 0b0010011u;
            }};
  case Format::Load: // lw a0, -2048(a1)
    return {LWOp::printInstructionBinary,
            LWOp::printInstructionAssembly,
            {reg(kA0), reg(kA1), imm(12, -2048)},
            {kA0, kA1, 0, uint32_t(-2048)},
            [](Fields f) {
              return ((f.imm & 0xFFFu) << 20) | (f.rs1 << 15) | (0b010u << 12) |
                     (f.rd << 7) | 0b0000011u;
            }};
  case Format::S: // sw a0, 2047(a1): a0 is the stored value (rs2)
    return {SW::printInstructionBinary,
            SW::printInstructionAssembly,
            {reg(kA0), reg(kA1), imm(12, 2047)},
            {0, kA1, kA0, 2047},
            [](Fields f) {
              return (((f.imm >> 5) & 0x7Fu) << 25) | (f.rs2 << 20) |
                     (f.rs1 << 15) | (0b010u << 12) | ((f.imm & 0x1Fu) << 7) |
                     0b0100011u;
            }};
  case Format::B: // beq a0, a1, -4096
    return {BEQ::printInstructionBinary,
            BEQ::printInstructionAssembly,
            {reg(kA0), reg(kA1), imm(13, -4096)},
            {0, kA0, kA1, uint32_t(-4096)},
            [](Fields f) {
              return (((f.imm >> 12) & 1u) << 31) |
                     (((f.imm >> 5) & 0x3Fu) << 25) | (f.rs2 << 20) |
                     (f.rs1 << 15) | (0b000u << 12) |
                     (((f.imm >> 1) & 0xFu) << 8) |
                     (((f.imm >> 11) & 1u) << 7) | 0b1100011u;
            }};
  case Format::U: // lui a0, 0x12345678 (bits 31-12 encoded)
    return {LUI::printInstructionBinary,
            LUI::printInstructionAssembly,
            {reg(kA0), imm(32, 0x12345678)},
            {kA0, 0, 0, 0x12345678},
            [](Fields f) {
              return (f.imm & 0xFFFFF000u) | (f.rd << 7) | 0b0110111u;
            }};
  case Format::J: // jal a0, -1048576
    return {JAL::printInstructionBinary,
            JAL::printInstructionAssembly,
            {reg(kA0), imm(21, -1048576)},
            {kA0, 0, 0, uint32_t(-1048576)},
            [](Fields f) {
              return (((f.imm >> 20) & 1u) << 31) |
                     (((f.imm >> 1) & 0x3FFu) << 21) |
                     (((f.imm >> 11) & 1u) << 20) |
                     (((f.imm >> 12) & 0xFFu) << 12) | (f.rd << 7) | 0b1101111u;
            }};
  case Format::Fixed: // ecall
    return {ECALLOp::printInstructionBinary,
            ECALLOp::printInstructionAssembly,
            {},
            {},
            [](Fields) { return 0x00000073u; }};
  }
  llvm_unreachable("every format has a case");
}

/// The plainest way to write a word as upper-case hex without leading zeros:
/// count its digits, fill them into a local array from the last one, write
/// the array once.
void writeHexFloor(llvm::raw_ostream &os, uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  unsigned count = word ? (32 - __builtin_clz(word) + 3) / 4 : 1;
  for (unsigned i = count; i-- > 0; word >>= 4)
    digits[i] = kDigits[word & 0xF];
  os.write(digits, count);
}

std::string emitToString(EmitFn emit, ArrayRef<Attribute> attrs) {
  std::string text;
  llvm::raw_string_ostream os(text);
  emit(os, attrs);
  return text;
}

std::string floorWordText(const FormatCase &c) {
  std::string text;
  llvm::raw_string_ostream os(text);
  writeHexFloor(os, c.pack(c.fields));
  return text;
}

/// The sink of every case: buffered, so that a write is a copy into the
/// buffer as in the program emitter's output stream, and discarding, so that
/// a benchmark runs in constant memory. (LLVM's raw_null_ostream is
/// unbuffered: every write would be a virtual call.)
class DiscardingStream : public llvm::raw_ostream {
public:
  DiscardingStream() { SetBufferSize(kBufferSize); }
  ~DiscardingStream() override { flush(); }

  /// Keeps the writes of one iteration observable.
  void keep() {
    uint64_t written = tell();
    benchmark::DoNotOptimize(written);
    benchmark::ClobberMemory();
  }

private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void write_impl(const char *, size_t size) override { position += size; }
  uint64_t current_pos() const override { return position; }
  uint64_t position = 0;
};

void setBytesProcessed(benchmark::State &state, size_t lineSize) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(lineSize));
}

void BM_EmitBinary(benchmark::State &state, Format format) {
  FormatCase c = makeCase(format);
  std::string text = emitToString(c.binary, c.attrs);
  if (text != floorWordText(c)) {
    state.SkipWithError("the floor writes another word than the emitter");
    return;
  }
  DiscardingStream sink;
  ArrayRef<Attribute> attrs = c.attrs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(attrs);
    c.binary(sink, attrs);
    sink.keep();
  }
  setBytesProcessed(state, text.size());
}

void BM_FloorBinary(benchmark::State &state, Format format) {
  FormatCase c = makeCase(format);
  std::string text = emitToString(c.binary, c.attrs);
  if (text != floorWordText(c)) {
    state.SkipWithError("the floor writes another word than the emitter");
    return;
  }
  DiscardingStream sink;
  Fields fields = c.fields;
  PackFn pack = c.pack;
  for (auto _ : state) {
    // The fields are read anew every time, like the emitter's attributes.
    benchmark::DoNotOptimize(fields);
    writeHexFloor(sink, pack(fields));
    sink.keep();
  }
  setBytesProcessed(state, text.size());
}

void BM_EmitAssembly(benchmark::State &state, Format format) {
  FormatCase c = makeCase(format);
  std::string text = emitToString(c.assembly, c.attrs);
  DiscardingStream sink;
  ArrayRef<Attribute> attrs = c.attrs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(attrs);
    c.assembly(sink, attrs);
    sink.keep();
  }
  setBytesProcessed(state, text.size());
}

void BM_FloorAssembly(benchmark::State &state, Format format) {
  FormatCase c = makeCase(format);
  std::string line = emitToString(c.assembly, c.attrs);
  DiscardingStream sink;
  llvm::StringRef text = line;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    sink << text;
    sink.keep();
  }
  setBytesProcessed(state, line.size());
}

} // namespace

// Names read <kind>/<format>/<instruction>; bench/compare pairs each emitter
// with the floor of the same format by them.
// The case name is stringized and must keep its slashes without blanks.
// clang-format off
#define MAVOTEST_FORMAT_BENCHMARKS(format, instruction)                        \
  BENCHMARK_CAPTURE(BM_EmitBinary, format/instruction, Format::format);        \
  BENCHMARK_CAPTURE(BM_FloorBinary, format/instruction, Format::format);       \
  BENCHMARK_CAPTURE(BM_EmitAssembly, format/instruction, Format::format);      \
  BENCHMARK_CAPTURE(BM_FloorAssembly, format/instruction, Format::format)
// clang-format on

MAVOTEST_FORMAT_BENCHMARKS(R, ADD);
MAVOTEST_FORMAT_BENCHMARKS(I, ADDI);
MAVOTEST_FORMAT_BENCHMARKS(IShift, SLLI);
MAVOTEST_FORMAT_BENCHMARKS(Load, LWOp);
MAVOTEST_FORMAT_BENCHMARKS(S, SW);
MAVOTEST_FORMAT_BENCHMARKS(B, BEQ);
MAVOTEST_FORMAT_BENCHMARKS(U, LUI);
MAVOTEST_FORMAT_BENCHMARKS(J, JAL);
MAVOTEST_FORMAT_BENCHMARKS(Fixed, ECALLOp);
