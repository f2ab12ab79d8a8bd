/*===- mavotest-c/Program.h - C API of whole test programs --------*- C -*-===*/
/*                                                                            */
/* Builds, verifies, emits and runs test programs from C (or from any        */
/* language that calls C, such as Python through ctypes). A program is an    */
/* MlirModule whose body holds the instructions; failures are reported as    */
/* MLIR diagnostics through the context's handlers                           */
/* (mlirContextAttachDiagnosticHandler), and the call returns a null handle  */
/* or a failed MlirLogicalResult.                                            */
/*                                                                            */
/*===----------------------------------------------------------------------===*/

#ifndef MAVOTEST_C_PROGRAM_H
#define MAVOTEST_C_PROGRAM_H

#include "mlir-c/IR.h"
#include "mlir-c/Support.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/*===----------------------------------------------------------------------===*/
/* Registration                                                               */
/*===----------------------------------------------------------------------===*/

/* Registers the passes that mavotest-opt offers (canonicalize, cse, sccp,
   symbol-dce, strip-debuginfo, print-op-stats), so that
   mlirParsePassPipeline understands them. Safe to call more than once. */
MLIR_CAPI_EXPORTED void mavotestRegisterPasses(void);

/* Adds every dialect a program may hold to `registry`: mavotest, its host
   dialect mavo, and func and arith, which programs may be wrapped in. */
MLIR_CAPI_EXPORTED void
mavotestRegisterProgramDialects(MlirDialectRegistry registry);

/* A context with the dialects of mavotestRegisterProgramDialects loaded. */
MLIR_CAPI_EXPORTED MlirContext mavotestContextCreate(void);

/*===----------------------------------------------------------------------===*/
/* Typed attributes                                                           */
/*===----------------------------------------------------------------------===*/

/* The register of an ABI name ("zero" ... "t6"), `x0` ... `x31`, or "f0";
   null when no register has that name. */
MLIR_CAPI_EXPORTED MlirAttribute mavotestRegisterAttrGet(MlirContext context,
                                                         MlirStringRef name);

/* `#mavo.imm<width, value>`; null, with an error, when `value` is neither a
   signed nor an unsigned value of `width` bits. */
MLIR_CAPI_EXPORTED MlirAttribute
mavotestImmediateAttrGet(MlirContext context, unsigned width, int64_t value);

/* `#mavo.label<"name">`; null, with an error, for a name that is no symbol
   name. */
MLIR_CAPI_EXPORTED MlirAttribute mavotestLabelAttrGet(MlirContext context,
                                                      MlirStringRef name);

/*===----------------------------------------------------------------------===*/
/* Building programs                                                          */
/*===----------------------------------------------------------------------===*/

/* One operand of an instruction as a generator writes it. */
typedef enum MavotestOperandKind {
  MavotestOperandRegister,
  MavotestOperandImmediate,
  MavotestOperandLabel,
  /* A memory region of the builder, by name: what an `la` loads the
     address of. */
  MavotestOperandRegion,
} MavotestOperandKind;

typedef struct MavotestOperand {
  MavotestOperandKind kind;
  /* The register, label or region name. */
  MlirStringRef name;
  /* The immediate, of the width of the instruction's operand. */
  int64_t value;
} MavotestOperand;

/* A register by name, an immediate by value, a label and a region by name
   (C strings). */
MLIR_CAPI_EXPORTED MavotestOperand mavotestReg(const char *name);
MLIR_CAPI_EXPORTED MavotestOperand mavotestImm(int64_t value);
MLIR_CAPI_EXPORTED MavotestOperand mavotestLabel(const char *name);
MLIR_CAPI_EXPORTED MavotestOperand mavotestRegion(const char *name);

/* Appends to the body of a module; makes one `mavo.constant` per register,
   immediate and label in the body, before every instruction. */
typedef struct MavotestProgramBuilder {
  void *ptr;
} MavotestProgramBuilder;

MLIR_CAPI_EXPORTED MavotestProgramBuilder
mavotestProgramBuilderCreate(MlirModule module);
MLIR_CAPI_EXPORTED void
mavotestProgramBuilderDestroy(MavotestProgramBuilder builder);

/* Appends the instruction `mnemonic` ("addi" or "mavotest.addi") with its
   operands in operand order; null, with an error, for an unknown mnemonic or
   register, a wrong operand count or an immediate that does not fit. */
