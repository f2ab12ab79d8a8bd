#!/usr/bin/env python3
"""A test generator in Python through ctypes and the C API library alone:
sums 10 + 9 + ... + 1 in a loop, emits the program as standard assembly,
runs it on the model and checks a0 and the exit status.

Usage: generator.py PATH/TO/libMAVOTestCAPI.so"""
import ctypes as C
import sys

lib = C.CDLL(sys.argv[1])
class Handle(C.Structure): _fields_ = [("ptr", C.c_void_p)]
class StringRef(C.Structure): _fields_ = [("data", C.c_char_p), ("length", C.c_size_t)]
class Operand(C.Structure): _fields_ = [("kind", C.c_int), ("name", StringRef), ("value", C.c_int64)]
class RunResult(C.Structure):
    _fields_ = [("reason", C.c_int), ("steps", C.c_uint64), ("pc", C.c_uint32),
                ("target", C.c_uint32), ("exit_status", C.c_uint32)]
def s(text): return StringRef(text.encode(), len(text))
for name, result, args in [
        ("mavotestContextCreate", Handle, []), ("mlirLocationUnknownGet", Handle, [Handle]),
        ("mlirModuleCreateEmpty", Handle, [Handle]), ("mavotestProgramBuilderCreate", Handle, [Handle]),
        ("mavotestProgramBuilderAppend", Handle, [Handle, StringRef, C.c_ssize_t, C.POINTER(Operand)]),
        ("mavotestProgramBuilderPlaceLabel", Handle, [Handle, StringRef]),
        ("mavotestProgramEmit", C.c_int8, [Handle, C.c_int, C.c_uint64, C.c_void_p, C.c_void_p]),
        ("mavotestMachineCreate", Handle, [Handle, C.c_uint64]),
        ("mavotestMachineRun", RunResult, [Handle, C.c_uint64]),
        ("mavotestMachineGetRegister", C.c_uint32, [Handle, C.c_uint])]:
    getattr(lib, name).restype, getattr(lib, name).argtypes = result, args
REG, IMM, LABEL, STANDARD_ASSEMBLY, EXIT = 0, 1, 2, 0, 0
def reg(name): return Operand(REG, s(name), 0)
def imm(value): return Operand(IMM, StringRef(None, 0), value)
def label(name): return Operand(LABEL, s(name), 0)

context = lib.mavotestContextCreate()
module = lib.mlirModuleCreateEmpty(lib.mlirLocationUnknownGet(context))
b = lib.mavotestProgramBuilderCreate(module)
def emit(mnemonic, *operands):
    lib.mavotestProgramBuilderAppend(b, s(mnemonic), len(operands), (Operand * len(operands))(*operands))
emit("addi", reg("a0"), reg("zero"), imm(0))
emit("addi", reg("t0"), reg("zero"), imm(10))
lib.mavotestProgramBuilderPlaceLabel(b, s("loop"))
emit("add", reg("a0"), reg("a0"), reg("t0"))
emit("addi", reg("t0"), reg("t0"), imm(-1))
emit("bne", reg("t0"), reg("zero"), label("loop"))
emit("addi", reg("a7"), reg("zero"), imm(93))
emit("ecall")
@C.CFUNCTYPE(None, StringRef, C.c_void_p)
def write(text, _): sys.stdout.write(C.string_at(text.data, text.length).decode())
if not lib.mavotestProgramEmit(module, STANDARD_ASSEMBLY, 0x10000, C.cast(write, C.c_void_p), None):
    sys.exit(1)
machine = lib.mavotestMachineCreate(module, 0x10000)
result = lib.mavotestMachineRun(machine, 1000)
a0 = lib.mavotestMachineGetRegister(machine, 10)
print("# exit %d after %d steps, a0 = %d" % (result.exit_status, result.steps, a0))
sys.exit(0 if result.reason == EXIT and a0 == 55 else 1)
