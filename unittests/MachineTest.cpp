//===- MachineTest.cpp - the executable RV32I model -----------------------===//
//
// Programs built from instruction operations and their operand attributes,
// run on the model: every reason a run stops, x0, the sparse memory, and the
// semantics of each instruction family at the boundary values where RV32I's
// signed and unsigned readings, extensions and shift amounts part ways.
//
//===----------------------------------------------------------------------===//

#include "mavotest/Exec/Machine.h"
#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Exec/Executable.h"
#include "mavotest/Exec/Report.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Layout.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ObjectYAML/yaml2obj.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/YAMLTraits.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::LabelAttr;

namespace {

// ABI numbers of the registers the tests use.
// clang-format off
enum : unsigned {
  zero = 0, ra = 1, sp = 2, t0 = 5, t1 = 6, t2 = 7, a0 = 10, a1 = 11,
  a2 = 12, a7 = 17, t6 = 31
};
// clang-format on

class MachineTest : public ::testing::Test {
protected:
  MachineTest() { context.loadDialect<MAVOTestDialect>(); }

  Attribute reg(unsigned index) {
    return IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
  }
  Attribute imm(unsigned width, int64_t value) {
    return ImmediateAttr::get(
        &context, APInt(width, static_cast<uint64_t>(value),
                        /*isSigned=*/value < 0, /*implicitTrunc=*/true));
  }

  /// Appends `Op` with `operands`; the message of a refusal goes to `error`.
  template <typename Op>
  LogicalResult append(Program &program, ArrayRef<Attribute> operands,
                       std::string &error) {
    auto name =
        RegisteredOperationName::lookup(Op::getOperationName(), &context);
    EXPECT_TRUE(name.has_value());
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      error = diag.str();
      return success();
    });
    return program.append(*name, operands,
                          [&] { return emitError(UnknownLoc::get(&context)); });
  }

  /// Appends one instruction; the test fails if the program refuses it.
  template <typename Op>
  void add(Program &program, std::vector<Attribute> operands) {
    std::string error;
    EXPECT_TRUE(succeeded(append<Op>(program, operands, error))) << error;
  }

  /// The message with which a program refuses the instruction.
  template <typename Op> std::string refusal(std::vector<Attribute> operands) {
    Program program;
    std::string error;
    EXPECT_TRUE(failed(append<Op>(program, operands, error)));
    EXPECT_TRUE(program.empty());
    return error;
  }

  /// Appends the instruction called `name`.
  void addNamed(Program &program, StringRef name,
                std::vector<Attribute> operands) {
    auto op = RegisteredOperationName::lookup(name, &context);
    ASSERT_TRUE(op.has_value()) << name.str();
    EXPECT_TRUE(succeeded(program.append(*op, operands, [&] {
      return emitError(UnknownLoc::get(&context));
    }))) << name.str();
  }

  /// Appends `addi a7, zero, 93` and `ecall`.
  void addExit(Program &program) {
    add<ADDI>(program, {reg(a7), reg(zero), imm(12, kExitCall)});
    add<ECALLOp>(program, {});
  }

  MLIRContext context;
};

//===----------------------------------------------------------------------===//
// Stop reasons
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, ExitReturnsA0AndCountsTheEcall) {
  Program program(0x1000);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 42)});
  addExit(program);
  Machine machine(program);
  RunResult result = machine.run(100);
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(result.exitStatus, 42u);
  EXPECT_EQ(result.steps, 3u);
  EXPECT_EQ(result.pc, 0x1008u);
  EXPECT_EQ(machine.getPc(), 0x1008u);
  EXPECT_EQ(machine.getSteps(), 3u);
}

TEST_F(MachineTest, EcallWithAnotherCallNumberStopsAsUnsupported) {
  Program program;
  add<ADDI>(program, {reg(a7), reg(zero), imm(12, 63)});
  add<ECALLOp>(program, {});
  RunResult result = Machine(program).run(100);
  EXPECT_EQ(result.reason, StopReason::UnsupportedCall);
  EXPECT_EQ(result.pc, 4u);
  EXPECT_EQ(result.steps, 2u);
}

TEST_F(MachineTest, EbreakStopsAsBreakpoint) {
  Program program;
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 1)});
  add<EBREAKOp>(program, {});
  addExit(program);
  Machine machine(program);
  RunResult result = machine.run(100);
  EXPECT_EQ(result.reason, StopReason::Breakpoint);
  EXPECT_EQ(result.pc, 4u);
  EXPECT_EQ(result.steps, 2u);
  EXPECT_EQ(machine.getRegister(a0), 1u);
}

TEST_F(MachineTest, FallingOffTheEndIsAFetchOutsideTheProgram) {
  Program program(0x100);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 1)});
  RunResult result = Machine(program).run(100);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0x104u);
  EXPECT_EQ(result.steps, 1u);
}

TEST_F(MachineTest, JumpsOutsideTheProgramStopAtTheirTarget) {
  // Backwards past the start, and through a register far away.
  Program before(0x100);
  add<JAL>(before, {reg(zero), imm(21, -8)});
  RunResult result = Machine(before).run(100);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0xF8u);
  EXPECT_EQ(result.steps, 1u);

  Program far;
  add<LUI>(far, {reg(t0), imm(32, 0x80000000)});
  add<JALROp>(far, {reg(ra), reg(t0), imm(12, 0)});
  Machine machine(far);
  result = machine.run(100);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0x80000000u);
  EXPECT_EQ(machine.getRegister(ra), 8u);
}

TEST_F(MachineTest, EmptyProgramAndMisalignedStartFetchOutside) {
  Program empty(0x40);
  RunResult result = Machine(empty).run(10);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0x40u);
  EXPECT_EQ(result.steps, 0u);

  Program program;
  addExit(program);
  Machine machine(program);
  machine.setPc(2);
  result = machine.run(10);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 2u);
  EXPECT_EQ(result.steps, 0u);
}

TEST_F(MachineTest, MisalignedTargetsFaultAtTheJumpWithoutWritingRd) {
  struct Case {
    const char *what;
    std::function<void(Program &)> build;
    uint32_t target;
  };
  std::vector<Case> cases = {
      {"jal by 2 bytes",
       [&](Program &p) {
         add<JAL>(p, {reg(ra), imm(21, 2)});
       },
       2},
      {"taken branch by 6 bytes",
       [&](Program &p) {
         add<BEQ>(p, {reg(zero), reg(zero), imm(13, 6)});
       },
       6},
      {"jalr to 2 + 1, whose bit 0 is cleared",
       [&](Program &p) {
         add<JALROp>(p, {reg(ra), reg(zero), imm(12, 3)});
       },
       2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Program program;
    c.build(program);
    addExit(program);
    Machine machine(program);
    RunResult result = machine.run(100);
    EXPECT_EQ(result.reason, StopReason::MisalignedJump);
    EXPECT_EQ(result.pc, 0u);
    EXPECT_EQ(result.target, c.target);
    EXPECT_EQ(result.steps, 0u);
    EXPECT_EQ(machine.getRegister(ra), 0u);
  }

  // A branch not taken does not look at its target.
  Program notTaken;
  add<ADDI>(notTaken, {reg(a0), reg(zero), imm(12, 1)});
  add<BEQ>(notTaken, {reg(a0), reg(zero), imm(13, 6)});
  addExit(notTaken);
  EXPECT_EQ(Machine(notTaken).run(100).reason, StopReason::Exit);
}

TEST_F(MachineTest, StepLimitStopsBeforeTheNextInstruction) {
  Program program(0x200);
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, 1)});
  add<JAL>(program, {reg(zero), imm(21, -4)});
  Machine machine(program);
  RunResult result = machine.run(7);
  EXPECT_EQ(result.reason, StopReason::StepLimit);
  EXPECT_EQ(result.steps, 7u);
  EXPECT_EQ(result.pc, 0x204u);
  EXPECT_EQ(machine.getRegister(a0), 4u);

  // A second run continues where the first one stopped.
  result = machine.run(3);
  EXPECT_EQ(result.reason, StopReason::StepLimit);
  EXPECT_EQ(result.pc, 0x200u);
  EXPECT_EQ(machine.getRegister(a0), 5u);
  EXPECT_EQ(machine.getSteps(), 10u);

  // No step at all: the limit wins even where the fetch would fail.
  EXPECT_EQ(machine.run(0).reason, StopReason::StepLimit);

  // The exit on the last allowed step is an exit.
  Program exiting;
  addExit(exiting);
  EXPECT_EQ(Machine(exiting).run(2).reason, StopReason::Exit);
  EXPECT_EQ(Machine(exiting).run(1).reason, StopReason::StepLimit);
}

TEST_F(MachineTest, StopReasonsHaveNames) {
  EXPECT_EQ(stringifyStopReason(StopReason::Exit), "exit");
  EXPECT_EQ(stringifyStopReason(StopReason::MisalignedJump),
            "misaligned jump target");
  EXPECT_EQ(stringifyStopReason(StopReason::StepLimit), "step limit");
}

