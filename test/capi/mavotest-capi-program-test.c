/* Builds, verifies, emits, decodes and runs a whole program through the C
   API, and shows what each misuse reports; then a program with data, as an
   executable too. */
// RUN: rm -f %t.elf
// RUN: mavotest-capi-program-test %t.o %t.elf 2>&1 | FileCheck %s
// RUN: llvm-objdump -d -M no-aliases %t.o | FileCheck %s --check-prefix=OBJ
// RUN: test -x %t.elf && qemu-riscv32 %t.elf | FileCheck %s --check-prefix=QEMU

#include "mavotest-c/Dialect.h"
#include "mavotest-c/Program.h"
#include "mlir-c/Diagnostics.h"
#include "mlir-c/IR.h"
#include "mlir-c/Pass.h"

#include <inttypes.h>
#include <stdio.h>

#define S mlirStringRefCreateFromCString
#define APPEND(b, mnemonic, ...)                                               \
  mavotestProgramBuilderAppend(b, S(mnemonic), MAVOTEST_OPERANDS(__VA_ARGS__))
#define R mavotestReg
#define I mavotestImm

static void print(MlirStringRef text, void *userData) {
  (void)userData;
  fwrite(text.data, 1, text.length, stdout);
}

static MlirLogicalResult printDiagnostic(MlirDiagnostic diagnostic,
                                         void *userData) {
  (void)userData;
  printf("diagnostic: ");
  mlirDiagnosticPrint(diagnostic, print, NULL);
  printf("\n");
  return mlirLogicalResultSuccess();
}

/* sum = 10 + 9 + ... + 1, then exit with it. */
static MlirModule buildLoop(MlirContext context) {
  MlirModule module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  mavotestProgramBuilderAppend(b, S("addi"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("zero"), mavotestImm(0)));
  mavotestProgramBuilderAppend(b, S("addi"), MAVOTEST_OPERANDS(mavotestReg("t0"), mavotestReg("x0"), mavotestImm(10)));
  mavotestProgramBuilderPlaceLabel(b, S("loop"));
  mavotestProgramBuilderAppend(b, S("add"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("a0"), mavotestReg("t0")));
  mavotestProgramBuilderAppend(b, S("mavotest.addi"), MAVOTEST_OPERANDS(mavotestReg("t0"), mavotestReg("t0"), mavotestImm(-1)));
  mavotestProgramBuilderAppend(b, S("bne"), MAVOTEST_OPERANDS(mavotestReg("t0"), mavotestReg("zero"), mavotestLabel("loop")));
  mavotestProgramBuilderAppend(b, S("addi"), MAVOTEST_OPERANDS(mavotestReg("a7"), mavotestReg("zero"), mavotestImm(93)));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  mavotestProgramBuilderDestroy(b);
  return module;
}

/* Starts at `_start` after an ebreak, writes "hi\n" from the stack to
   standard output and "hi" to standard error, stores 42 into the second word
   between begin_signature and end_signature, and exits with 7. */
static MlirModule buildWriter(MlirContext context) {
  MlirModule module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  mavotestProgramBuilderAppend(b, S("ebreak"), 0, NULL);
  mavotestProgramBuilderPlaceLabel(b, S("_start"));
  const char *text = "hi\n";
  for (int i = 0; i < 3; ++i) {
    APPEND(b, "addi", R("t0"), R("zero"), I(text[i]));
    APPEND(b, "sb", R("t0"), R("sp"), I(i - 4));
  }
  for (int fd = 1; fd <= 2; ++fd) {
    APPEND(b, "addi", R("a0"), R("zero"), I(fd));
    APPEND(b, "addi", R("a1"), R("sp"), I(-4));
    APPEND(b, "addi", R("a2"), R("zero"), I(4 - fd));
    APPEND(b, "addi", R("a7"), R("zero"), I(64));
    mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  }
  APPEND(b, "la", R("t1"), mavotestLabel("begin_signature"));
  APPEND(b, "addi", R("t2"), R("zero"), I(42));
  APPEND(b, "sw", R("t2"), R("t1"), I(4));
  APPEND(b, "addi", R("a0"), R("zero"), I(7));
  APPEND(b, "addi", R("a7"), R("zero"), I(93));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  mavotestProgramBuilderPlaceLabel(b, S("begin_signature"));
  APPEND(b, "addi", R("zero"), R("zero"), I(0));
  APPEND(b, "addi", R("zero"), R("zero"), I(0));
  mavotestProgramBuilderPlaceLabel(b, S("end_signature"));
  mavotestProgramBuilderDestroy(b);
  return module;
}

