//===- DecoderTest.cpp - machine words back into instructions -------------===//
//
// The decoder against the encoders: every instruction with a machine word,
// built from random operands, decodes back to itself; every word that
// decodes encodes back to itself; and the words the dialect does not define
// are refused, whatever field makes them foreign.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Decoder.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"
#include "mavotest/Program/Emission.h"

#include "mlir/IR/MLIRContext.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::InstructionOpInterface;

namespace {

class DecoderTest : public ::testing::Test {
protected:
  DecoderTest() { context.loadDialect<MAVOTestDialect>(); }

  /// Every registered instruction that has a machine word.
  std::vector<RegisteredOperationName> instructionsWithWords() {
    std::vector<RegisteredOperationName> names;
    for (RegisteredOperationName name : context.getRegisteredOperations()) {
      auto *facts = name.getInterface<MachineInstructionOpInterface>();
      if (facts && facts->hasMachineWord())
        names.push_back(name);
    }
    return names;
  }

  /// The word the emitters write for `operands`, or nothing.
  static std::optional<uint32_t> encode(RegisteredOperationName name,
                                        ArrayRef<Attribute> operands) {
    std::string text;
    llvm::raw_string_ostream os(text);
    name.getInterface<InstructionOpInterface>()->printInstructionBinary(
        os, operands);
    uint32_t word = 0;
    if (text.empty() || StringRef(text).getAsInteger(16, word))
      return std::nullopt;
    return word;
  }

  /// Random operands of the operation's kinds.
  std::vector<Attribute> randomOperands(RegisteredOperationName name,
                                        std::mt19937 &rng) {
    std::vector<Attribute> operands;
    for (OperandKind kind :
         name.getInterface<MachineInstructionOpInterface>()->getOperandKinds()) {
      if (kind.isRegister()) {
        operands.push_back(IntegerRegisterType::getRegisterAttrForClassIndex(
            &context, rng() % 32));
        continue;
      }
      operands.push_back(ImmediateAttr::get(
          &context, APInt(kind.immediateWidth, rng(), /*isSigned=*/false,
                          /*implicitTrunc=*/true)));
    }
    return operands;
  }