//===----------------------------------------------------------------------===//
// x0
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, ZeroRegisterIgnoresEveryWrite) {
  Program program;
  add<ADDI>(program, {reg(zero), reg(zero), imm(12, 5)});
  add<LUI>(program, {reg(zero), imm(32, 0xFFFFF000)});
  add<AUIPC>(program, {reg(zero), imm(32, 0x1000)});
  add<JAL>(program, {reg(zero), imm(21, 4)});
  add<SW>(program, {reg(t6), reg(zero), imm(12, 0x100)});
  add<LWOp>(program, {reg(zero), reg(zero), imm(12, 0x100)});
  add<SUB>(program, {reg(zero), reg(zero), reg(t6)});
  add<ADD>(program, {reg(a0), reg(zero), reg(zero)});
  addExit(program);

  Machine machine(program);
  machine.setRegister(zero, 7);
  machine.setRegister(t6, 0xDEADBEEF);
  EXPECT_EQ(machine.getRegister(zero), 0u);

  std::vector<unsigned> written;
  RunResult result = machine.run(100, [&](const StepEvent &event) {
    if (event.writtenRegister)
      written.push_back(*event.writtenRegister);
  });
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(machine.getRegister(zero), 0u);
  EXPECT_EQ(result.exitStatus, 0u);
  // Only a0 and a7 were written; no write to x0 is reported.
  EXPECT_EQ(written, (std::vector<unsigned>{a0, a7}));
}

//===----------------------------------------------------------------------===//
// ALU
//===----------------------------------------------------------------------===//

struct AluCase {
  const char *name;
  uint32_t a, b, expected;
};

TEST_F(MachineTest, RegisterAluAtBoundaryValues) {
  const AluCase cases[] = {
      {"mavotest.add", 0x7FFFFFFF, 1, 0x80000000},
      {"mavotest.add", 0xFFFFFFFF, 1, 0},
      {"mavotest.sub", 0, 1, 0xFFFFFFFF},
      {"mavotest.sub", 0x80000000, 1, 0x7FFFFFFF},
      {"mavotest.sll", 1, 31, 0x80000000},
      {"mavotest.sll", 1, 32, 1}, // only the low 5 bits shift
      {"mavotest.sll", 1, 33, 2},
      {"mavotest.slt", 0x80000000, 0, 1},
      {"mavotest.slt", 0, 0x80000000, 0},
      {"mavotest.slt", 7, 7, 0},
      {"mavotest.sltu", 0, 0xFFFFFFFF, 1},
      {"mavotest.sltu", 0xFFFFFFFF, 0, 0},
      {"mavotest.xor", 0xF0F0F0F0, 0xFFFFFFFF, 0x0F0F0F0F},
      {"mavotest.srl", 0x80000000, 31, 1},
      {"mavotest.srl", 0x80000000, 0xFFFFFFE1, 0x40000000},
      {"mavotest.sra", 0x80000000, 31, 0xFFFFFFFF},
      {"mavotest.sra", 0x80000000, 32, 0x80000000},
      {"mavotest.sra", 0x7FFFFFFF, 30, 1},
      {"mavotest.or", 0xF0000000, 0x0000000F, 0xF000000F},
      {"mavotest.and", 0xF0F0F0F0, 0x3C3C3C3C, 0x30303030},
  };
  for (const AluCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.a) + ", " +
                 std::to_string(c.b));
    Program program;
    addNamed(program, c.name, {reg(a0), reg(a1), reg(a2)});
    Machine machine(program);
    machine.setRegister(a1, c.a);
    machine.setRegister(a2, c.b);
    machine.run(1);
    EXPECT_EQ(machine.getRegister(a0), c.expected);
  }
}

TEST_F(MachineTest, ImmediateAluSignExtendsAndShiftsByTheFiveBitAmount) {
  // b is the immediate, at the operand's width (12 bits, 5 for shifts).
  const AluCase cases[] = {
      {"mavotest.addi", 0, 0x800, 0xFFFFF800}, // -2048
      {"mavotest.addi", 0, 0x7FF, 0x7FF},      // 2047
      {"mavotest.addi", 0x7FFFFFFF, 1, 0x80000000},
      {"mavotest.addi", 1, 0xFFF, 0},          // -1
      {"mavotest.slti", 0, 0xFFF, 0},          // 0 < -1 is false
      {"mavotest.slti", 0xFFFFFFFE, 0xFFF, 1}, // -2 < -1
      {"mavotest.sltiu", 0, 0xFFF, 1},         // 0 < 0xFFFFFFFF
      {"mavotest.sltiu", 0xFFFFFFFF, 0xFFF, 0},
      {"mavotest.sltiu", 0, 1, 1}, // seqz
      {"mavotest.sltiu", 5, 1, 0},
      {"mavotest.xori", 0x12345678, 0xFFF, 0xEDCBA987}, // not
      {"mavotest.ori", 0, 0x800, 0xFFFFF800},
      {"mavotest.andi", 0xFFFFFFFF, 0x7FF, 0x7FF},
      {"mavotest.andi", 0x12345678, 0xFFF, 0x12345678},
      {"mavotest.slli", 1, 31, 0x80000000},
      {"mavotest.slli", 0xFFFFFFFF, 0, 0xFFFFFFFF},
      {"mavotest.srli", 0x80000000, 31, 1},
      {"mavotest.srli", 0xFFFFFFFF, 0, 0xFFFFFFFF},
      {"mavotest.srai", 0x80000000, 31, 0xFFFFFFFF},
      {"mavotest.srai", 0x40000000, 30, 1},
  };
  for (const AluCase &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.a) + ", " +
                 std::to_string(c.b));
    StringRef name = c.name;
    unsigned width = name.ends_with("li") || name.ends_with("ai") ? 5 : 12;
    Program program;
    addNamed(program, name, {reg(a0), reg(a1), imm(width, c.b)});
    Machine machine(program);
    machine.setRegister(a1, c.a);
    machine.run(1);
    EXPECT_EQ(machine.getRegister(a0), c.expected);
  }
}

//===----------------------------------------------------------------------===//
// Loads and stores
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, LoadsExtendByWidthAndSignedness) {
  struct Case {
    const char *name;
    uint32_t address;
    uint32_t expected;
  };
  // Little-endian bytes 80 FF 01 7F at 0x2000.
  const Case cases[] = {
      {"mavotest.lb", 0x2000, 0xFFFFFF80}, {"mavotest.lbu", 0x2000, 0x80},
      {"mavotest.lb", 0x2003, 0x7F},       {"mavotest.lbu", 0x2003, 0x7F},
      {"mavotest.lh", 0x2000, 0xFFFFFF80}, {"mavotest.lhu", 0x2000, 0xFF80},
      {"mavotest.lh", 0x2002, 0x7F01},     {"mavotest.lhu", 0x2001, 0x01FF},
      {"mavotest.lw", 0x2000, 0x7F01FF80}, {"mavotest.lw", 0x2001, 0x007F01FF},
      {"mavotest.lw", 0x9000, 0},          {"mavotest.lb", 0x1FFF, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.address));
    // The offset reaches back from the base: base + (-4).
    Program program(0x1000);
    addNamed(program, c.name, {reg(a0), reg(a1), imm(12, -4)});
    Machine machine(program);
    machine.writeMemory(0x2000, {0x80, 0xFF, 0x01, 0x7F});
    machine.setRegister(a1, c.address + 4);
    machine.run(1);
    EXPECT_EQ(machine.getRegister(a0), c.expected);
  }
}

TEST_F(MachineTest, LoadsCrossPagesAndWrapAroundTheAddressSpace) {
  Program program(0x1000);
  add<LWOp>(program, {reg(a0), reg(a1), imm(12, 0)});
  add<LBOp>(program, {reg(a2), reg(zero), imm(12, -1)});
  add<LWOp>(program, {reg(a1), reg(a1), imm(12, 0)}); // base is rd
  Machine machine(program);
  machine.writeMemory(0x2FFE, {0x11, 0x22, 0x33, 0x44});
  machine.writeMemory(0xFFFFFFFF, {0x90});
  machine.setRegister(a1, 0x2FFE);
  machine.run(3);
  EXPECT_EQ(machine.getRegister(a0), 0x44332211u);
  EXPECT_EQ(machine.getRegister(a2), 0xFFFFFF90u);
  EXPECT_EQ(machine.getRegister(a1), 0x44332211u);
}

TEST_F(MachineTest, StoresWriteTheLowBytesLittleEndian) {
  Program program(0x1000);
  add<SB>(program, {reg(a0), reg(a1), imm(12, 0)});
  add<SH>(program, {reg(a0), reg(a1), imm(12, 4)});
  add<SW>(program, {reg(a0), reg(a1), imm(12, 8)});
  add<SW>(program, {reg(a0), reg(a1), imm(12, -2048)});
  add<SH>(program, {reg(a0), reg(zero), imm(12, -1)}); // 0xFFFFFFFF and 0
  Machine machine(program);
  machine.setRegister(a0, 0x11223344);
  machine.setRegister(a1, 0x2FFC);
  RunResult result = machine.run(100);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  const Memory &memory = machine.getMemory();
  EXPECT_EQ(memory.read(0x2FFC, 4), 0x44u);
  EXPECT_EQ(memory.read(0x3000, 4), 0x3344u); // across the page
  EXPECT_EQ(memory.read(0x3004, 4), 0x11223344u);
  EXPECT_EQ(memory.readByte(0x3004), 0x44u);
  EXPECT_EQ(memory.readByte(0x3007), 0x11u);
  EXPECT_EQ(memory.read(0x2FFC - 2048, 4), 0x11223344u);
  EXPECT_EQ(memory.readByte(0xFFFFFFFF), 0x44u);
  EXPECT_EQ(memory.readByte(0), 0x33u);
}

