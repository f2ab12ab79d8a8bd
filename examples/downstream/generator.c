/* A test generator in C: sums 10 + 9 + ... + 1 in a loop that also stores
   the digits 9 ... 0 into a memory region, writes them to standard output
   and exits with the sum; emits the program as standard assembly, runs it
   on the model and checks a0, the exit status and what it wrote. */
#include "mavotest-c/Program.h"

#include <stdio.h>

/*! [shorthands] */
#define S mlirStringRefCreateFromCString
#define EMIT(mnemonic, ...)                                                    \
  mavotestProgramBuilderAppend(b, S(mnemonic), MAVOTEST_OPERANDS(__VA_ARGS__))
/*! [shorthands] */

int main(void) {
  /*! [build] */
  MlirContext context = mavotestContextCreate();
  MlirModule module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  mavotestProgramBuilderAddMemoryRegion(b, S("digits"), 10, 1, S(""), 0, NULL,
                                        false, NULL);
  EMIT("la", mavotestReg("a1"), mavotestRegion("digits"));
  EMIT("addi", mavotestReg("a0"), mavotestReg("zero"), mavotestImm(0));
  EMIT("addi", mavotestReg("t0"), mavotestReg("zero"), mavotestImm(10));
  mavotestProgramBuilderPlaceLabel(b, S("loop"));
  EMIT("add", mavotestReg("a0"), mavotestReg("a0"), mavotestReg("t0"));
  EMIT("addi", mavotestReg("t1"), mavotestReg("t0"), mavotestImm('0' - 1));
  EMIT("sb", mavotestReg("t1"), mavotestReg("a1"), mavotestImm(0));
  EMIT("addi", mavotestReg("a1"), mavotestReg("a1"), mavotestImm(1));
  EMIT("addi", mavotestReg("t0"), mavotestReg("t0"), mavotestImm(-1));
  EMIT("bne", mavotestReg("t0"), mavotestReg("zero"), mavotestLabel("loop"));
  EMIT("addi", mavotestReg("s0"), mavotestReg("a0"), mavotestImm(0));
  EMIT("addi", mavotestReg("a0"), mavotestReg("zero"), mavotestImm(1));
  EMIT("la", mavotestReg("a1"), mavotestRegion("digits"));
  EMIT("addi", mavotestReg("a2"), mavotestReg("zero"), mavotestImm(10));
  EMIT("addi", mavotestReg("a7"), mavotestReg("zero"), mavotestImm(64));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  EMIT("addi", mavotestReg("a0"), mavotestReg("s0"), mavotestImm(0));
  EMIT("addi", mavotestReg("a7"), mavotestReg("zero"), mavotestImm(93));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  mavotestProgramBuilderDestroy(b);
  /*! [build] */
  /*! [emit] */
  if (mlirLogicalResultIsFailure(mavotestProgramVerify(module)) ||
      mlirLogicalResultIsFailure(mavotestProgramEmitToFile(
          module, MavotestOutputStandardAssembly, 0x10000, S("-"))))
    return 1;
  /*! [emit] */
  /*! [run] */
  MavotestMachine machine = mavotestMachineCreate(module, 0x10000);
  if (mavotestMachineIsNull(machine))
    return 1;
  MavotestRunResult run = mavotestMachineRun(machine, 1000);
  uint32_t sum = mavotestMachineGetRegister(machine, 10); /* a0 */
  MlirStringRef wrote = mavotestMachineGetOutput(machine, 1);
  printf("# exit %d after %d steps, a0 = %u, wrote %.*s\n",
         mavotestRunResultGetProcessExitStatus(run), (int)run.steps, sum,
         (int)wrote.length, wrote.data);
  int ok = run.reason == MavotestStopExit && sum == 55 &&
           mlirStringRefEqual(wrote, S("9876543210"));
  mavotestMachineDestroy(machine);
  /*! [run] */
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return ok ? 0 : 1;
}