  MLIRContext context;
};

std::string hex(uint32_t word) { return "0x" + llvm::utohexstr(word); }

// The instruction set the decoder knows is the one registered: 39 machine
// instructions (all but `la`).
TEST_F(DecoderTest, KnowsEveryInstructionWithAWord) {
  std::mt19937 rng(11);
  std::set<StringRef> decodedNames;
  for (RegisteredOperationName name : instructionsWithWords()) {
    std::vector<Attribute> operands = randomOperands(name, rng);
    std::optional<uint32_t> word = encode(name, operands);
    ASSERT_TRUE(word) << name.getStringRef().str();
    std::optional<DecodedInstruction> decoded =
        decodeInstruction(&context, *word);
    ASSERT_TRUE(decoded) << name.getStringRef().str() << " " << hex(*word);
    decodedNames.insert(decoded->name.getStringRef());
  }
  EXPECT_EQ(decodedNames.size(), instructionsWithWords().size());
  EXPECT_EQ(decodedNames.count("mavotest.la"), 0u);
}

// Encoding random operands and decoding the word gives the instruction and
// operands back, but for the immediate bits no word holds (bit 0 of branch
// and jump offsets, the low 12 bits of lui and auipc): their word is the
// same.
TEST_F(DecoderTest, DecodesWhatTheEncodersWrite) {
  std::mt19937 rng(5);
  for (RegisteredOperationName name : instructionsWithWords()) {
    for (int round = 0; round < 2000; ++round) {
      std::vector<Attribute> operands = randomOperands(name, rng);
      std::optional<uint32_t> word = encode(name, operands);
      ASSERT_TRUE(word);
      std::optional<DecodedInstruction> decoded =
          decodeInstruction(&context, *word);
      ASSERT_TRUE(decoded) << hex(*word);
      ASSERT_EQ(decoded->name, name) << hex(*word);
      ASSERT_EQ(decoded->operands.size(), operands.size());
      for (auto [ours, theirs] : llvm::zip(decoded->operands, operands)) {
        // Same attribute class and, for immediates, the same width.
        EXPECT_EQ(ours.getTypeID(), theirs.getTypeID());
        if (auto imm = dyn_cast<ImmediateAttr>(theirs))
          EXPECT_EQ(cast<ImmediateAttr>(ours).getValue().getBitWidth(),
                    imm.getValue().getBitWidth());
        else
          EXPECT_EQ(ours, theirs);
      }
      EXPECT_EQ(encode(name, decoded->operands), word) << hex(*word);
    }
  }
}

// Words of every pattern: each one that decodes encodes back to itself.
TEST_F(DecoderTest, EveryDecodedWordEncodesBack) {
  std::mt19937 rng(7);
  unsigned decodedCount = 0;
  for (int round = 0; round < 200000; ++round) {
    uint32_t word = rng();
    // Half of them with the low bits of a 32-bit encoding and an opcode
    // we define, so that most decode.
    if (round % 2)
      word = (word & ~0x7Fu) | std::vector<uint32_t>{
                                   0x03, 0x13, 0x17, 0x23, 0x33, 0x37, 0x63,
                                   0x67, 0x6F, 0x73}[rng() % 10];
    std::optional<DecodedInstruction> decoded = decodeInstruction(&context, word);
    if (!decoded)
      continue;
    ++decodedCount;
    ASSERT_EQ(encode(decoded->name, decoded->operands), word) << hex(word);
  }
  EXPECT_GT(decodedCount, 50000u);
}

struct RefusedWord {
  uint32_t word;
  const char *what;
};

TEST_F(DecoderTest, RefusesWordsItDoesNotDefine) {
  const RefusedWord refused[] = {
      {0x00000000, "all zero (a compressed encoding space)"},
      {0xFFFFFFFF, "all one"},
      {0x00004501, "compressed: low bits 01"},
      {0x00008082, "compressed: low bits 10"},
      {0x0FF0000F, "fence"},
      {0x8330000F, "fence.tso"},
      {0x0000100F, "fence.i"},
      {0x00001073, "SYSTEM with funct3 1 (csrrw)"},
      {0x30200073, "mret: funct12 0x302"},
      {0x10500073, "wfi: funct12 0x105"},
      {0x00200073, "funct12 2"},
      {0x000000F3, "ecall with rd 1"},
      {0x00008073, "ecall with rs1 1"},
      {0x001000F3, "ebreak with rd 1"},
      {0x02B50533, "mul: funct7 1"},
      {0x80B50533, "add with funct7 0x40"},
      {0x40B54533, "xor with funct7 0x20"},
      {0x02051513, "slli with shift amount bit 5 set"},
      {0x42055513, "srai with funct7 0x21"},
      {0x40051513, "slli with funct7 0x20"},
      {0x000510E7, "jalr with funct3 1"},
      {0x0005B503, "ld: load funct3 3"},
      {0x0005E503, "lwu: load funct3 6"},
      {0x0005F503, "load funct3 7"},
      {0x00A5B023, "sd: store funct3 3"},
      {0x00A5C023, "store funct3 4"},
      {0x00B52063, "branch funct3 2"},
      {0x00B53063, "branch funct3 3"},
      {0x00000007, "LOAD-FP opcode"},
      {0x0000001B, "OP-IMM-32 opcode"},
      {0x0000003B, "OP-32 opcode"},
      {0x0000002F, "AMO opcode"},
      {0x0000007F, "a longer encoding (bits 6-0 all set)"},
  };
  for (const RefusedWord &c : refused)
    EXPECT_FALSE(decodeInstruction(&context, c.word))
        << hex(c.word) << ": " << c.what;
}

// The decoder's answer for the first and last word of every format, with
// the register and immediate attributes in operand order.
TEST_F(DecoderTest, OperandsInOperandOrder) {
  auto reg = [&](unsigned index) -> Attribute {
    return IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
  };
  auto imm = [&](unsigned width, int64_t value) -> Attribute {
    return ImmediateAttr::get(&context, APInt(width, value, /*isSigned=*/true));
  };
  struct Case {
    uint32_t word;
    StringRef name;
    std::vector<Attribute> operands;
  };
  const Case cases[] = {
      {0x00C58533, "mavotest.add", {reg(10), reg(11), reg(12)}},
      {0x40C58533, "mavotest.sub", {reg(10), reg(11), reg(12)}},
      {0xFFF58513, "mavotest.addi", {reg(10), reg(11), imm(12, -1)}},
      {0x41F5D513, "mavotest.srai", {reg(10), reg(11), imm(5, 31)}},
      {0xFFC12503, "mavotest.lw", {reg(10), reg(2), imm(12, -4)}},
      {0xFFC500E7, "mavotest.jalr", {reg(1), reg(10), imm(12, -4)}},
      // Stores: value (rs2), base (rs1), offset.
      {0xFEB41623, "mavotest.sh", {reg(11), reg(8), imm(12, -20)}},
      // Branches: rs1, rs2, a 13-bit offset.
      {0xFE001EE3, "mavotest.bne", {reg(0), reg(0), imm(13, -4)}},
      {0x80B54063, "mavotest.blt", {reg(10), reg(11), imm(13, -4096)}},
      // Upper immediates: the full 32-bit value.
      {0x12345537, "mavotest.lui", {reg(10), imm(32, 0x12345000)}},
      {0xFFFFF517, "mavotest.auipc", {reg(10), imm(32, -4096)}},
      {0x800000EF, "mavotest.jal", {reg(1), imm(21, -1048576)}},
      {0xFFFFF06F, "mavotest.jal", {reg(0), imm(21, -2)}},
      {0x00000073, "mavotest.ecall", {}},
      {0x00100073, "mavotest.ebreak", {}},
  };
  for (const Case &c : cases) {
    std::optional<DecodedInstruction> decoded =
        decodeInstruction(&context, c.word);
    ASSERT_TRUE(decoded) << hex(c.word);
    EXPECT_EQ(decoded->name.getStringRef(), c.name) << hex(c.word);
    EXPECT_EQ(std::vector<Attribute>(decoded->operands.begin(),
                                     decoded->operands.end()),
              c.operands)
        << hex(c.word);
  }
}

// A context that has not loaded the dialect yet gets it loaded.
TEST(DecoderContextTest, LoadsTheDialect) {
  MLIRContext context;
  ASSERT_FALSE(context.getLoadedDialect<MAVOTestDialect>());
  std::optional<DecodedInstruction> decoded =
      decodeInstruction(&context, 0x00000073);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->name.getStringRef(), "mavotest.ecall");
  EXPECT_TRUE(context.getLoadedDialect<MAVOTestDialect>());
}