TEST_F(MachineTest, MemoryIsSparseAndReadsZeroWhereUnwritten) {
  Memory memory;
  EXPECT_EQ(memory.read(0x12345678, 4), 0u);
  EXPECT_EQ(memory.read(0xFFFFFFFE, 4), 0u);
  EXPECT_EQ(memory.getPageCount(), 0u);
  memory.write(0xFFFFFFFE, 4, 0xAABBCCDD);
  EXPECT_EQ(memory.getPageCount(), 2u);
  EXPECT_EQ(memory.read(0xFFFFFFFE, 4), 0xAABBCCDDu);
  EXPECT_EQ(memory.read(0, 2), 0xAABBu);
  EXPECT_EQ(memory.read(0xFFFFFFFF, 1), 0xCCu);
  memory.write(0x80000000, 2, 0xFFFF0102);
  EXPECT_EQ(memory.read(0x80000000, 4), 0x0102u);
  EXPECT_EQ(memory.getPageCount(), 3u);
}

TEST_F(MachineTest, AccessesGoToTheirOwnPageWhateverPageWasAccessedLast) {
  // Pages whose addresses differ in the table bits, in the page bits, or in
  // neither (the same page), and bytes written one at a time or by other
  // paths in between.
  Memory memory;
  memory.setPageLimit(3);
  const uint32_t a = 0x00001000, b = 0x00401000, c = 0x00001FFC,
                 d = 0x00002000;
  EXPECT_TRUE(memory.write(a, 4, 0x11111111));
  EXPECT_TRUE(memory.write(b, 4, 0x22222222));
  EXPECT_EQ(memory.read(a, 4), 0x11111111u);
  EXPECT_TRUE(memory.write(d, 4, 0x88888888));
  EXPECT_EQ(memory.read(a, 4), 0x11111111u);
  EXPECT_EQ(memory.read(d, 4), 0x88888888u);
  EXPECT_EQ(memory.read(0x3000, 4), 0u); // never written
  EXPECT_EQ(memory.read(b, 4), 0x22222222u);
  EXPECT_TRUE(memory.write(c, 4, 0x33333333));
  EXPECT_EQ(memory.read(a, 4), 0x11111111u);
  EXPECT_TRUE(memory.writeByte(b + 1, 0x44));
  EXPECT_TRUE(memory.writeBytes(a + 2, {0x55, 0x66}));
  EXPECT_EQ(memory.read(b, 4), 0x22224422u);
  EXPECT_EQ(memory.read(a, 4), 0x66551111u);
  EXPECT_EQ(memory.read(a + 1, 2), 0x5511u);
  // A write that needs a fourth page fails and leaves the others readable.
  EXPECT_FALSE(memory.write(0x7000, 4, 0x77777777));
  EXPECT_EQ(memory.read(0x7000, 4), 0u);
  EXPECT_EQ(memory.read(c, 4), 0x33333333u);
  EXPECT_EQ(memory.getPageCount(), 3u);

  // A moved memory reads what was written before the move.
  Memory moved(std::move(memory));
  EXPECT_EQ(moved.read(b, 4), 0x22224422u);
  EXPECT_EQ(moved.read(a, 2), 0x1111u);
}

TEST_F(MachineTest, ProgramWordsAreInMemory) {
  Program program(0x400);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 42)});
  add<LWOp>(program, {reg(a1), reg(zero), imm(12, 0x400)});
  Machine machine(program);
  EXPECT_EQ(machine.getMemory().read(0x400, 4), 0x02A00513u);
  EXPECT_EQ(program.getWord(0), 0x02A00513u);
  machine.run(2);
  EXPECT_EQ(machine.getRegister(a1), 0x02A00513u);
}

//===----------------------------------------------------------------------===//
// Control transfer and upper immediates
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, BranchesCompareSignedOrUnsignedAsTheirFunct3Says) {
  struct Case {
    const char *name;
    uint32_t a, b;
    bool taken;
  };
  const Case cases[] = {
      {"mavotest.beq", 5, 5, true},
      {"mavotest.beq", 5, 6, false},
      {"mavotest.bne", 5, 6, true},
      {"mavotest.bne", 0x80000000, 0x80000000, false},
      {"mavotest.blt", 0xFFFFFFFF, 0, true},
      {"mavotest.blt", 0, 0xFFFFFFFF, false},
      {"mavotest.blt", 5, 5, false},
      {"mavotest.bge", 5, 5, true},
      {"mavotest.bge", 0, 0x80000000, true},
      {"mavotest.bge", 0x80000000, 0x7FFFFFFF, false},
      {"mavotest.bltu", 0, 0xFFFFFFFF, true},
      {"mavotest.bltu", 0xFFFFFFFF, 0, false},
      {"mavotest.bltu", 5, 5, false},
      {"mavotest.bgeu", 0xFFFFFFFF, 0, true},
      {"mavotest.bgeu", 5, 5, true},
      {"mavotest.bgeu", 0x7FFFFFFF, 0x80000000, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.a) + ", " +
                 std::to_string(c.b));
    // branch +8; a2 = 1; ebreak
    Program program(0x1000);
    addNamed(program, c.name, {reg(a0), reg(a1), imm(13, 8)});
    add<ADDI>(program, {reg(a2), reg(zero), imm(12, 1)});
    add<EBREAKOp>(program, {});
    Machine machine(program);
    machine.setRegister(a0, c.a);
    machine.setRegister(a1, c.b);
    RunResult result = machine.run(10);
    EXPECT_EQ(result.reason, StopReason::Breakpoint);
    EXPECT_EQ(result.pc, 0x1008u);
    EXPECT_EQ(result.steps, c.taken ? 2u : 3u);
    EXPECT_EQ(machine.getRegister(a2), c.taken ? 0u : 1u);
  }
}

TEST_F(MachineTest, BackwardBranchLoops) {
  // a0 = 5; loop: a1 += a0; a0 -= 1; bnez a0, loop; exit
  Program program;
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 5)});
  add<ADD>(program, {reg(a1), reg(a1), reg(a0)});
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, -1)});
  add<BNE>(program, {reg(a0), reg(zero), imm(13, -8)});
  add<ADD>(program, {reg(a0), reg(a1), reg(zero)});
  addExit(program);
  RunResult result = Machine(program).run(1000);
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(result.exitStatus, 15u);
  EXPECT_EQ(result.steps, 1 + 5 * 3 + 3u);
}

TEST_F(MachineTest, BranchAndJumpTargetsAtTheEdgesOfTheProgram) {
  // base + 0x0 addi a0, a0, 1
  // base + 0x4 beq zero, zero, offset   or   jal ra, offset
  // base + 0x8 ebreak
  // base + 0xC ecall                    (exit: a7 is set before the run)
  // The first and the last instruction are inside, one word past either end
  // is not; at the top of memory the program and its targets wrap around.
  struct Case {
    const char *what;
    uint32_t base;
    int32_t offset;
    StopReason reason;
    uint32_t pc;
    uint64_t steps;
    uint32_t a0;
  };
  const Case cases[] = {
      {"to the first instruction, until the limit", 0x100, -4,
       StopReason::StepLimit, 0x104, 7, 4},
      {"to the last instruction", 0x100, 8, StopReason::Exit, 0x10C, 3, 1},
      {"one word past the end", 0x100, 12, StopReason::FetchOutsideProgram,
       0x110, 2, 1},
      {"one word before the start", 0x100, -8,
       StopReason::FetchOutsideProgram, 0xFC, 2, 1},
      {"to the last instruction across 4 GiB", 0xFFFFFFF8, 8,
       StopReason::Exit, 0x4, 3, 1},
      {"past the end across 4 GiB", 0xFFFFFFF8, 12,
       StopReason::FetchOutsideProgram, 0x8, 2, 1},
  };
  for (bool link : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (link ? ", jal" : ", beq"));
      Program program(c.base);
      add<ADDI>(program, {reg(a0), reg(a0), imm(12, 1)});
      if (link)
        add<JAL>(program, {reg(ra), imm(21, c.offset)});
      else
        add<BEQ>(program, {reg(zero), reg(zero), imm(13, c.offset)});
      add<EBREAKOp>(program, {});
      add<ECALLOp>(program, {});
      Machine machine(program);
      machine.setRegister(a7, kExitCall);
      RunResult result = machine.run(7);
      EXPECT_EQ(result.reason, c.reason);
      EXPECT_EQ(result.pc, c.pc);
      EXPECT_EQ(result.steps, c.steps);
      EXPECT_EQ(machine.getRegister(a0), c.a0);
      EXPECT_EQ(machine.getRegister(ra), link ? c.base + 8 : 0u);
    }
  }
}