static void printOutput(MavotestMachine machine, int fd) {
  MlirStringRef output = mavotestMachineGetOutput(machine, fd);
  printf("fd %d: \"", fd);
  for (size_t i = 0; i < output.length; ++i)
    printf(output.data[i] == '\n' ? "\\n" : "%c", output.data[i]);
  printf("\"\n");
}

/* Runs `machine` and prints how the run ended and its standard output. */
static void printRun(const char *title, MavotestMachine machine,
                     uint64_t maxSteps) {
  MavotestRunResult result = mavotestMachineRun(machine, maxSteps);
  MlirStringRef reason = mavotestStopReasonGetName(result.reason);
  printf("%s: %.*s, status %d, steps %" PRIu64 "\n", title,
         (int)reason.length, reason.data,
         mavotestRunResultGetProcessExitStatus(result), result.steps);
  printOutput(machine, 1);
}

static void checkData(MlirContext context, const char *executablePath);

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s OBJECT-FILE EXECUTABLE-FILE\n", argv[0]);
    return 2;
  }
  MlirContext context = mavotestContextCreate();
  mlirContextAttachDiagnosticHandler(context, printDiagnostic, NULL, NULL);

  /* One constant per register, immediate and label, before every
     instruction, in the order of first use. */
  // CHECK-LABEL: built:
  // CHECK-NEXT: module {
  // CHECK-NEXT:   %[[A0:.*]] = mavo.constant #mavotest.a0
  // CHECK-NEXT:   %[[ZERO:.*]] = mavo.constant #mavotest.zero
  // CHECK-NEXT:   %[[C0:.*]] = mavo.constant #mavo.imm<12, 0>
  // CHECK-NEXT:   %[[T0:.*]] = mavo.constant #mavotest.t0
  // CHECK-NEXT:   %[[C10:.*]] = mavo.constant #mavo.imm<12, 10>
  // CHECK-NEXT:   %[[LOOP:.*]] = mavo.constant #mavo.label<"loop">
  // CHECK-NEXT:   %[[M1:.*]] = mavo.constant #mavo.imm<12, 4095>
  // CHECK-NEXT:   %[[A7:.*]] = mavo.constant #mavotest.a7
  // CHECK-NEXT:   %[[C93:.*]] = mavo.constant #mavo.imm<12, 93>
  // CHECK-NEXT:   mavotest.addi %[[A0]], %[[ZERO]], %[[C0]]
  // CHECK-NEXT:   mavotest.addi %[[T0]], %[[ZERO]], %[[C10]]
  // CHECK-NEXT:   mavo.label %[[LOOP]]
  // CHECK-NEXT:   mavotest.add %[[A0]], %[[A0]], %[[T0]]
  // CHECK-NEXT:   mavotest.addi %[[T0]], %[[T0]], %[[M1]]
  // CHECK-NEXT:   mavotest.bne %[[T0]], %[[ZERO]], %[[LOOP]] : !mavo.label
  // CHECK-NEXT:   mavotest.addi %[[A7]], %[[ZERO]], %[[C93]]
  // CHECK-NEXT:   mavotest.ecall
  // CHECK-NEXT: }
  // CHECK-NEXT: verifies: yes
  MlirModule module = buildLoop(context);
  printf("built:\n");
  mlirOperationPrint(mlirModuleGetOperation(module), print, NULL);
  printf("verifies: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramVerify(module)) ? "yes" : "no");

  /* The words, as llvm-mc encodes the same program. */
  // CHECK-LABEL: binary:
  // CHECK-NEXT: 513
  // CHECK-NEXT: A00293
  // CHECK-NEXT: 550533
  // CHECK-NEXT: FFF28293
  // CHECK-NEXT: FE029CE3
  // CHECK-NEXT: 5D00893
  // CHECK-NEXT: 73
  // CHECK-LABEL: standard assembly:
  // CHECK:      bne t0, zero, .-8
  // CHECK-LABEL: listing:
  // CHECK:      10000:{{.*}}00000513
  // CHECK:      10018:{{.*}}00000073
  MavotestOutputFormat formats[] = {MavotestOutputBinary,
                                    MavotestOutputStandardAssembly,
                                    MavotestOutputDialectAssembly,
                                    MavotestOutputListing};
  const char *titles[] = {"binary", "standard assembly", "dialect assembly",
                          "listing"};
  for (int i = 0; i < 4; ++i) {
    printf("%s:\n", titles[i]);
    if (mlirLogicalResultIsFailure(
            mavotestProgramEmit(module, formats[i], 0x10000, print, NULL)))
      printf("failed\n");
  }
  /* The object, disassembled by llvm-objdump. */
  // OBJ:      0: 00000513 addi a0, zero, 0x0
  // OBJ:      <loop>:
  // OBJ-NEXT: 8: 00550533 add a0, a0, t0
  // OBJ:      10: fe029ce3 bne t0, zero, 0x8 <loop>
  // OBJ:      18: 00000073 ecall
  // CHECK-LABEL: object: written
  printf("object: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramEmitToFile(
             module, MavotestOutputObject, 0, S(argv[1])))
             ? "written"
             : "failed");

  /* "-" is standard output, after what stdio holds for it (this output is
     a pipe, so stdio holds the line before). */
  // CHECK-NEXT: binary to standard output:
  // CHECK-NEXT: 513
  // CHECK-NEXT: A00293
  // CHECK:      {{^}}73
  printf("binary to standard output:\n");
  mavotestProgramEmitToFile(module, MavotestOutputBinary, 0x10000, S("-"));

  /* The model: the loop runs 10 times, then the exit call ends the run. */
  // CHECK-NEXT: stop: exit, status 55, steps 34, pc 00010018
  // CHECK-NEXT: a0 = 55, t0 = 0, first word 00000513
  MavotestMachine machine = mavotestMachineCreate(module, 0x10000);
  MavotestRunResult result = mavotestMachineRun(machine, 1000);
  MlirStringRef reason = mavotestStopReasonGetName(result.reason);
  printf("stop: %.*s, status %u, steps %" PRIu64 ", pc %08x\n",
         (int)reason.length, reason.data, result.exitStatus, result.steps,
         result.pc);
  printf("a0 = %u, t0 = %u, first word %08x\n",
         mavotestMachineGetRegister(
             machine, (unsigned)mavotestRegisterGetIndex(context, S("a0"))),
         mavotestMachineGetRegister(machine, 5),
         mavotestMachineReadMemory(machine, 0x10000, 4));
  mavotestMachineDestroy(machine);

  /* A step limit stops the run at the next instruction; registers set before
     the run count. */
  // CHECK-NEXT: stop: step limit, steps 3, pc 00010010, a0 = 110
  machine = mavotestMachineCreate(module, 0x10000);
  mavotestMachineSetPc(machine, 0x10004);
  mavotestMachineSetRegister(machine, 10, 100);
  result = mavotestMachineRun(machine, 3);
  reason = mavotestStopReasonGetName(result.reason);
  printf("stop: %.*s, steps %" PRIu64 ", pc %08x, a0 = %u\n",
         (int)reason.length, reason.data, result.steps, result.pc,
         mavotestMachineGetRegister(machine, 10));
  mavotestMachineDestroy(machine);

  /* One call lays the loop out, runs it and returns its final state. */
  // CHECK-NEXT: one call: exit, status 55, steps 34, pc 00010018, a0 = 55, t0 = 0, sp = 40800000
  MavotestFinalState state;
  if (mlirLogicalResultIsSuccess(mavotestProgramRun(module, 0x10000, 1000, &state))) {
    reason = mavotestStopReasonGetName(state.reason);
    printf("one call: %.*s, status %d, steps %" PRIu64 ", pc %08x, a0 = %u, "
           "t0 = %u, sp = %08x\n",
           (int)reason.length, reason.data, state.exitStatus, state.steps,
           state.pc, state.registers[10], state.registers[5],
           state.registers[2]);
  }
  // CHECK-NEXT: one call, 20 steps: step limit, status 124, steps 20
  if (mlirLogicalResultIsSuccess(mavotestProgramRun(module, 0, 20, &state))) {
    reason = mavotestStopReasonGetName(state.reason);
    printf("one call, 20 steps: %.*s, status %d, steps %" PRIu64 "\n",
           (int)reason.length, reason.data, state.exitStatus, state.steps);
  }
  // CHECK-NEXT: diagnostic: the text address 2 is not a 32-bit multiple of 4
  // CHECK-NEXT: one call at 2: failed
  printf("one call at 2: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramRun(module, 2, 20, &state))
             ? "ran"
             : "failed");
  /* Without the signature's labels there is no signature. */
  // CHECK-NEXT: diagnostic: the signature needs the labels begin_signature and end_signature, the first not after the second
  // CHECK-NEXT: signature: failed
  machine = mavotestMachineCreate(module, 0x10000);
  printf("signature: %s\n",
         mlirLogicalResultIsSuccess(mavotestMachineWriteSignature(machine, print, NULL))
             ? "written"
             : "failed");
  mavotestMachineDestroy(machine);

  /* The process exit status of each way a run ends: the low byte of a0 at an
     exit, a status of its own for every other stop. */
  // CHECK-NEXT: exit statuses: exit 52, breakpoint 133, unsupported call 159, misaligned jump 135, fetch outside 139, illegal instruction 132, step limit 124, memory limit 137
  MavotestStopReason reasons[] = {
      MavotestStopExit,           MavotestStopBreakpoint,
      MavotestStopUnsupportedCall, MavotestStopMisalignedJump,
      MavotestStopFetchOutsideProgram, MavotestStopIllegalInstruction,
      MavotestStopStepLimit,      MavotestStopMemoryLimit};
  const char *reasonTitles[] = {"exit", "breakpoint", "unsupported call",
                                "misaligned jump", "fetch outside",
                                "illegal instruction", "step limit",
                                "memory limit"};
  printf("exit statuses:");
  for (int i = 0; i < 8; ++i) {
    MavotestRunResult stop = {reasons[i], 0, 0, 0, 0x1234};
    printf("%s %s %d", i ? "," : "", reasonTitles[i],
           mavotestRunResultGetProcessExitStatus(stop));
  }
  printf("\n");

  /* A program that starts at _start, writes to both output descriptors and
     stores into its signature. */
  // CHECK-NEXT: writer: exit, status 7, steps 23, start 00010004
  // CHECK-NEXT: fd 1: "hi\n"
  // CHECK-NEXT: fd 2: "hi"
  // CHECK-NEXT: fd 3: ""
  // CHECK-NEXT: 00000013
  // CHECK-NEXT: 0000002a
  MlirModule writer = buildWriter(context);
  machine = mavotestMachineCreate(writer, 0x10000);
  uint32_t start = 0;
  mavotestMachineLookupSymbol(machine, S("_start"), &start);
  result = mavotestMachineRun(machine, 1000);
  reason = mavotestStopReasonGetName(result.reason);
  printf("writer: %.*s, status %d, steps %" PRIu64 ", start %08x\n",
         (int)reason.length, reason.data,
         mavotestRunResultGetProcessExitStatus(result), result.steps, start);
  for (int fd = 1; fd <= 3; ++fd)
    printOutput(machine, fd);
  mavotestMachineWriteSignature(machine, print, NULL);
  // CHECK-NEXT: lookup of a label never placed: not found
  printf("lookup of a label never placed: %s\n",
         mavotestMachineLookupSymbol(machine, S("nowhere"), &start) ? "found"
                                                                    : "not found");
  mavotestMachineDestroy(machine);

  /* The same run with every block compiled to host code on its first
     entry. */
  // CHECK-NEXT: writer compiled: exit, status 7, steps 23
  // CHECK-NEXT: fd 1: "hi\n"
  // CHECK-NEXT: compiled regions: {{[1-9][0-9]*$}}
  machine = mavotestMachineCreate(writer, 0x10000);
  mavotestMachineSetCompileThreshold(machine, 0);
  printRun("writer compiled", machine, 1000);
  printf("compiled regions: %" PRIu64 "\n",
         mavotestMachineGetCompiledRegionCount(machine));
  mavotestMachineDestroy(machine);

  /* The first store to the stack needs a page beyond the program's own. */
  // CHECK-NEXT: memory limit: memory limit, status 137, steps 1
  // CHECK-NEXT: fd 1: ""
  machine = mavotestMachineCreate(writer, 0x10000);
  mavotestMachineSetMemoryLimit(machine, 4096);
  printRun("memory limit", machine, 1000);
  mavotestMachineDestroy(machine);
  mlirModuleDestroy(writer);

  /* Decoding. */
  // CHECK-NEXT: decoded: mavotest.add, 3 operands: add a0, a1, a2
  // CHECK-NEXT: decoded 0xffffffff: no instruction
  MavotestDecodedInstruction decoded;
  if (mlirLogicalResultIsSuccess(mavotestDecodeWord(context, 0xC58533, &decoded))) {
    printf("decoded: %.*s, %d operands: ", (int)decoded.name.length,
           decoded.name.data, (int)decoded.numOperands);
    mavotestDecodedInstructionPrint(context, &decoded, print, NULL);
    printf("\n");
  }
  printf("decoded 0xffffffff: %s\n",
         mlirLogicalResultIsSuccess(mavotestDecodeWord(context, 0xFFFFFFFF, &decoded))
             ? "an instruction"
             : "no instruction");

  /* The passes of mavotest-opt, every one, through MLIR's pass pipeline
     parser. */
  // CHECK-NEXT: pipeline: parsed
  mavotestRegisterPasses();
  MlirPassManager passManager = mlirPassManagerCreate(context);
  printf("pipeline: %s\n",
         mlirLogicalResultIsSuccess(mlirParsePassPipeline(
             mlirPassManagerGetAsOpPassManager(passManager),
             S("builtin.module(canonicalize,cse,sccp,symbol-dce,"
                                "strip-debuginfo,print-op-stats{json})"), print, NULL))
             ? "parsed"
             : "refused");
  mlirPassManagerDestroy(passManager);
  mlirModuleDestroy(module);

  /* Misuse: each call fails with one error and builds nothing. */
  // CHECK-NEXT: diagnostic: no register is named 'q9'
  // CHECK-NEXT: diagnostic: immediate 4096 does not fit in 12 bits
  // CHECK-NEXT: diagnostic: immediate 32 does not fit in 5 bits
  // CHECK-NEXT: diagnostic: no instruction is named 'addiw'
  // CHECK-NEXT: diagnostic: 'add' takes 3 operands, not 2
  // CHECK-NEXT: diagnostic: 'add' takes a register, not the value 1
  // CHECK-NEXT: diagnostic: label name "1x" is not a symbol name
  // CHECK-NEXT: misuse built nothing: yes
  // CHECK-NEXT: unknown register attribute: null
  module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  MlirOperation built[] = {
      mavotestProgramBuilderAppend(b, S("addi"), MAVOTEST_OPERANDS(mavotestReg("q9"), mavotestReg("zero"), mavotestImm(0))),
      mavotestProgramBuilderAppend(b, S("addi"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("zero"), mavotestImm(4096))),
      mavotestProgramBuilderAppend(b, S("slli"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("a0"), mavotestImm(32))),
      mavotestProgramBuilderAppend(b, S("addiw"), MAVOTEST_OPERANDS(mavotestReg("a0"))),
      mavotestProgramBuilderAppend(b, S("add"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("a1"))),
      mavotestProgramBuilderAppend(b, S("add"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("a1"), mavotestImm(1))),
      mavotestProgramBuilderPlaceLabel(b, S("1x")),
  };
  int builtAny = 0;
  for (unsigned i = 0; i < sizeof(built) / sizeof(built[0]); ++i)
    builtAny |= !mlirOperationIsNull(built[i]);
  printf("misuse built nothing: %s\n", builtAny ? "no" : "yes");
  printf("unknown register attribute: %s\n",
         mlirAttributeIsNull(mavotestRegisterAttrGet(context, S("x32"))) ? "null"
                                                                         : "found");

  /* A branch to a label that is never placed fails to emit and to load,
     each with the layout's error, and writes nothing. */
  // CHECK-NEXT: diagnostic: 'mavotest.beq' op operand #2 is the label "nowhere", which is never placed in the program
  // CHECK-NEXT: emit: failed
  // CHECK-NEXT: diagnostic: 'mavotest.beq' op operand #2 is the label "nowhere", which is never placed in the program
  // CHECK-NEXT: machine: null
  mavotestProgramBuilderAppend(b, S("beq"), MAVOTEST_OPERANDS(mavotestReg("a0"), mavotestReg("a1"), mavotestLabel("nowhere")));
  printf("emit: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramEmit(
             module, MavotestOutputBinary, 0, print, NULL))
             ? "written"
             : "failed");
  machine = mavotestMachineCreate(module, 0);
  printf("machine: %s\n", mavotestMachineIsNull(machine) ? "null" : "loaded");
  mavotestProgramBuilderDestroy(b);
  mlirModuleDestroy(module);

  checkData(context, argv[2]);
  mlirContextDestroy(context);
  return 0;
}