MLIR_CAPI_EXPORTED MlirOperation mavotestProgramBuilderAppend(
    MavotestProgramBuilder builder, MlirStringRef mnemonic,
    intptr_t numOperands, const MavotestOperand *operands);

/* The operand count and array that mavotestProgramBuilderAppend takes, from
   a list of one or more operands (a C99 compound literal):
     mavotestProgramBuilderAppend(builder, name, MAVOTEST_OPERANDS(
         mavotestReg("a0"), mavotestReg("zero"), mavotestImm(1))); */
#define MAVOTEST_OPERANDS(...)                                                 \
  (intptr_t)(sizeof((MavotestOperand[]){__VA_ARGS__}) /                        \
             sizeof(MavotestOperand)),                                         \
      (MavotestOperand[]) { __VA_ARGS__ }

/* Places the label `name` before the next instruction. */
MLIR_CAPI_EXPORTED MlirOperation
mavotestProgramBuilderPlaceLabel(MavotestProgramBuilder builder,
                                 MlirStringRef name);

/* A label inside a memory region: its name and its offset from the region's
   start (0 to the region's size). */
typedef struct MavotestRegionLabel {
  MlirStringRef name;
  uint64_t offset;
} MavotestRegionLabel;

/* Declares a region of data memory (a `mavo.memory_region` of 32-bit
   addresses), before every instruction, and returns its memory, which a
   MavotestOperandRegion of `name` names: `size` bytes (at least 1), at a
   multiple of `alignment` (a power of two; 0 or 1 for none), starting with
   `initialBytes` (fewer than `size` or none: the rest, or all, zeros),
   with `numLabels` labels inside it, its name and labels global (seen by
   other objects) when `isGlobal`. `address`, when not NULL, fixes where it
   goes (a multiple of the alignment); else the layout places it in the
   data sections. Null, with an error, for a region that cannot be (a size
   of 0, a label past its end, a second region of one name). */
MLIR_CAPI_EXPORTED MlirValue mavotestProgramBuilderAddMemoryRegion(
    MavotestProgramBuilder builder, MlirStringRef name, uint64_t size,
    uint64_t alignment, MlirStringRef initialBytes, intptr_t numLabels,
    const MavotestRegionLabel *labels, bool isGlobal, const uint64_t *address);

/* Where the program goes and starts, as the module attributes
   `mavo.text_address`, `mavo.data_address` (where the regions without an
   address of their own begin) and `mavo.entry` (the label it starts at)
   say. Emitting, running and loading a machine lay the program out where
   these say, over the text address they are given. Fail, with an error,
   for an address past 32 bits or an entry that is no label name. */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestProgramSetTextAddress(MlirModule module, uint64_t address);
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestProgramSetDataAddress(MlirModule module, uint64_t address);
MLIR_CAPI_EXPORTED MlirLogicalResult mavotestProgramSetEntry(MlirModule module,
                                                             MlirStringRef name);

/* Verifies the program. */
MLIR_CAPI_EXPORTED MlirLogicalResult mavotestProgramVerify(MlirModule module);

/*===----------------------------------------------------------------------===*/
/* Emission                                                                   */
/*===----------------------------------------------------------------------===*/

typedef enum MavotestOutputFormat {
  /* Assembly that RISC-V assemblers read into exactly the binary's words. */
  MavotestOutputStandardAssembly,
  /* The instructions' own assembly texts, labels by name. */
  MavotestOutputDialectAssembly,
  /* One machine word per line, in hexadecimal. */
  MavotestOutputBinary,
  /* Address, word and assembly text per instruction; labels on their own
     lines. */
  MavotestOutputListing,
  /* An ELF32 RISC-V relocatable object file. */
  MavotestOutputObject,
  /* A statically linked ELF32 RISC-V executable, which qemu-riscv32 runs:
     the regions in its data sections, the entry at the program's entry
     label (`_start` by default) where placed, else at the first
     instruction. A file written is made executable. */
  MavotestOutputExecutable,
} MavotestOutputFormat;

/* Lays the program out from `textAddress` (a multiple of 4; the program's
   own text address instead, where it sets one) on and emits it
   as `format`, in one call of `callback`. Every instruction that cannot be
   emitted is reported; on failure nothing is written. */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestProgramEmit(MlirModule module, MavotestOutputFormat format,
                    uint64_t textAddress, MlirStringCallback callback,
                    void *userData);

/* The same into the file `path`, which is not created on failure; "-" is
   standard output, after what C's stdio holds for it (fflush(stdout)). */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestProgramEmitToFile(MlirModule module, MavotestOutputFormat format,
                          uint64_t textAddress, MlirStringRef path);