TEST_F(MachineTest, LoopsOfEveryBranchConditionAndLength) {
  // 0x100        addi a0, zero, start
  // 0x104        addi t1, zero, bound
  // 0x108 loop:  addi a0, a0, -1
  //              addi a1, a1, 1       (length - 1 times)
  //              <branch> rs1, rs2, loop
  //              exit
  // Short and long loops, for each condition on both sides of its sign.
  struct Case {
    const char *what;
    StringRef name;
    unsigned rs1, rs2;
    int32_t start, bound;
    uint32_t iterations;
  };
  const Case cases[] = {
      {"beq a0, t1: taken once", "mavotest.beq", a0, t1, 2, 1, 2},
      {"bne a0, zero", "mavotest.bne", a0, zero, 3, 0, 3},
      {"blt zero, a0, signed", "mavotest.blt", zero, a0, 3, 0, 3},
      {"bge a0, t1 = -1, signed", "mavotest.bge", a0, t1, 1, -1, 3},
      {"bltu a0, t1 = 0xFFFFFFFF", "mavotest.bltu", a0, t1, 3, -1, 4},
      {"bgeu a0, t1, unsigned", "mavotest.bgeu", a0, t1, 3, 1, 3},
  };
  for (const Case &c : cases) {
    for (unsigned length : {1, 2, 8, 9, 12}) {
      SCOPED_TRACE(std::string(c.what) + ", length " +
                   std::to_string(length));
      Program program(0x100);
      add<ADDI>(program, {reg(a0), reg(zero), imm(12, c.start)});
      add<ADDI>(program, {reg(t1), reg(zero), imm(12, c.bound)});
      add<ADDI>(program, {reg(a0), reg(a0), imm(12, -1)});
      for (unsigned i = 1; i < length; ++i)
        add<ADDI>(program, {reg(a1), reg(a1), imm(12, 1)});
      addNamed(program, c.name,
               {reg(c.rs1), reg(c.rs2), imm(13, -4 * int64_t(length))});
      addExit(program);

      Machine machine(program);
      RunResult result = machine.run(1000);
      EXPECT_EQ(result.reason, StopReason::Exit);
      EXPECT_EQ(result.steps, 2 + c.iterations * (length + 1) + 2);
      EXPECT_EQ(machine.getRegister(a0), uint32_t(c.start) - c.iterations);
      EXPECT_EQ(machine.getRegister(a1), c.iterations * (length - 1));

      // The limit falls on the first taken branch: the run stops at the
      // start of the loop.
      RunResult limited = Machine(program).run(2 + length + 1);
      EXPECT_EQ(limited.reason, StopReason::StepLimit);
      EXPECT_EQ(limited.pc, 0x108u);
    }
  }
}

TEST_F(MachineTest, AStoreOverABranchMovesItsTarget) {
  // 0x00 lui t0, upper            t0 = the new word of the branch at 0x0C
  // 0x04 addi t0, t0, lower
  // 0x08 sw t0, 12(zero)
  // 0x0C beq zero, zero, before   (runs as beq zero, zero, after)
  // 0x10 ebreak
  // 0x14 ecall                    (exit: a7 is set before the run)
  struct Case {
    const char *what;
    int32_t before;
    uint32_t after;
    StopReason reason;
    uint32_t pc;
  };
  const Case cases[] = {
      {"from inside the program to outside", 8, 0x10000063,
       StopReason::FetchOutsideProgram, 0x10C},
      {"from outside the program to inside", 0x100, 0x00000463,
       StopReason::Exit, 0x14},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t upper = (c.after + 0x800) & 0xFFFFF000u;
    Program program;
    add<LUI>(program, {reg(t0), imm(32, upper)});
    add<ADDI>(program,
              {reg(t0), reg(t0), imm(12, static_cast<int32_t>(c.after - upper))});
    add<SW>(program, {reg(t0), reg(zero), imm(12, 12)});
    add<BEQ>(program, {reg(zero), reg(zero), imm(13, c.before)});
    add<EBREAKOp>(program, {});
    add<ECALLOp>(program, {});
    Machine machine(program);
    machine.setRegister(a7, kExitCall);
    RunResult result = machine.run(100);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.pc, c.pc);
    EXPECT_EQ(result.steps, 4u + (c.reason == StopReason::Exit));
  }
}

TEST_F(MachineTest, JumpsLinkThePcOfTheNextInstruction) {
  // 0x1000 jal ra, +8        -> ra = 0x1004, skips 0x1004
  // 0x1004 ebreak
  // 0x1008 auipc t0, 0       -> t0 = 0x1008
  // 0x100C jalr t1, t0, 13   -> 0x1008 + 13 = 0x1015, bit 0 cleared: 0x1014
  // 0x1010 ebreak
  // 0x1014 jalr t0, t0, 16   -> to old t0 + 16 = 0x1018; t0 = 0x1018
  // 0x1018 jal zero, -0x2000 -> 0xFFFFF018, outside
  Program program(0x1000);
  add<JAL>(program, {reg(ra), imm(21, 8)});
  add<EBREAKOp>(program, {});
  add<AUIPC>(program, {reg(t0), imm(32, 0)});
  add<JALROp>(program, {reg(t1), reg(t0), imm(12, 13)});
  add<EBREAKOp>(program, {});
  add<JALROp>(program, {reg(t0), reg(t0), imm(12, 16)});
  add<JAL>(program, {reg(t2), imm(21, -0x2000)});
  Machine machine(program);
  RunResult result = machine.run(100);
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0xFFFFF018u);
  EXPECT_EQ(result.steps, 5u);
  EXPECT_EQ(machine.getRegister(ra), 0x1004u);
  EXPECT_EQ(machine.getRegister(t1), 0x1010u);
  EXPECT_EQ(machine.getRegister(t0), 0x1018u);
  EXPECT_EQ(machine.getRegister(t2), 0x101Cu);
}

TEST_F(MachineTest, UpperImmediatesUseBits31To12) {
  Program program(0x1000);
  add<LUI>(program, {reg(a0), imm(32, 0xFFFFF000)});
  add<LUI>(program, {reg(a1), imm(32, 0x12345678)});
  add<AUIPC>(program, {reg(a2), imm(32, 0x1000)});
  add<AUIPC>(program, {reg(t0), imm(32, 0xFFFFF000)});
  Machine machine(program);
  machine.run(4);
  EXPECT_EQ(machine.getRegister(a0), 0xFFFFF000u);
  EXPECT_EQ(machine.getRegister(a1), 0x12345000u);
  EXPECT_EQ(machine.getRegister(a2), 0x2008u);
  EXPECT_EQ(machine.getRegister(t0), 0xCu); // 0x100C - 0x1000, wrapped
}

TEST_F(MachineTest, ObserverSeesEveryCompletedStep) {
  Program program(0x100);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, -1)});
  add<BEQ>(program, {reg(zero), reg(zero), imm(13, 8)});
  add<EBREAKOp>(program, {});
  add<SW>(program, {reg(a0), reg(sp), imm(12, 0)});
  add<JAL>(program, {reg(ra), imm(21, 2)}); // faults: not reported
  std::vector<StepEvent> events;
  RunResult result = Machine(program).run(
      100, [&](const StepEvent &event) { events.push_back(event); });
  EXPECT_EQ(result.reason, StopReason::MisalignedJump);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].pc, 0x100u);
  EXPECT_EQ(events[0].index, 0u);
  EXPECT_EQ(events[0].writtenRegister, std::optional<unsigned>(a0));
  EXPECT_EQ(events[0].value, 0xFFFFFFFFu);
  EXPECT_EQ(events[0].nextPc, std::optional<uint32_t>(0x104));
  EXPECT_EQ(events[1].pc, 0x104u);
  EXPECT_EQ(events[1].writtenRegister, std::nullopt);
  EXPECT_EQ(events[1].nextPc, std::optional<uint32_t>(0x10C));
  EXPECT_EQ(events[2].index, 3u);
  EXPECT_EQ(events[2].writtenRegister, std::nullopt);

  // The run ends at ecall and ebreak: no next pc. A jump out of the program
  // continues outside it.
  Program ending;
  add<EBREAKOp>(ending, {});
  events.clear();
  Machine(ending).run(10, [&](const StepEvent &e) { events.push_back(e); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].nextPc, std::nullopt);

  Program leaving(0x100);
  add<JAL>(leaving, {reg(zero), imm(21, 0x100)});
  events.clear();
  Machine(leaving).run(10, [&](const StepEvent &e) { events.push_back(e); });
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].nextPc, std::optional<uint32_t>(0x200));
}

//===----------------------------------------------------------------------===//
// Blocks: a run without an observer takes the steps of a straight-line run of
// instructions at once; one with an observer steps through each
//===----------------------------------------------------------------------===//

/// How a run ended and the state it left, to compare runs.
struct RunState {
  StopReason reason;
  uint64_t steps;
  uint32_t pc, target, exitStatus, machinePc;
  std::array<uint32_t, kNumRegisters> registers;

  bool operator==(const RunState &other) const {
    return reason == other.reason && steps == other.steps && pc == other.pc &&
           target == other.target && exitStatus == other.exitStatus &&
           machinePc == other.machinePc && registers == other.registers;
  }
};

std::ostream &operator<<(std::ostream &os, const RunState &state) {
  os << stringifyStopReason(state.reason).str() << " after " << state.steps
     << " steps at 0x" << std::hex << state.pc << ", registers";
  for (uint32_t value : state.registers)
    os << ' ' << value;
  return os << std::dec;
}