/* At 0x20000 with its regions from 0x28000 on, the entry `main` after an
   ebreak: stores the digits 0 ... 9 into the region `digits` in a loop,
   writes them and the two bytes of `greeting` (at 0x30000 of its own) and
   exits with 0. */
static MlirModule buildDigits(MlirContext context) {
  MlirModule module = mlirModuleCreateEmpty(mlirLocationUnknownGet(context));
  mavotestProgramSetTextAddress(module, 0x20000);
  mavotestProgramSetDataAddress(module, 0x28000);
  mavotestProgramSetEntry(module, S("main"));
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  MavotestRegionLabel end = {S("digits_end"), 10};
  mavotestProgramBuilderAddMemoryRegion(b, S("digits"), 10, 4, S(""), 1, &end,
                                        true, NULL);
  uint64_t at = 0x30000;
  mavotestProgramBuilderAddMemoryRegion(b, S("greeting"), 4, 1, S("!\n"), 0,
                                        NULL, false, &at);
  mavotestProgramBuilderAppend(b, S("ebreak"), 0, NULL);
  mavotestProgramBuilderPlaceLabel(b, S("main"));
  APPEND(b, "la", R("t0"), mavotestRegion("digits"));
  APPEND(b, "addi", R("t1"), R("zero"), I(0));
  APPEND(b, "addi", R("t3"), R("zero"), I(10));
  mavotestProgramBuilderPlaceLabel(b, S("loop"));
  APPEND(b, "addi", R("t2"), R("t1"), I('0'));
  APPEND(b, "sb", R("t2"), R("t0"), I(0));
  APPEND(b, "addi", R("t0"), R("t0"), I(1));
  APPEND(b, "addi", R("t1"), R("t1"), I(1));
  APPEND(b, "bne", R("t1"), R("t3"), mavotestLabel("loop"));
  const char *regions[] = {"digits", "greeting"};
  int sizes[] = {10, 2};
  for (int i = 0; i < 2; ++i) {
    APPEND(b, "addi", R("a0"), R("zero"), I(1));
    APPEND(b, "la", R("a1"), mavotestRegion(regions[i]));
    APPEND(b, "addi", R("a2"), R("zero"), I(sizes[i]));
    APPEND(b, "addi", R("a7"), R("zero"), I(64));
    mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  }
  APPEND(b, "addi", R("a0"), R("zero"), I(0));
  APPEND(b, "addi", R("a7"), R("zero"), I(93));
  mavotestProgramBuilderAppend(b, S("ecall"), 0, NULL);
  mavotestProgramBuilderDestroy(b);
  return module;
}