/*===----------------------------------------------------------------------===*/
/* Decoding                                                                   */
/*===----------------------------------------------------------------------===*/

/* The instruction a machine word encodes. */
typedef struct MavotestDecodedInstruction {
  /* The operation name, for example "mavotest.addi"; owned by the context. */
  MlirStringRef name;
  intptr_t numOperands;
  /* Register attributes and `#mavo.imm` of the operands' widths. */
  MlirAttribute operands[3];
} MavotestDecodedInstruction;

/* Fails, reporting nothing, when `word` is no instruction of this target. */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestDecodeWord(MlirContext context, uint32_t word,
                   MavotestDecodedInstruction *result);

/* Writes the decoded instruction's own assembly text, without newline. */
MLIR_CAPI_EXPORTED void
mavotestDecodedInstructionPrint(MlirContext context,
                                const MavotestDecodedInstruction *instruction,
                                MlirStringCallback callback, void *userData);

/*===----------------------------------------------------------------------===*/
/* Running on the executable model                                            */
/*===----------------------------------------------------------------------===*/

/* Why a run ended. */
typedef enum MavotestStopReason {
  /* ecall with a7 = 93 or 94: exit with the status in a0. */
  MavotestStopExit,
  MavotestStopBreakpoint,
  /* ecall with a call number the model does not serve in a7. */
  MavotestStopUnsupportedCall,
  MavotestStopMisalignedJump,
  MavotestStopFetchOutsideProgram,
  MavotestStopIllegalInstruction,
  MavotestStopStepLimit,
  /* A store needed memory beyond the memory limit. */
  MavotestStopMemoryLimit,
} MavotestStopReason;

typedef struct MavotestRunResult {
  MavotestStopReason reason;
  /* Instructions completed in this run. */
  uint64_t steps;
  /* The pc at the end: the stopping instruction, the address that could not
     be fetched, or the next instruction after the step limit. */
  uint32_t pc;
  /* The target of a misaligned jump. */
  uint32_t target;
  /* a0 at an exit. */
  uint32_t exitStatus;
} MavotestRunResult;

/* "exit", "breakpoint", "unsupported call", ... */
MLIR_CAPI_EXPORTED MlirStringRef
mavotestStopReasonGetName(MavotestStopReason reason);

/* The status a process running the program would end with, as mavotest-run
   exits: the low byte of a0 at an exit; 133 at a breakpoint, 132 at an
   illegal instruction, 139 at a fetch outside the program, 135 at a
   misaligned jump, 159 at an unsupported call (the statuses a shell shows
   for qemu-riscv32 ended by the matching signal), 124 at the step limit and
   137 at the memory limit. */
MLIR_CAPI_EXPORTED int
mavotestRunResultGetProcessExitStatus(MavotestRunResult result);

/* The state a program's run ends in. */
typedef struct MavotestFinalState {
  /* Why the run ended, the instructions it completed and where, as in
     MavotestRunResult. */
  MavotestStopReason reason;
  uint64_t steps;
  uint32_t pc;
  uint32_t target;
  /* x0 ... x31; a0 (x10) holds the status an exiting program gives. */
  uint32_t registers[32];
  /* The process exit status, as mavotestRunResultGetProcessExitStatus gives
     it. */
  int exitStatus;
} MavotestFinalState;

/* Lays the program out from `textAddress` (a multiple of 4; the program's
   own placement instead, where it sets one) on, loads it as
   mavotestMachineCreate does and runs it for at most `maxSteps`
   instructions, in one call; fills `state`. Fails, with the errors
   reported, when the program cannot be laid out or run. What the program
   writes is dropped; a machine keeps it (mavotestMachineGetOutput). */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestProgramRun(MlirModule module, uint64_t textAddress, uint64_t maxSteps,
                   MavotestFinalState *state);

/* A hart loaded with a program: 32 registers, x0 reading zero; sp (x2) at
   the top of the stack, 0x40800000, as under qemu-riscv32; the others zero;
   the pc at the program's entry label (`_start` unless it sets another)
   where the program places it, else at its first instruction; a sparse
   memory holding the program's words and regions. */
typedef struct MavotestMachine {
  void *ptr;
} MavotestMachine;

static inline bool mavotestMachineIsNull(MavotestMachine machine) {
  return !machine.ptr;
}

/* Lays the program out from `textAddress` on (the program's own placement
   instead, where it sets one) and loads it; null, with the
   errors reported, when it cannot be laid out or run. */