/// The compile thresholds a run without an observer is tried with: only
/// interpreted, and every block compiled to host code on its first or its
/// second entry.
const std::optional<uint32_t> kCompileThresholds[] = {std::nullopt, 0, 1};

std::string describeThreshold(std::optional<uint32_t> threshold) {
  return threshold ? "compiled after " + std::to_string(*threshold) +
                         " entries"
                   : "interpreted";
}

/// Runs a new machine of `program` for at most `maxSteps` steps, stepping
/// one at a time (with an observer) or not, under `compileThreshold`.
RunState runFresh(const Program &program, uint64_t maxSteps, bool stepwise,
                  llvm::function_ref<void(Machine &)> setUp = {},
                  std::optional<uint32_t> compileThreshold = std::nullopt) {
  Machine machine(program);
  machine.setCompileThreshold(compileThreshold);
  if (setUp)
    setUp(machine);
  uint64_t observed = 0;
  RunResult result =
      stepwise ? machine.run(maxSteps, [&](const StepEvent &) { ++observed; })
               : machine.run(maxSteps);
  RunState state{result.reason,     result.steps,    result.pc, result.target,
                 result.exitStatus, machine.getPc(), {}};
  for (unsigned index = 0; index < kNumRegisters; ++index)
    state.registers[index] = machine.getRegister(index);
  if (stepwise) {
    EXPECT_EQ(observed, result.steps);
  }
  return state;
}

/// Every step limit up to a run's own length, and one past it, ends the run
/// where stepping through it ends; so does running it in pieces of
/// `pieceSteps` steps. Returns the whole run.
RunState expectBlocksStepAsTheSteppedRun(
    const Program &program, llvm::function_ref<void(Machine &)> setUp = {}) {
  RunState whole = runFresh(program, 100000, /*stepwise=*/true, setUp);
  EXPECT_NE(whole.reason, StopReason::StepLimit) << "the run must end";
  for (uint64_t limit = 0; limit <= whole.steps + 1; ++limit) {
    SCOPED_TRACE("step limit " + std::to_string(limit));
    RunState stepped = runFresh(program, limit, /*stepwise=*/true, setUp);
    for (std::optional<uint32_t> threshold : kCompileThresholds) {
      SCOPED_TRACE(describeThreshold(threshold));
      EXPECT_EQ(runFresh(program, limit, /*stepwise=*/false, setUp, threshold),
                stepped);
    }
  }
  struct Pieces {
    uint64_t steps;
    std::optional<uint32_t> threshold;
  };
  const Pieces pieces[] = {{1, std::nullopt}, {2, std::nullopt},
                           {3, std::nullopt}, {5, std::nullopt},
                           {64, std::nullopt}, {1, 0},
                           {3, 0},            {64, 0},
                           {2, 1},            {5, 1}};
  for (auto [pieceSteps, threshold] : pieces) {
    SCOPED_TRACE("pieces of " + std::to_string(pieceSteps) + " steps, " +
                 describeThreshold(threshold));
    Machine machine(program);
    machine.setCompileThreshold(threshold);
    if (setUp)
      setUp(machine);
    RunResult result{StopReason::StepLimit, 0, 0};
    for (uint64_t done = 0;
         done < whole.steps + 1 && result.reason == StopReason::StepLimit;
         done += pieceSteps)
      result = machine.run(pieceSteps);
    EXPECT_EQ(result.reason, whole.reason);
    EXPECT_EQ(machine.getSteps(), whole.steps);
    EXPECT_EQ(machine.getPc(), whole.machinePc);
    for (unsigned index = 0; index < kNumRegisters; ++index)
      EXPECT_EQ(machine.getRegister(index), whole.registers[index]) << index;
  }
  return whole;
}

TEST_F(MachineTest, StepLimitsInsideBlocksStopAtTheirStep) {
  // 0x000        addi a0, a0, 1 ... (a straight run of `length` additions of
  //              distinct powers of two, longer than a block may be)
  //              addi t1, t1, 1
  //              bne t1, t2, 0x000   (twice round, with t2 = 2)
  //              exit
  for (unsigned length : {1u, 2u, 5u, PreparedInstruction::kMaxBlockLength - 2,
                          PreparedInstruction::kMaxBlockLength,
                          2 * PreparedInstruction::kMaxBlockLength + 3,
                          4 * PreparedInstruction::kMaxBlockLength + 5}) {
    SCOPED_TRACE("a run of " + std::to_string(length));
    Program program(0x1000);
    for (unsigned i = 0; i < length; ++i)
      add<ADDI>(program, {reg(a0 + i % 2), reg(a0 + i % 2),
                          imm(12, int64_t(1) << (i % 11))});
    add<ADDI>(program, {reg(t1), reg(t1), imm(12, 1)});
    add<BNE>(program, {reg(t1), reg(t2), imm(13, -4 * int64_t(length + 1))});
    addExit(program);
    RunState whole = expectBlocksStepAsTheSteppedRun(
        program, [](Machine &machine) { machine.setRegister(t2, 2); });
    EXPECT_EQ(whole.reason, StopReason::Exit);
    EXPECT_EQ(whole.steps, 2 * (length + 2) + 2);

    // A limit inside the first run of additions stops at its step.
    uint64_t limit = length / 2 + 1;
    RunState limited = runFresh(program, limit, /*stepwise=*/false);
    EXPECT_EQ(limited.reason, StopReason::StepLimit);
    EXPECT_EQ(limited.steps, limit);
    EXPECT_EQ(limited.pc, 0x1000 + 4 * limit);
  }
}

TEST_F(MachineTest, AStoreIntoItsOwnBlockChangesTheRestOfTheBlock) {
  // 0x00 lui t0, upper           t0 = the word of `replacement`
  // 0x04 addi t0, t0, lower
  // 0x08 sw t0, offset(zero)     into the block it is in, after itself
  // 0x0C addi a0, a0, 1
  // 0x10 addi a0, a0, 2
  // 0x14 addi a0, a0, 4
  // 0x18 ebreak
  struct Case {
    const char *what;
    uint32_t offset;
    std::function<void(Program &)> replacement;
    StopReason reason;
    uint32_t pc;
    uint64_t steps;
    uint32_t a0;
  };
  const Case cases[] = {
      {"the next instruction", 0x0C,
       [&](Program &p) {
         add<ADDI>(p, {reg(a0), reg(a0), imm(12, 16)});
       },
       StopReason::Breakpoint, 0x18, 7, 16 + 2 + 4},
      {"a later one, now ending the block early", 0x10,
       [&](Program &p) { add<EBREAKOp>(p, {}); }, StopReason::Breakpoint, 0x10,
       5, 1},
      {"a later one, now a jump ending the block early", 0x14,
       [&](Program &p) {
         add<JAL>(p, {reg(ra), imm(21, 4)});
       },
       StopReason::Breakpoint, 0x18, 7, 1 + 2},
      {"its end, now running on past the program", 0x18,
       [&](Program &p) {
         add<ADDI>(p, {reg(a0), reg(a0), imm(12, 8)});
       },
       StopReason::FetchOutsideProgram, 0x1C, 7, 1 + 2 + 4 + 8},
      {"a later one, now no instruction", 0x14,
       [&](Program &p) { p.appendWord(&context, 0xFFFFFFFF); },
       StopReason::IllegalInstruction, 0x14, 5, 1 + 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Program replacement;
    c.replacement(replacement);
    uint32_t word = replacement.getWord(0);
    uint32_t upper = (word + 0x800) & 0xFFFFF000u;
    Program program;
    add<LUI>(program, {reg(t0), imm(32, upper)});
    add<ADDI>(program,
              {reg(t0), reg(t0), imm(12, static_cast<int32_t>(word - upper))});
    add<SW>(program, {reg(t0), reg(zero), imm(12, c.offset)});
    add<ADDI>(program, {reg(a0), reg(a0), imm(12, 1)});
    add<ADDI>(program, {reg(a0), reg(a0), imm(12, 2)});
    add<ADDI>(program, {reg(a0), reg(a0), imm(12, 4)});
    add<EBREAKOp>(program, {});
    RunState whole = expectBlocksStepAsTheSteppedRun(program);
    EXPECT_EQ(whole.reason, c.reason);
    EXPECT_EQ(whole.pc, c.pc);
    EXPECT_EQ(whole.steps, c.steps);
    EXPECT_EQ(whole.registers[a0], c.a0);
  }
}

TEST_F(MachineTest, BranchesIntoTheMiddleOfABlockRunItsRest) {
  // 0x00 addi a0, a0, 1
  // 0x04 addi a0, a0, 2
  // 0x08 addi a0, a0, 4      <- the branch's target
  // 0x0C addi a0, a0, 8
  // 0x10 addi t1, t1, 1
  // 0x14 blt t1, t2, 0x08    (t2 = 3)
  // 0x18 jal zero, 0x04      (the first time round: a0 < 64)
  // ...  exit
  Program program;
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, 1)});
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, 2)});
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, 4)});
  add<ADDI>(program, {reg(a0), reg(a0), imm(12, 8)});
  add<ADDI>(program, {reg(t1), reg(t1), imm(12, 1)});
  add<BLT>(program, {reg(t1), reg(t2), imm(13, -12)});
  add<ADDI>(program, {reg(a1), reg(zero), imm(12, 64)});
  add<BGE>(program, {reg(a0), reg(a1), imm(13, 8)});
  add<JAL>(program, {reg(zero), imm(21, -28)});
  addExit(program);
  RunState whole = expectBlocksStepAsTheSteppedRun(
      program, [](Machine &machine) { machine.setRegister(t2, 3); });
  EXPECT_EQ(whole.reason, StopReason::Exit);
  // 1 + 2 + 3 * (4 + 8) = 39 with t1 = 3; then twice from 0x04 on (the
  // jal's target, inside the block from 0x00), the branch falling through:
  // 53, 67.
  EXPECT_EQ(whole.registers[a0], 67u);
  EXPECT_EQ(whole.steps, 6u + 2 * 4 + 3 + 2 * (5 + 3) - 1 + 2);
}