/* Prints `size` bytes of the machine's memory from `symbol` on. */
static void printMemoryAt(MavotestMachine machine, const char *symbol,
                          intptr_t size) {
  uint32_t address = 0;
  uint8_t bytes[16] = {0};
  if (!mavotestMachineLookupSymbol(machine, S(symbol), &address) ||
      size > (intptr_t)sizeof(bytes)) {
    printf("%s: not found\n", symbol);
    return;
  }
  mavotestMachineReadBytes(machine, address, bytes, size);
  printf("%s at %08x:", symbol, address);
  for (intptr_t i = 0; i < size; ++i)
    printf(" %02x", bytes[i]);
  printf("\n");
}

/* The program with data: built, emitted, run on the model, written as an
   executable to `executablePath` (which qemu-riscv32 runs); then what its
   misuse reports. */
static void checkData(MlirContext context, const char *executablePath) {
  // CHECK-LABEL: data:
  // CHECK-NEXT: module attributes {mavo.data_address = 163840 : ui32, mavo.entry = "main", mavo.text_address = 131072 : ui32} {
  // CHECK-NEXT:   %{{.*}} = mavo.memory_region @digits size 10 align 4 labels {digits_end = 10 : i64} global ["digits", "digits_end"] : !mavo.memory<32>
  // CHECK-NEXT:   %{{.*}} = mavo.memory_region @greeting size 4 at 196608 bytes "!\0A" : !mavo.memory<32>
  // CHECK:        mavotest.la %{{.*}}, %{{.*}} : !mavo.memory<32>
  // CHECK:      verifies: yes
  printf("data:\n");
  MlirModule module = buildDigits(context);
  mlirOperationPrint(mlirModuleGetOperation(module), print, NULL);
  printf("\n");
  printf("verifies: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramVerify(module)) ? "yes"
                                                                   : "no");
  /* Laid out where the module says, not at the address the call gives. */
  // CHECK-LABEL: data listing:
  // CHECK:      20004 <main>:
  // CHECK-LABEL: data standard assembly:
  // CHECK:      .globl digits
  // CHECK:      .data
  // CHECK:      greeting:
  // CHECK-NEXT: .byte 33, 10
  // CHECK:      .bss
  // CHECK:      digits:
  // CHECK-NEXT: .zero 10
  // CHECK-NEXT: digits_end:
  printf("data listing:\n");
  mavotestProgramEmit(module, MavotestOutputListing, 0x10000, print, NULL);
  printf("data standard assembly:\n");
  mavotestProgramEmit(module, MavotestOutputStandardAssembly, 0x10000, print,
                      NULL);

  /* Run from `main`: the digits in the region and in the output. */
  // CHECK-LABEL: data run: exit, status 0, pc 000200{{.*}}
  // CHECK-NEXT: fd 1: "0123456789!\n"
  // CHECK-NEXT: digits at 00028000: 30 31 32 33 34 35 36 37 38 39
  // CHECK-NEXT: greeting at 00030000: 21 0a 00 00
  // CHECK-NEXT: digits_end at 0002800a:
  MavotestMachine machine = mavotestMachineCreate(module, 0x10000);
  MavotestRunResult result = mavotestMachineRun(machine, 1000);
  MlirStringRef reason = mavotestStopReasonGetName(result.reason);
  printf("data run: %.*s, status %d, pc %08x\n", (int)reason.length,
         reason.data, mavotestRunResultGetProcessExitStatus(result), result.pc);
  printOutput(machine, 1);
  printMemoryAt(machine, "digits", 10);
  printMemoryAt(machine, "greeting", 4);
  printMemoryAt(machine, "digits_end", 0);
  mavotestMachineDestroy(machine);

  /* The executable, which the RUN line runs under qemu-riscv32. */
  // QEMU: 0123456789!
  // CHECK-NEXT: executable: written
  printf("executable: %s\n",
         mlirLogicalResultIsSuccess(mavotestProgramEmitToFile(
             module, MavotestOutputExecutable, 0x10000, S(executablePath)))
             ? "written"
             : "failed");

  /* Misuse: each call fails with one error. */
  // CHECK-NEXT: diagnostic: a region named 'digits' exists already
  // CHECK-NEXT: diagnostic: no region is named 'nowhere'
  // CHECK-NEXT: diagnostic: the address 4294967296 is not a 32-bit address
  // CHECK-NEXT: diagnostic: label name "1x" is not a symbol name
  // CHECK-NEXT: data misuse: region null, la null, text address failed, entry failed
  MavotestProgramBuilder b = mavotestProgramBuilderCreate(module);
  MlirValue twice = mavotestProgramBuilderAddMemoryRegion(
      b, S("digits"), 4, 1, S(""), 0, NULL, false, NULL);
  MlirOperation la =
      APPEND(b, "la", R("t0"), mavotestRegion("nowhere"));
  mavotestProgramBuilderDestroy(b);
  MlirLogicalResult text =
      mavotestProgramSetTextAddress(module, (uint64_t)1 << 32);
  MlirLogicalResult entry = mavotestProgramSetEntry(module, S("1x"));
  printf("data misuse: region %s, la %s, text address %s, entry %s\n",
         mlirValueIsNull(twice) ? "null" : "made",
         mlirOperationIsNull(la) ? "null" : "made",
         mlirLogicalResultIsFailure(text) ? "failed" : "set",
         mlirLogicalResultIsFailure(entry) ? "failed" : "set");
  mlirModuleDestroy(module);
}