MLIR_CAPI_EXPORTED MavotestMachine mavotestMachineCreate(MlirModule module,
                                                         uint64_t textAddress);
MLIR_CAPI_EXPORTED void mavotestMachineDestroy(MavotestMachine machine);

/* Runs from the current pc for at most `maxSteps` instructions. */
MLIR_CAPI_EXPORTED MavotestRunResult mavotestMachineRun(MavotestMachine machine,
                                                        uint64_t maxSteps);

/* Limits the memory that the program's stores may bring into being, in
   bytes (counted in pages of 4096, the program's own included); a store
   beyond it ends a run with MavotestStopMemoryLimit. 256 MiB when not set,
   as in mavotest-run. */
MLIR_CAPI_EXPORTED void mavotestMachineSetMemoryLimit(MavotestMachine machine,
                                                      uint64_t bytes);

/* How many times a block is entered, interpreted, before the machine
   compiles the code around it to host code; 0 compiles every block on its
   first entry, a negative count never compiles, counts above 65534 count
   as 65534. The results of a run are the same either way. 20000 when not
   set, as in mavotest-run. */
MLIR_CAPI_EXPORTED void
mavotestMachineSetCompileThreshold(MavotestMachine machine, int64_t entries);

/* The code regions compiled to host code for this machine so far. */
MLIR_CAPI_EXPORTED uint64_t
mavotestMachineGetCompiledRegionCount(MavotestMachine machine);

/* What the program has written so far through the Linux `write` call
   (a7 = 64) to file descriptor 1 (standard output) or 2 (standard error);
   empty for any other descriptor. Owned by the machine; valid until the
   next run or its destruction. */
MLIR_CAPI_EXPORTED MlirStringRef
mavotestMachineGetOutput(MavotestMachine machine, int fileDescriptor);

/* Register x<index>, 0 <= index < 32. */
MLIR_CAPI_EXPORTED uint32_t mavotestMachineGetRegister(MavotestMachine machine,
                                                       unsigned index);
MLIR_CAPI_EXPORTED void mavotestMachineSetRegister(MavotestMachine machine,
                                                   unsigned index,
                                                   uint32_t value);
/* The number of the integer register of an ABI name or `x<N>`; -1 when none
   has that name. */
MLIR_CAPI_EXPORTED int mavotestRegisterGetIndex(MlirContext context,
                                             MlirStringRef name);

MLIR_CAPI_EXPORTED uint32_t mavotestMachineGetPc(MavotestMachine machine);
MLIR_CAPI_EXPORTED void mavotestMachineSetPc(MavotestMachine machine,
                                             uint32_t pc);

/* The address of a label the program places, in `*address`; false, leaving
   it alone, when the program places no label of that name. */
MLIR_CAPI_EXPORTED bool mavotestMachineLookupSymbol(MavotestMachine machine,
                                                    MlirStringRef name,
                                                    uint32_t *address);

/* `width` (1, 2 or 4) bytes from `address` on, little-endian,
   zero-extended. */
MLIR_CAPI_EXPORTED uint32_t mavotestMachineReadMemory(MavotestMachine machine,
                                                      uint32_t address,
                                                      unsigned width);
/* Copies `size` bytes from `address` on into `buffer` (a region's bytes
   after a run, say; mavotestMachineLookupSymbol gives its address). Bytes
   never written read zero; addresses wrap around at 2^32. */
MLIR_CAPI_EXPORTED void mavotestMachineReadBytes(MavotestMachine machine,
                                                 uint32_t address,
                                                 uint8_t *buffer,
                                                 intptr_t size);
/* Writes bytes; bytes inside the program change its instructions. */
MLIR_CAPI_EXPORTED void mavotestMachineWriteMemory(MavotestMachine machine,
                                                   uint32_t address,
                                                   const uint8_t *bytes,
                                                   intptr_t size);

/* The signature of RISC-V architecture tests: the memory from the label
   `begin_signature` up to `end_signature`, as 8 lower-case hexadecimal
   digits a word, one word a line (a last partial word zero-padded), in one
   call of `callback`, as mavotest-run --signature writes it. Fails, with an
   error, when the program does not place both labels, the first not after
   the second. */
MLIR_CAPI_EXPORTED MlirLogicalResult
mavotestMachineWriteSignature(MavotestMachine machine,
                              MlirStringCallback callback, void *userData);

#ifdef __cplusplus
}
#endif

#endif /* MAVOTEST_C_PROGRAM_H */