TEST_F(MachineTest, ABlockRunningOffTheProgramsEndStopsAtItsEnd) {
  for (unsigned length : {1u, 3u, PreparedInstruction::kMaxBlockLength,
                          PreparedInstruction::kMaxBlockLength + 1}) {
    SCOPED_TRACE("a program of " + std::to_string(length));
    Program program(0x2000);
    for (unsigned i = 0; i < length; ++i)
      add<ADDI>(program, {reg(a0), reg(a0), imm(12, 3)});
    RunState whole = expectBlocksStepAsTheSteppedRun(program);
    EXPECT_EQ(whole.reason, StopReason::FetchOutsideProgram);
    EXPECT_EQ(whole.steps, length);
    EXPECT_EQ(whole.pc, 0x2000 + 4 * length);
    EXPECT_EQ(whole.registers[a0], 3 * length);
    // The limit on the last instruction is a fetch outside too; one before
    // it stops at the last instruction.
    EXPECT_EQ(runFresh(program, length, false).reason,
              StopReason::FetchOutsideProgram);
    RunState before = runFresh(program, length - 1, false);
    EXPECT_EQ(before.reason, StopReason::StepLimit);
    EXPECT_EQ(before.pc, 0x2000 + 4 * (length - 1));
  }
}

//===----------------------------------------------------------------------===//
// Building programs
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, ProgramsRefuseWhatTheModelCannotRun) {
  Attribute label = LabelAttr::get(&context, "loop");
  EXPECT_EQ(refusal<LA>({reg(a0), imm(32, 0)}),
            "'mavotest.la' is not a machine instruction of this target");
  EXPECT_EQ(refusal<BEQ>({reg(a0), reg(a1), label}),
            "operand #2 of 'mavotest.beq' must be a 13-bit immediate, got "
            "#mavo.label<\"loop\"> : !mavo.label");
  EXPECT_EQ(refusal<ADDI>({reg(a0), reg(a1), imm(13, 0)}),
            "operand #2 of 'mavotest.addi' must be a 12-bit immediate, got "
            "#mavo.imm<13, 0> : !mavo.imm<13>");
  EXPECT_EQ(refusal<ADD>({reg(a0), reg(a1)}),
            "'mavotest.add' takes 3 operands, got 2");
  EXPECT_EQ(refusal<ADD>({reg(a0), reg(a1), imm(12, 0)}),
            "operand #2 of 'mavotest.add' must be an integer register, got "
            "#mavo.imm<12, 0> : !mavo.imm<12>");
  EXPECT_EQ(refusal<vorlu::mavo::ConstantOp>({}),
            "'mavo.constant' is not a machine instruction of this target");
}

TEST_F(MachineTest, ProgramKeepsWordsAndAssemblyForTraces) {
  Program program(0x10);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 42)});
  add<BNE>(program, {reg(a0), reg(zero), imm(13, -4)});
  EXPECT_EQ(program.size(), 2u);
  EXPECT_EQ(program.getEndAddress(), 0x18u);
  EXPECT_EQ(program.lookup(0x14), std::optional<size_t>(1));
  EXPECT_EQ(program.lookup(0x16), std::nullopt);
  EXPECT_EQ(program.lookup(0x18), std::nullopt);
  EXPECT_EQ(program.lookup(0xC), std::nullopt);
  EXPECT_EQ(program.getWord(1), 0xFE051EE3u);
  EXPECT_EQ(program.getAssembly(0), "addi a0, zero, 42");
  EXPECT_EQ(program.getAssembly(1), "bne a0, zero, 8188");
}

//===----------------------------------------------------------------------===//
// Words
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, WordsRunThroughTheDecoderAsTheirInstructions) {
  // addi a0, zero, 42; slli a0, a0, 1; addi a7, zero, 93; ecall
  Program fromWords(0x100);
  for (uint32_t word : {0x02A00513u, 0x00151513u, 0x05D00893u, 0x00000073u})
    fromWords.appendWord(&context, word);
  Program fromOps(0x100);
  add<ADDI>(fromOps, {reg(a0), reg(zero), imm(12, 42)});
  add<SLLI>(fromOps, {reg(a0), reg(a0), imm(5, 1)});
  addExit(fromOps);

  ASSERT_EQ(fromWords.size(), fromOps.size());
  for (size_t i = 0; i < fromOps.size(); ++i) {
    EXPECT_EQ(fromWords.getWord(i), fromOps.getWord(i));
    EXPECT_EQ(fromWords.getAssembly(i), fromOps.getAssembly(i));
    EXPECT_EQ(fromWords.getInstructions()[i].kind,
              fromOps.getInstructions()[i].kind);
    EXPECT_EQ(fromWords.getInstructions()[i].immediate,
              fromOps.getInstructions()[i].immediate);
  }
  RunResult result = Machine(fromWords).run(10);
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(result.exitStatus, 84u);
}

TEST_F(MachineTest, WordsThatAreNoInstructionStopTheRunWhereReached) {
  // fence, an all-zero word, a compressed encoding: not instructions here.
  for (uint32_t word : {0x0FF0000Fu, 0x00000000u, 0x00004501u}) {
    SCOPED_TRACE(word);
    Program program(0x100);
    program.appendWord(&context, 0x02A00513); // addi a0, zero, 42
    program.appendWord(&context, word);
    addExit(program);
    EXPECT_EQ(program.getOperationName(1), std::nullopt);
    EXPECT_EQ(program.getAssembly(1), "<illegal>");
    EXPECT_EQ(program.getWord(1), word);
    Machine machine(program);
    EXPECT_EQ(machine.getMemory().read(0x104, 4), word);
    RunResult result = machine.run(10);
    EXPECT_EQ(result.reason, StopReason::IllegalInstruction);
    EXPECT_EQ(result.pc, 0x104u);
    EXPECT_EQ(result.steps, 1u);
  }
}

TEST_F(MachineTest, StoresIntoTheProgramChangeWhatRuns) {
  // 0x00 lui t0, 0x00700000      t0 = 0x00700000
  // 0x04 addi t0, t0, 0x513      t0 = 0x00700513: addi a0, zero, 7
  // 0x08 sw t0, 16(zero)         over the instruction at 0x10
  // 0x0C sh zero, 22(zero)       upper half of the word at 0x14: 0x00000073
  // 0x10 addi a0, zero, 1        (runs as addi a0, zero, 7)
  // 0x14 ebreak                  (runs as ecall, exit)
  Program program;
  add<LUI>(program, {reg(t0), imm(32, 0x00700000)});
  add<ADDI>(program, {reg(t0), reg(t0), imm(12, 0x513)});
  add<SW>(program, {reg(t0), reg(zero), imm(12, 16)});
  add<SH>(program, {reg(zero), reg(zero), imm(12, 22)});
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 1)});
  add<EBREAKOp>(program, {});
  Machine machine(program);
  machine.setRegister(a7, kExitCall);
  RunResult result = machine.run(10);
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(result.exitStatus, 7u);
  EXPECT_EQ(machine.getProgram().getAssembly(4), "addi a0, zero, 7");
  EXPECT_EQ(machine.getProgram().getAssembly(5), "ecall");
  // The caller's program is not changed.
  EXPECT_EQ(program.getAssembly(4), "addi a0, zero, 1");

  // A byte written from outside (the opcode byte) makes the first
  // instruction no instruction.
  Machine patched(program);
  patched.writeMemory(0x0, {0x7F});
  EXPECT_EQ(patched.run(10).reason, StopReason::IllegalInstruction);
}

//===----------------------------------------------------------------------===//
// The end of the address space
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, AStoreWrappingAroundMemoryReloadsTheProgramAtZero) {
  // sw zero, -1(zero) writes 0xFFFFFFFF and 0-2: the first word's low three
  // bytes. The run ends at the step limit, and the word is reloaded.
  Program program;
  add<SW>(program, {reg(zero), reg(zero), imm(12, -1)});
  add<EBREAKOp>(program, {});
  Machine machine(program);
  RunResult result = machine.run(1);
  EXPECT_EQ(result.reason, StopReason::StepLimit);
  EXPECT_EQ(result.steps, 1u);
  EXPECT_EQ(machine.getProgram().getWord(0), 0xFE000000u);
  EXPECT_EQ(machine.run(10).reason, StopReason::Breakpoint);
}

