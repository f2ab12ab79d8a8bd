/* A test generator in C: sums 10 + 9 + ... + 1 in a loop, emits the program
   as standard assembly, runs it on the model and checks a0 and the exit
   status. */
#include "mavotest-c/Program.h"

#include <stdio.h>

/*! [shorthands] */
#define S mlirStringRefCreateFromCString
#define EMIT(mnemonic, ...)                                                    \
  mavotestProgramBuilderAppend(b, S(mnemonic), MAVOTEST_OPERANDS(__VA_ARGS__))
/*! [shorthands] */

static void print(MlirStringRef text, void *userData) {
  fwrite(text.data, 1, text.length, (FILE *)userData);
}

int main(void) {
  /*! [build] */
  MlirContext context = mavotestContextCreate();
  MlirModule module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  EMIT("addi", mavotestReg("a0"), mavotestReg("zero"), mavotestImm(0));
  EMIT("addi", mavotestReg("t0"), mavotestReg("zero"), mavotestImm(10));
  mavotestProgramBuilderPlaceLabel(b, S("loop"));
  EMIT("add", mavotestReg("a0"), mavotestReg("a0"), mavotestReg("t0"));
  EMIT("addi", mavotestReg("t0"), mavotestReg("t0"), mavotestImm(-1));
  EMIT("bne", mavotestReg("t0"), mavotestReg("zero"), mavotestLabel("loop"));
  EMIT("addi", mavotestReg("a7"), mavotestReg("zero"), mavotestImm(93));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  mavotestProgramBuilderDestroy(b);
  /*! [build] */
  /*! [emit] */
  if (mlirLogicalResultIsFailure(mavotestProgramVerify(module)) ||
      mlirLogicalResultIsFailure(mavotestProgramEmit(
          module, MavotestOutputStandardAssembly, 0x10000, print, stdout)))
    return 1;
  /*! [emit] */
  /*! [run] */
  MavotestMachine machine = mavotestMachineCreate(module, 0x10000);
  MavotestRunResult result = mavotestMachineRun(machine, 1000);
  uint32_t sum = mavotestMachineGetRegister(machine, 10); /* a0 */
  printf("# exit %u after %d steps, a0 = %u\n", result.exitStatus,
         (int)result.steps, sum);
  int ok = result.reason == MavotestStopExit && sum == 55;
  /*! [run] */
  mavotestMachineDestroy(machine);
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return ok ? 0 : 1;
}
