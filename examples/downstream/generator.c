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
      mlirLogicalResultIsFailure(mavotestProgramEmitToFile(
          module, MavotestOutputStandardAssembly, 0x10000, S("-"))))
    return 1;
  /*! [emit] */
  /*! [run] */
  MavotestFinalState state;
  if (mlirLogicalResultIsFailure(
          mavotestProgramRun(module, 0x10000, 1000, &state)))
    return 1;
  uint32_t sum = state.registers[10]; /* a0 */
  printf("# exit %d after %d steps, a0 = %u\n", state.exitStatus,
         (int)state.steps, sum);
  int ok = state.reason == MavotestStopExit && sum == 55;
  /*! [run] */
  mlirModuleDestroy(module);
  mlirContextDestroy(context);
  return ok ? 0 : 1;
}