TEST_F(MachineTest, WritesFrom0xFFFFFFFCChangeTheInstructionsTheyReach) {
  Program program;
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 1)});
  addExit(program);
  Machine machine(program);
  // The last word of memory, then ebreak over the first instruction.
  EXPECT_TRUE(machine.writeMemory(
      0xFFFFFFFC, {0x11, 0x22, 0x33, 0x44, 0x73, 0x00, 0x10, 0x00}));
  EXPECT_EQ(machine.getMemory().read(0xFFFFFFFC, 4), 0x44332211u);
  EXPECT_EQ(machine.getProgram().getAssembly(0), "ebreak");
  RunResult result = machine.run(10);
  EXPECT_EQ(result.reason, StopReason::Breakpoint);
  EXPECT_EQ(result.pc, 0u);
}

TEST_F(MachineTest, AProgramEndingAtTheTopOfMemoryIsPatchedAtItsLastWord) {
  // sw a1, 0(a0) with a0 = 0xFFFFFFFC stores over the last instruction.
  Program program(0xFFFFFFF8);
  add<SW>(program, {reg(a1), reg(a0), imm(12, 0)});
  add<EBREAKOp>(program, {});
  Machine machine(program);
  machine.setRegister(a0, 0xFFFFFFFC);
  machine.setRegister(a1, 0x00500513); // addi a0, zero, 5
  RunResult result = machine.run(10);
  EXPECT_EQ(machine.getProgram().getAssembly(1), "addi a0, zero, 5");
  EXPECT_EQ(machine.getRegister(a0), 5u);
  // Past the last word, the pc wraps around to 0, outside the program.
  EXPECT_EQ(result.reason, StopReason::FetchOutsideProgram);
  EXPECT_EQ(result.pc, 0u);
  EXPECT_EQ(result.steps, 2u);
}

//===----------------------------------------------------------------------===//
// Memory limit and calls
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, AStoreBeyondTheMemoryLimitEndsTheRunWithoutCompleting) {
  // Stores a page apart: the program's page and two more fit in 3 pages.
  Program program;
  add<ADDI>(program, {reg(t1), reg(zero), imm(12, 1)});
  add<SLLI>(program, {reg(t1), reg(t1), imm(5, 12)});
  add<ADD>(program, {reg(t0), reg(t0), reg(t1)});
  add<SW>(program, {reg(t1), reg(t0), imm(12, 0)});
  add<JAL>(program, {reg(zero), imm(21, -8)});
  for (std::optional<uint32_t> threshold : kCompileThresholds) {
    SCOPED_TRACE(describeThreshold(threshold));
    Machine machine(program);
    machine.setCompileThreshold(threshold);
    machine.setMemoryLimit(3 * Memory::kPageSize);
    RunResult result = machine.run(1000);
    EXPECT_EQ(result.reason, StopReason::MemoryLimit);
    EXPECT_EQ(result.pc, 12u);
    EXPECT_EQ(machine.getRegister(t0), 0x3000u);
    EXPECT_EQ(machine.getMemory().getPageCount(), 3u);
    EXPECT_EQ(machine.getMemory().read(0x3000, 4), 0u);
    EXPECT_EQ(result.steps, 2u + 3 * 2 + 1);
    EXPECT_EQ(getProcessExitStatus(result), 137);
    EXPECT_EQ(machine.getCompiledRegionCount() != 0, threshold.has_value());
  }
}

TEST_F(MachineTest, AHotLoopRunsAsOneCompiledRegion) {
  // 0x00 lui t0, 0x10 / addi t0, t0, 0   t0 = 0x10000 iterations
  // 0x08 lw t1, -4(sp) / addi t1, t1, 3 / sw t1, -4(sp)
  // 0x14 addi t0, t0, -1
  // 0x18 bne t0, zero, 0x08
  // 0x1C exit
  Program program;
  add<LUI>(program, {reg(t0), imm(32, 0x10000)});
  add<ADDI>(program, {reg(t0), reg(t0), imm(12, 0)});
  add<LWOp>(program, {reg(t1), reg(sp), imm(12, -4)});
  add<ADDI>(program, {reg(t1), reg(t1), imm(12, 3)});
  add<SW>(program, {reg(t1), reg(sp), imm(12, -4)});
  add<ADDI>(program, {reg(t0), reg(t0), imm(12, -1)});
  add<BNE>(program, {reg(t0), reg(zero), imm(13, -16)});
  addExit(program);
  const uint64_t steps = 2 + 5 * 0x10000 + 2;
  // Hot after 0, 1 or 100 entries: the loop's block or the first one, whose
  // region holds the loop, is compiled once and runs the rest.
  for (uint32_t threshold : {0u, 1u, 100u}) {
    SCOPED_TRACE(describeThreshold(threshold));
    Machine machine(program);
    machine.setCompileThreshold(threshold);
    machine.setRegister(sp, 0x40800000);
    RunResult result = machine.run(steps + 10);
    EXPECT_EQ(result.reason, StopReason::Exit);
    EXPECT_EQ(result.steps, steps);
    EXPECT_EQ(machine.getMemory().read(0x40800000 - 4, 4), 3u * 0x10000);
    EXPECT_EQ(machine.getRegister(t1), 3u * 0x10000);
    EXPECT_EQ(machine.getCompiledRegionCount(), 1u);
  }
}

TEST_F(MachineTest, WriteCallsGoToTheirStreamsAndReturnTheirSize) {
  // write(a0, 0x100, 3) for descriptors 1, 2 and 5, each result in s-like
  // registers, then exit_group.
  Program program;
  auto write = [&](unsigned descriptor, unsigned result) {
    add<ADDI>(program, {reg(a0), reg(zero), imm(12, descriptor)});
    add<ADDI>(program, {reg(a1), reg(zero), imm(12, 0x100)});
    add<ADDI>(program, {reg(a2), reg(zero), imm(12, 3)});
    add<ADDI>(program, {reg(a7), reg(zero), imm(12, kWriteCall)});
    add<ECALLOp>(program, {});
    add<ADD>(program, {reg(result), reg(a0), reg(zero)});
  };
  write(1, t0);
  write(2, t1);
  write(5, t2);
  add<ADDI>(program, {reg(a0), reg(zero), imm(12, 0x101)});
  add<ADDI>(program, {reg(a7), reg(zero), imm(12, kExitGroupCall)});
  add<ECALLOp>(program, {});
  Machine machine(program);
  machine.writeMemory(0x100, {'o', 'k', '\n', 'x'});
  std::string out, err;
  llvm::raw_string_ostream outStream(out), errStream(err);
  machine.setOutputStream(1, &outStream);
  machine.setOutputStream(2, &errStream);
  RunResult result = machine.run(100);
  EXPECT_EQ(out, "ok\n");
  EXPECT_EQ(err, "ok\n");
  EXPECT_EQ(machine.getRegister(t0), 3u);
  EXPECT_EQ(machine.getRegister(t1), 3u);
  EXPECT_EQ(machine.getRegister(t2), static_cast<uint32_t>(-9)); // EBADF
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(getProcessExitStatus(result), 1);
}

TEST_F(MachineTest, EveryStopHasItsOwnProcessExitStatus) {
  const StopReason reasons[] = {
      StopReason::Breakpoint,         StopReason::UnsupportedCall,
      StopReason::MisalignedJump,     StopReason::FetchOutsideProgram,
      StopReason::IllegalInstruction, StopReason::StepLimit,
      StopReason::MemoryLimit};
  std::set<int> statuses;
  for (StopReason reason : reasons) {
    int status = getProcessExitStatus({reason, 0, 0});
    EXPECT_GT(status, kToolErrorStatus) << stringifyStopReason(reason).str();
    statuses.insert(status);
  }
  EXPECT_EQ(statuses.size(), std::size(reasons));
  RunResult exit{StopReason::Exit, 1, 0};
  exit.exitStatus = 0x12A;
  EXPECT_EQ(getProcessExitStatus(exit), 0x2A);
}

//===----------------------------------------------------------------------===//
// ELF executables
//===----------------------------------------------------------------------===//

/// An ELF executable built by LLVM's ObjectYAML from `yaml`.
std::string buildELF(StringRef yaml) {
  std::string bytes;
  llvm::raw_string_ostream os(bytes);
  llvm::yaml::Input input(yaml);
  EXPECT_TRUE(llvm::yaml::convertYAML(
      input, os, [](const llvm::Twine &m) { ADD_FAILURE() << m.str(); }));
  return bytes;
}

/// Text at 0x10000: lui a1, 0x11; lw a0, 4(a1); sw a0, 8(a1); a7 = 94;
/// ecall. Data at 0x11000: 8 bytes, then bss up to 0x20.
constexpr StringLiteral kProgramYAML = R"(--- !ELF
FileHeader:
  Class:   ELFCLASS32
  Data:    ELFDATA2LSB
  Type:    ET_EXEC
  Machine: EM_RISCV
  Entry:   0x10004
ProgramHeaders:
  - Type:     PT_LOAD
    Flags:    [ PF_R, PF_X ]
    FirstSec: .text
    LastSec:  .text
    VAddr:    0x10000
  - Type:     PT_LOAD
    Flags:    [ PF_R, PF_W ]
    FirstSec: .data
    LastSec:  .data
    VAddr:    0x11000
    MemSize:  0x20
