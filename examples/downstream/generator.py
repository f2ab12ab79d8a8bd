#!/usr/bin/env python3
"""A test generator in Python through ctypes and the C API library alone:
sums 10 + 9 + ... + 1 in a loop that also stores the digits 9 ... 0 into a
memory region, writes them to standard output and exits with the sum; emits
the program as standard assembly, runs it on the model and checks a0, the
exit status and what it wrote.

Usage: generator.py PATH/TO/libMAVOTestCAPI.so"""
import ctypes as C
import sys

lib = C.CDLL(sys.argv[1])
class Handle(C.Structure): _fields_ = [("ptr", C.c_void_p)]
class StringRef(C.Structure): _fields_ = [("data", C.c_char_p), ("length", C.c_size_t)]
class Operand(C.Structure): _fields_ = [("kind", C.c_int), ("name", StringRef), ("value", C.c_int64)]
class RunResult(C.Structure): _fields_ = [("reason", C.c_int), ("steps", C.c_uint64), ("pc", C.c_uint32),
                                         ("target", C.c_uint32), ("exit_status", C.c_uint32)]
def s(text): return StringRef(text.encode(), len(text))
for name, result, args in [
        ("mavotestContextCreate", Handle, []), ("mlirLocationUnknownGet", Handle, [Handle]),
        ("mlirModuleCreateEmpty", Handle, [Handle]), ("mavotestProgramBuilderCreate", Handle, [Handle]),
        ("mavotestProgramBuilderAddMemoryRegion", Handle, [Handle, StringRef, C.c_uint64, C.c_uint64, StringRef,
                                                           C.c_ssize_t, C.c_void_p, C.c_bool, C.c_void_p]),
        ("mavotestProgramBuilderAppend", Handle, [Handle, StringRef, C.c_ssize_t, C.POINTER(Operand)]),
        ("mavotestProgramBuilderPlaceLabel", Handle, [Handle, StringRef]),
        ("mavotestProgramEmitToFile", C.c_int8, [Handle, C.c_int, C.c_uint64, StringRef]),
        ("mavotestMachineCreate", Handle, [Handle, C.c_uint64]),
        ("mavotestMachineRun", RunResult, [Handle, C.c_uint64]),
        ("mavotestMachineGetRegister", C.c_uint32, [Handle, C.c_uint]),
        ("mavotestMachineGetOutput", StringRef, [Handle, C.c_int]),
        ("mavotestRunResultGetProcessExitStatus", C.c_int, [RunResult])]:
    getattr(lib, name).restype, getattr(lib, name).argtypes = result, args
REG, IMM, LABEL, REGION, STANDARD_ASSEMBLY, EXIT = 0, 1, 2, 3, 0, 0
# As in the C++ builder: a string is a register, an integer an immediate.
def operand(x): return Operand(IMM, s(""), x) if isinstance(x, int) else Operand(REG, s(x), 0)
def label(name): return Operand(LABEL, s(name), 0)
def region(name): return Operand(REGION, s(name), 0)

context = lib.mavotestContextCreate()
module = lib.mlirModuleCreateEmpty(lib.mlirLocationUnknownGet(context))
b = lib.mavotestProgramBuilderCreate(module)
def emit(mnemonic, *xs):
    ops = [x if isinstance(x, Operand) else operand(x) for x in xs]
    lib.mavotestProgramBuilderAppend(b, s(mnemonic), len(ops), (Operand * len(ops))(*ops))
lib.mavotestProgramBuilderAddMemoryRegion(b, s("digits"), 10, 1, s(""), 0, None, False, None)
emit("la", "a1", region("digits"))
emit("addi", "a0", "zero", 0)
emit("addi", "t0", "zero", 10)
lib.mavotestProgramBuilderPlaceLabel(b, s("loop"))
emit("add", "a0", "a0", "t0")
emit("addi", "t1", "t0", ord("0") - 1)  # the digit t0 - 1
emit("sb", "t1", "a1", 0)
emit("addi", "a1", "a1", 1)
emit("addi", "t0", "t0", -1)
emit("bne", "t0", "zero", label("loop"))
emit("addi", "s0", "a0", 0)  # the sum, kept over the write
emit("addi", "a0", "zero", 1)  # write(1, digits, 10)
emit("la", "a1", region("digits"))
emit("addi", "a2", "zero", 10)
emit("addi", "a7", "zero", 64)
emit("ecall")
emit("addi", "a0", "s0", 0)  # exit(sum)
emit("addi", "a7", "zero", 93)
emit("ecall")
if not lib.mavotestProgramEmitToFile(module, STANDARD_ASSEMBLY, 0x10000, s("-")):
    sys.exit(1)
machine = lib.mavotestMachineCreate(module, 0x10000)
if not machine.ptr:
    sys.exit(1)
run = lib.mavotestMachineRun(machine, 1000)
total = lib.mavotestMachineGetRegister(machine, 10)  # a0
out = lib.mavotestMachineGetOutput(machine, 1)
wrote = C.string_at(out.data, out.length).decode()
print("# exit %d after %d steps, a0 = %d, wrote %s"
      % (lib.mavotestRunResultGetProcessExitStatus(run), run.steps, total, wrote))
sys.exit(0 if run.reason == EXIT and total == 55 and wrote == "9876543210" else 1)
