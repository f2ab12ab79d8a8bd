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
class FinalState(C.Structure): _fields_ = [("reason", C.c_int), ("steps", C.c_uint64), ("pc", C.c_uint32),
                                          ("target", C.c_uint32), ("registers", C.c_uint32 * 32), ("exit_status", C.c_int)]
def s(text): return StringRef(text.encode(), len(text))
for name, result, args in [
        ("mavotestContextCreate", Handle, []), ("mlirLocationUnknownGet", Handle, [Handle]),
        ("mlirModuleCreateEmpty", Handle, [Handle]), ("mavotestProgramBuilderCreate", Handle, [Handle]),
        ("mavotestProgramBuilderAppend", Handle, [Handle, StringRef, C.c_ssize_t, C.POINTER(Operand)]),
        ("mavotestProgramBuilderPlaceLabel", Handle, [Handle, StringRef]),
        ("mavotestProgramEmitToFile", C.c_int8, [Handle, C.c_int, C.c_uint64, StringRef]),
        ("mavotestProgramRun", C.c_int8, [Handle, C.c_uint64, C.c_uint64, C.POINTER(FinalState)])]:
    getattr(lib, name).restype, getattr(lib, name).argtypes = result, args
REG, IMM, LABEL, STANDARD_ASSEMBLY, EXIT = 0, 1, 2, 0, 0
# As in the C++ builder: a string is a register, an integer an immediate.
def operand(x): return Operand(IMM, s(""), x) if isinstance(x, int) else Operand(REG, s(x), 0)
def label(name): return Operand(LABEL, s(name), 0)

context = lib.mavotestContextCreate()
module = lib.mlirModuleCreateEmpty(lib.mlirLocationUnknownGet(context))
b = lib.mavotestProgramBuilderCreate(module)
def emit(mnemonic, *xs):
    ops = [x if isinstance(x, Operand) else operand(x) for x in xs]
    lib.mavotestProgramBuilderAppend(b, s(mnemonic), len(ops), (Operand * len(ops))(*ops))
emit("addi", "a0", "zero", 0)
emit("addi", "t0", "zero", 10)
lib.mavotestProgramBuilderPlaceLabel(b, s("loop"))
emit("add", "a0", "a0", "t0")
emit("addi", "t0", "t0", -1)
emit("bne", "t0", "zero", label("loop"))
emit("addi", "a7", "zero", 93)
emit("ecall")
state = FinalState()
ok = lib.mavotestProgramEmitToFile(module, STANDARD_ASSEMBLY, 0x10000, s("-")) and \
    lib.mavotestProgramRun(module, 0x10000, 1000, C.byref(state))
print("# exit %d after %d steps, a0 = %d" % (state.exit_status, state.steps, state.registers[10]))
sys.exit(0 if ok and state.reason == EXIT and state.registers[10] == 55 else 1)