Sections:
  - Name:    .text
    Type:    SHT_PROGBITS
    Flags:   [ SHF_ALLOC, SHF_EXECINSTR ]
    Address: 0x10000
    Content: "00100073b715010003a5450023a4a5009308e0057300000000"
  - Name:    .data
    Type:    SHT_PROGBITS
    Flags:   [ SHF_ALLOC, SHF_WRITE ]
    Address: 0x11000
    Content: "0102030405060708"
Symbols:
  - Name:    value
    Section: .data
    Value:   0x11004
  - Name:    _start
    Section: .text
    Value:   0x10004
    Binding: STB_GLOBAL
...
)";

TEST_F(MachineTest, AnELFExecutableLoadsAndRunsInOneCall) {
  std::string elf = buildELF(kProgramYAML);
  llvm::MemoryBufferRef buffer(elf, "program");
  ASSERT_TRUE(Executable::isELF(elf));
  llvm::Expected<Executable> executable = Executable::fromELF(&context, buffer);
  ASSERT_TRUE(bool(executable)) << llvm::toString(executable.takeError());
  EXPECT_EQ(executable->getEntry(), 0x10004u);
  EXPECT_EQ(executable->lookupSymbol("value"), 0x11004u);
  EXPECT_EQ(executable->lookupSymbol("_start"), 0x10004u);
  EXPECT_EQ(executable->getProgram().getBaseAddress(), 0x10000u);

  llvm::Expected<std::unique_ptr<Machine>> machine =
      loadMachine(&context, buffer);
  ASSERT_TRUE(bool(machine)) << llvm::toString(machine.takeError());
  EXPECT_EQ((*machine)->getPc(), 0x10004u);
  EXPECT_EQ((*machine)->getRegister(sp), kStackTop);
  RunResult result = (*machine)->run(100);
  EXPECT_EQ(result.reason, StopReason::Exit);
  EXPECT_EQ(result.exitStatus, 0x08070605u);
  EXPECT_EQ((*machine)->getMemory().read(0x11008, 4), 0x08070605u);

  // The same in one call from the executable, with the final state.
  llvm::Expected<FinalState> state = runExecutable(*executable);
  ASSERT_TRUE(bool(state)) << llvm::toString(state.takeError());
  EXPECT_EQ(state->result.steps, 5u);
  EXPECT_EQ(state->registers[a0], 0x08070605u);
  EXPECT_EQ(state->exitStatus, 5);

  // A memory limit below what the segments need refuses the load.
  RunOptions small;
  small.maxMemory = Memory::kPageSize;
  llvm::Expected<std::unique_ptr<Machine>> refused =
      loadMachine(*executable, small);
  ASSERT_FALSE(bool(refused));
  EXPECT_EQ(llvm::toString(refused.takeError()),
            "the program needs more memory than the limit of 4096 bytes");
}

TEST_F(MachineTest, ALaidOutProgramLoadsAndRunsInOneCallFromStart) {
  // _start is the entry; the first instruction is skipped.
  constexpr StringLiteral source = R"(
    %zero = mavo.constant #mavotest.zero
    %a0 = mavo.constant #mavotest.a0
    %a7 = mavo.constant #mavotest.a7
    %one = mavo.constant #mavo.imm<12, 1>
    %two = mavo.constant #mavo.imm<12, 2>
    %exit = mavo.constant #mavo.imm<12, 93>
    %start = mavo.constant #mavo.label<"_start">
    mavotest.addi %a0, %zero, %one
    mavo.label %start
    mavotest.addi %a0, %a0, %two
    mavotest.addi %a7, %zero, %exit
    mavotest.ecall
  )";
  Block block;
  ASSERT_TRUE(
      succeeded(parseSourceString(source, &block, ParserConfig(&context))));
  program::LayoutOptions layoutOptions;
  layoutOptions.textAddress = 0x1000;
  FailureOr<FinalState> state = runProgram(&context, block, layoutOptions);
  ASSERT_TRUE(succeeded(state));
  EXPECT_EQ(state->result.reason, StopReason::Exit);
  EXPECT_EQ(state->registers[a0], 2u);
  EXPECT_EQ(state->registers[sp], kStackTop);
  EXPECT_EQ(state->result.steps, 3u);
  EXPECT_EQ(state->exitStatus, 2);

  llvm::SourceMgr noSource;
  noSource.AddNewSourceBuffer(llvm::MemoryBuffer::getMemBuffer(""),
                              llvm::SMLoc());
  FailureOr<program::ProgramLayout> layout = program::ProgramLayout::compute(
      &context, block, layoutOptions, program::SourceValueNames(noSource));
  ASSERT_TRUE(succeeded(layout));
  RunOptions options;
  options.entry = 0x1000;
  llvm::Expected<std::unique_ptr<Machine>> machine =
      loadMachine(*layout, options);
  ASSERT_TRUE(bool(machine)) << llvm::toString(machine.takeError());
  EXPECT_EQ((*machine)->run(10).exitStatus, 3u);
}

TEST_F(MachineTest, ELFFilesThatCannotRunAreRefusedWithOneLine) {
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {"EM_RISCV", "EM_X86_64",
       "an ELF file for x86_64 (machine 62), not RISC-V (machine 243)"},
      {"ELFCLASS32", "ELFCLASS64",
       "a 64-bit ELF file (ELFCLASS64); the model runs 32-bit RISC-V "
       "executables (ELFCLASS32)"},
      {"ELFDATA2LSB", "ELFDATA2MSB",
       "a big-endian ELF file; RISC-V executables are little-endian "
       "(ELFDATA2LSB)"},
      {"VAddr:    0x11000", "VAddr:    0x10010",
       "segments 0 and 1 overlap (0x10000-0x10019 and 0x10010-0x10030)"},
      {"VAddr:    0x11000", "VAddr:    0xFFFFFFF0",
       "segment 1 at 0xfffffff0 of 0x20 bytes lies outside the 32-bit "
       "memory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.to);
    std::string yaml = kProgramYAML.str();
    size_t at = yaml.find(c.from);
    ASSERT_NE(at, std::string::npos);
    yaml.replace(at, c.from.size(), c.to);
    std::string elf = buildELF(yaml);
    llvm::Expected<Executable> executable =
        Executable::fromELF(&context, llvm::MemoryBufferRef(elf, "bad"));
    ASSERT_FALSE(bool(executable));
    EXPECT_EQ(llvm::toString(executable.takeError()), c.message);
  }
  // Truncated: the header cut short, then the text segment's bytes.
  std::string elf = buildELF(kProgramYAML);
  for (size_t size : {size_t(20), size_t(130)}) {
    llvm::Expected<Executable> executable = Executable::fromELF(
        &context,
        llvm::MemoryBufferRef(StringRef(elf).take_front(size), "cut"));
    ASSERT_FALSE(bool(executable));
    EXPECT_TRUE(StringRef(llvm::toString(executable.takeError()))
                    .starts_with("truncated ELF file: "));
  }
}

//===----------------------------------------------------------------------===//
// Report formats
//===----------------------------------------------------------------------===//

TEST_F(MachineTest, TracesShowTheExecutedWordAndWhatWasWritten) {
  Program program(0x100);
  add<SW>(program, {reg(a1), reg(zero), imm(12, 0x108)});
  add<SB>(program, {reg(a1), reg(sp), imm(12, -1)});
  add<EBREAKOp>(program, {});
  Machine machine(program);
  machine.setRegister(a1, 0x00500513); // addi a0, zero, 5
  machine.setRegister(sp, 0x1000);
  std::string listing, spike;
  llvm::raw_string_ostream listingStream(listing), spikeStream(spike);
  TraceWriter listingWriter(listingStream, machine, &context,
                            TraceFormat::Listing);
  TraceWriter spikeWriter(spikeStream, machine, &context, TraceFormat::Spike);
  machine.run(10, [&](const StepEvent &event) {
    listingWriter.writeStep(event);
    spikeWriter.writeStep(event);
  });
  EXPECT_EQ(listing, "00000100 10b02423  sw a1, 264(zero)                 "
                     "mem[00000108] = 00500513\n"
                     "00000104 feb10fa3  sb a1, -1(sp)                    "
                     "mem[00000fff] = 13\n"
                     "00000108 00500513  addi a0, zero, 5                 "
                     "x10/a0 = 00000005\n");
  EXPECT_EQ(spike,
            "core   0: 3 0x00000100 (0x10b02423) mem 0x00000108 0x00500513\n"
            "core   0: 3 0x00000104 (0xfeb10fa3) mem 0x00000fff 0x13\n"
            "core   0: 3 0x00000108 (0x00500513) x10 0x00000005\n");
}

TEST_F(MachineTest, SignaturesAreWordsWithAPartialLastOne) {
  Memory memory;
  memory.writeBytes(0x200, {0x2A, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0x11, 0x22});
  std::string text;
  llvm::raw_string_ostream os(text);
  writeSignature(os, memory, 0x200, 0x20A);
  EXPECT_EQ(text, "0000002a\ndeadbeef\n00002211\n");
  text.clear();
  writeSignature(os, memory, 0x200, 0x200);
  EXPECT_EQ(text, "");
  writeSignature(os, memory, 0xFFFFFFF8, 0xFFFFFFFF);
  EXPECT_EQ(text, "00000000\n00000000\n");
}

} // namespace
