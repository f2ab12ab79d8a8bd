//===- MachineTest.cpp - the executable RV32I model -----------------------===//
//
// Programs built from instruction operations and their operand attributes,
// run on the model: every reason a run stops, x0, the sparse memory, and the
// semantics of each instruction family at the boundary values where RV32I's
// signed and unsigned readings, extensions and shift amounts part ways.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Exec/Machine.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::LabelAttr;

namespace {

// ABI numbers of the registers the tests use.
enum : unsigned {
  zero = 0, ra = 1, sp = 2, t0 = 5, t1 = 6, t2 = 7, a0 = 10, a1 = 11,
  a2 = 12, a7 = 17, t6 = 31
};

class MachineTest : public ::testing::Test {
protected:
  MachineTest() { context.loadDialect<MAVOTestDialect>(); }

  Attribute reg(unsigned index) {
    return IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
  }
  Attribute imm(unsigned width, int64_t value) {
    return ImmediateAttr::get(&context,
                              APInt(width, static_cast<uint64_t>(value),
                                    /*isSigned=*/value < 0, /*implicitTrunc=*/true));
  }

  /// Appends `Op` with `operands`; the message of a refusal goes to `error`.
  template <typename Op>
  LogicalResult append(Program &program, ArrayRef<Attribute> operands,
                       std::string &error) {
    auto name = RegisteredOperationName::lookup(Op::getOperationName(),
                                                &context);
    EXPECT_TRUE(name.has_value());
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      error = diag.str();
      return success();
    });
    return program.append(*name, operands, [&] {
      return emitError(UnknownLoc::get(&context));
    });
  }

  /// Appends one instruction; the test fails if the program refuses it.
  template <typename Op>
  void add(Program &program, std::vector<Attribute> operands) {
    std::string error;
    EXPECT_TRUE(succeeded(append<Op>(program, operands, error))) << error;
  }

  /// The message with which a program refuses the instruction.
  template <typename Op>
  std::string refusal(std::vector<Attribute> operands) {
    Program program;
    std::string error;
    EXPECT_TRUE(failed(append<Op>(program, operands, error)));
    EXPECT_TRUE(program.empty());
    return error;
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
  add<ADDI>(program, {reg(a7), reg(zero), imm(12, 64)});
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
       [&](Program &p) { add<JAL>(p, {reg(ra), imm(21, 2)}); }, 2},
      {"taken branch by 6 bytes",
       [&](Program &p) { add<BEQ>(p, {reg(zero), reg(zero), imm(13, 6)}); },
       6},
      {"jalr to 2 + 1, whose bit 0 is cleared",
       [&](Program &p) { add<JALROp>(p, {reg(ra), reg(zero), imm(12, 3)}); },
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

} // namespace