// A context that loads every dialect of a program at once, the host first,
// as the C API and the tools do, decodes like one that loaded ours alone.
TEST(DecoderContextTest, DecodesAfterLoadingAllProgramDialects) {
  DialectRegistry registry;
  program::registerProgramDialects(registry);
  MLIRContext context(registry);
  context.loadAllAvailableDialects();
  std::optional<DecodedInstruction> decoded =
      decodeInstruction(&context, 0x00C58533);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->name.getStringRef(), "mavotest.add");
}

// The match table is shared by every context, the attributes are each
// context's own: contexts decoding at the same time, each from its own
// thread, get their own operation names and operands, alike in value.
TEST(DecoderContextTest, EachContextGetsItsOwnAttributes) {
  const uint32_t words[] = {0x00C58533 /* add a0, a1, a2 */,
                            0xFFF28293 /* addi t0, t0, -1 */,
                            0xFE000EE3 /* beq zero, zero, -4 */};
  constexpr int kContexts = 4;
  std::vector<std::unique_ptr<MLIRContext>> contexts;
  std::vector<std::vector<std::optional<DecodedInstruction>>> results(kContexts);
  for (int i = 0; i < kContexts; ++i)
    contexts.push_back(std::make_unique<MLIRContext>(MLIRContext::Threading::DISABLED));
  std::vector<std::thread> threads;
  for (int i = 0; i < kContexts; ++i)
    threads.emplace_back([&, i] {
      for (uint32_t word : words)
        results[i].push_back(decodeInstruction(contexts[i].get(), word));
    });
  for (std::thread &thread : threads)
    thread.join();
  for (int i = 0; i < kContexts; ++i) {
    ASSERT_EQ(results[i].size(), std::size(words));
    for (size_t w = 0; w < std::size(words); ++w) {
      std::optional<DecodedInstruction> &decoded = results[i][w];
      ASSERT_TRUE(decoded) << llvm::utohexstr(words[w]);
      EXPECT_EQ(decoded->name.getContext(), contexts[i].get());
      EXPECT_EQ(decoded->name.getStringRef(),
                results[0][w]->name.getStringRef());
      ASSERT_EQ(decoded->operands.size(), results[0][w]->operands.size());
      for (size_t o = 0; o < decoded->operands.size(); ++o) {
        EXPECT_EQ(decoded->operands[o].getContext(), contexts[i].get());
        std::string ours, first;
        llvm::raw_string_ostream(ours) << decoded->operands[o];
        llvm::raw_string_ostream(first) << results[0][w]->operands[o];
        EXPECT_EQ(ours, first);
      }
    }
  }
  EXPECT_EQ(results[1][0]->name.getStringRef(), "mavotest.add");
  EXPECT_EQ(results[1][2]->name.getStringRef(), "mavotest.beq");
}

} // namespace
