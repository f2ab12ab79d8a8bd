#!/usr/bin/env python3
"""Writes one random RV32I program that runs to its end, as mavotest MLIR.

The program is for running, not only encoding: it starts at `_start`, keeps
its memory accesses inside a stack region below the stack pointer it is
given, and ends with the exit call (a7 = 93) on every path. On the way it
mixes

  - register-register and immediate ALU operations and shifts on boundary
    values (0, 1, -1, the signed limits, shift amounts of 31 and above);
  - loads and stores of every width, most of them aligned, at offsets around
    two bases in the stack region (sp itself and s0 = sp - 1024), so that
    they read back what the program stored (bytes it never stored read
    zero);
  - forward branches of every condition over a few instructions, forward
    `jal zero` jumps, and bounded backward loops counted in s1;
  - calls through `jal ra` and through `la` + `jalr ra` to functions placed
    after the exit, which return with `jalr zero, ra, 0`;
  - `lui` and `auipc` with random upper immediates, and `la` of labels.

With --data the program also declares memory regions (`mavo.memory_region`,
some with initial bytes, some all zeros, with labels inside them) and
reaches them as a test with data does:

  - `la` of a region or of a label inside one into s2, then a load or store
    of any width at any offset that stays inside the region (aligned or
    not);
  - byte copy loops from one region into another, through s2 and s3;
  - at the end, the `write` call (a7 = 64) of one region's bytes to
    standard output, before the exit call.

Registers sp, ra, s0 and s1 (and with --data s2 and s3) have those roles
and are never random destinations. The output depends only on the seed.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
import mavotest_isa  # noqa: E402

# The dialect's registers and instructions, by semantic family: what the
# model runs is what the program draws from.
ISA = mavotest_isa.load()
REGISTERS = ISA.registers
RA, SP, S0, S1, S2, S3 = 1, 2, 8, 9, 18, 19
A0, A1, A2, A7 = 10, 11, 12, 17
# Random destinations: everything but the registers with a role (x0 is
# allowed: its writes vanish). Programs with data keep s2 and s3 as well.
POOL = [i for i in range(len(REGISTERS)) if i not in (RA, SP, S0, S1)]
DATA_POOL = [i for i in POOL if i not in (S2, S3)]

R_OPS = ISA.mnemonics(family="RegisterAlu")
I_OPS = ISA.mnemonics(family="ImmediateAlu", fmt="I")
SHIFT_OPS = ISA.mnemonics(family="ImmediateAlu", fmt="IShift")
# Mnemonic -> the bytes it moves.
LOADS = {r["mnemonic"]: mavotest_isa.access_bytes(r)
         for r in ISA.machine_instructions() if r["execFamily"] == "Load"}
STORES = {r["mnemonic"]: mavotest_isa.access_bytes(r)
          for r in ISA.machine_instructions() if r["execFamily"] == "Store"}
BRANCHES = ISA.mnemonics(family="Branch")

BOUNDARY_VALUES = [0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 31, 32, 33,
                   0xFF, 0x80, 0x7F, 0x8000, 0xFFFF, 0x7FFF, 0xFFFFF800,
                   0x800]
IMM12_EDGES = [-2048, -2047, -1, 0, 1, 2046, 2047]
SHAMT_EDGES = [0, 1, 30, 31]


class Program:
    """Instructions as (mnemonic, operands); an operand is ("reg", n),
    ("imm", width, value) or ("label", name); ("place", name) places a
    label."""

    def __init__(self, rng):
        self.rng = rng
        self.items = []
        self.labels = []
        self.functions = []
        self.regions = []
        self.pool = POOL

    def label(self, stem):
        name = "%s%d" % (stem, len(self.labels))
        self.labels.append(name)
        return name

    def emit(self, mnemonic, *operands):
        self.items.append((mnemonic, operands))

    def place(self, name):
        self.items.append(("place", name))


def reg(n):
    return ("reg", n)


def imm(width, value):
    return ("imm", width, value)


def lab(name):
    return ("label", name)


class Region:
    """A memory region: its name, size, alignment, initial bytes (None for
    zeros), labels inside it by offset, and whether its name is global."""

    def __init__(self, name, size, alignment, contents, labels, is_global):
        self.name = name
        self.size = size
        self.alignment = alignment
        self.contents = contents
        self.labels = labels
        self.is_global = is_global

    def targets(self):
        """What an `la` of the region may name, with the offset it loads:
        the region's memory value or one of its labels."""
        return [(("memory", self.name), 0)] + \
            [(("label", name), offset) for name, offset in self.labels]


def declare_regions(p, rng):
    for index in range(rng.randint(2, 4)):
        name = "region%d" % index
        size = rng.choice([1, 3, 8, 16, 60, 128, 200, rng.randint(1, 300)])
        alignment = rng.choice([1, 2, 4, 4, 8, 16, 64])
        contents = None
        if index == 0 or rng.random() < 0.5:
            contents = bytes(rng.getrandbits(8) for _ in
                             range(rng.randint(1, size)))
        labels = [("%s_mid" % name, rng.randint(0, size)),
                  ("%s_end" % name, size)]
        p.regions.append(Region(name, size, alignment, contents, labels,
                                is_global=index == 1))


def random_register(rng):
    # Only generate() draws programs with data, which keep s2 and s3; the
    # other callers use the module-wide pool through Program.pool.
    return rng.choice(CURRENT_POOL[0])


CURRENT_POOL = [POOL]


def source_register(rng):
    # Sources may be any register, role registers included.
    return rng.randrange(32)


def imm12(rng):
    if rng.random() < 0.4:
        return rng.choice(IMM12_EDGES)
    return rng.randint(-2048, 2047)


def load_value(p, rd, value):
    """rd = value, through lui and addi as an assembler's li would."""
    value &= 0xFFFFFFFF
    low = value & 0xFFF
    if low >= 0x800:
        low -= 0x1000
    high = (value - low) & 0xFFFFFFFF
    if high:
        p.emit("lui", reg(rd), imm(32, high))
        p.emit("addi", reg(rd), reg(rd), imm(12, low))
    else:
        p.emit("addi", reg(rd), reg(0), imm(12, low))


def straight_line(p, rng, allow_calls):
    """One instruction or a short group without control flow of its own (a
    call returns here)."""
    kind = rng.random()
    if kind < 0.12:
        value = rng.choice(BOUNDARY_VALUES) if rng.random() < 0.7 \
            else rng.getrandbits(32)
        load_value(p, random_register(rng), value)
    elif kind < 0.40:
        p.emit(rng.choice(R_OPS), reg(random_register(rng)),
               reg(source_register(rng)), reg(source_register(rng)))
    elif kind < 0.58:
        p.emit(rng.choice(I_OPS), reg(random_register(rng)),
               reg(source_register(rng)), imm(12, imm12(rng)))
    elif kind < 0.66:
        amount = rng.choice(SHAMT_EDGES) if rng.random() < 0.5 \
            else rng.randrange(32)
        p.emit(rng.choice(SHIFT_OPS), reg(random_register(rng)),
               reg(source_register(rng)), imm(5, amount))
    elif kind < 0.76 and p.regions and rng.random() < 0.5:
        data_access(p, rng)
    elif kind < 0.76:
        mnemonic = rng.choice(list(STORES))
        base, offset = memory_operand(rng, STORES[mnemonic])
        p.emit(mnemonic, reg(source_register(rng)), reg(base), imm(12, offset))
    elif kind < 0.86:
        mnemonic = rng.choice(list(LOADS))
        base, offset = memory_operand(rng, LOADS[mnemonic])
        p.emit(mnemonic, reg(random_register(rng)), reg(base), imm(12, offset))
    elif kind < 0.92:
        upper = rng.choice([0, 0xFFFFF, 0x80000, 0x7FFFF, 1]) \
            if rng.random() < 0.3 else rng.getrandbits(20)
        p.emit(rng.choice(["lui", "auipc"]), reg(random_register(rng)),
               imm(32, upper << 12))
    elif kind < 0.95 and p.labels:
        p.emit("la", reg(random_register(rng)), lab(rng.choice(p.labels)))
    elif allow_calls:
        call(p, rng)
    else:
        p.emit("add", reg(random_register(rng)), reg(source_register(rng)),
               reg(source_register(rng)))


def data_access(p, rng):
    """`la s2` of a region or a label in it, then a load or store that stays
    inside the region."""
    accesses = [(m, w, True) for m, w in STORES.items()] + \
        [(m, w, False) for m, w in LOADS.items()]
    mnemonic, width, is_store = rng.choice(accesses)
    regions = [r for r in p.regions if r.size >= width]
    if not regions:
        return
    region = rng.choice(regions)
    target, base = rng.choice(region.targets())
    p.emit("la", reg(S2), target)
    offset = rng.randint(-base, region.size - width - base)
    if is_store:
        p.emit(mnemonic, reg(source_register(rng)), reg(S2), imm(12, offset))
    else:
        p.emit(mnemonic, reg(random_register(rng)), reg(S2), imm(12, offset))


def copy_loop(p, rng):
    """Copies bytes from one region into another (or into itself, further
    on), byte by byte, counted in s1."""
    source, destination = rng.choice(p.regions), rng.choice(p.regions)
    count = min(source.size, destination.size)
    if source is destination:
        count //= 2
    if count == 0:
        return
    count = rng.randint(1, min(count, 64))
    p.emit("la", reg(S2), ("memory", source.name))
    p.emit("la", reg(S3), ("memory", destination.name))
    if source is destination:
        p.emit("addi", reg(S3), reg(S3), imm(12, destination.size - count))
    p.emit("addi", reg(S1), reg(0), imm(12, count))
    name = p.label("copy")
    p.place(name)
    temporary = random_register(rng)
    p.emit("lbu", reg(temporary), reg(S2), imm(12, 0))
    p.emit("sb", reg(temporary), reg(S3), imm(12, 0))
    p.emit("addi", reg(S2), reg(S2), imm(12, 1))
    p.emit("addi", reg(S3), reg(S3), imm(12, 1))
    p.emit("addi", reg(S1), reg(S1), imm(12, -1))
    p.emit("bne", reg(S1), reg(0), lab(name))


def write_region(p, rng):
    """The `write` call of one region's bytes to standard output."""
    region = rng.choice(p.regions)
    p.emit("addi", reg(A0), reg(0), imm(12, 1))
    p.emit("la", reg(A1), ("memory", region.name))
    p.emit("addi", reg(A2), reg(0), imm(12, min(region.size, 2047)))
    p.emit("addi", reg(A7), reg(0), imm(12, 64))
    p.emit("ecall")


def memory_operand(rng, width):
    """A base (sp or s0) and an offset that keeps the access in
    [sp - 2048, sp); one in five is not aligned to the width (RV32I user
    code may make such accesses, and qemu-riscv32 carries them out)."""
    if rng.random() < 0.2:
        if rng.random() < 0.5:
            return SP, rng.randint(-2048, -width)
        return S0, rng.randint(-1024, 1024 - width)
    if rng.random() < 0.5:
        return SP, -width * rng.randint(1, 2048 // width)
    return S0, width * rng.randint(-1024 // width, 1024 // width - 1)


def call(p, rng):
    """A call to a new function, through jal or through la and jalr."""
    name = p.label("func")
    p.functions.append(name)
    if rng.random() < 0.5:
        p.emit("jal", reg(RA), lab(name))
    else:
        target = rng.choice([r for r in POOL if r != 0])
        p.emit("la", reg(target), lab(name))
        p.emit("jalr", reg(RA), reg(target), imm(12, 0))


def forward_branch(p, rng):
    name = p.label("skip")
    if rng.random() < 0.8:
        p.emit(rng.choice(BRANCHES), reg(source_register(rng)),
               reg(source_register(rng)), lab(name))
    else:
        p.emit("jal", reg(0), lab(name))
    for _ in range(rng.randint(1, 4)):
        straight_line(p, rng, allow_calls=True)
    p.place(name)


def loop(p, rng):
    """s1 counts 1 to 12 iterations of a body with forward branches and
    calls, but no loop of its own."""
    p.emit("addi", reg(S1), reg(0), imm(12, rng.randint(1, 12)))
    name = p.label("loop")
    p.place(name)
    for _ in range(rng.randint(3, 10)):
        if rng.random() < 0.15:
            forward_branch(p, rng)
        else:
            straight_line(p, rng, allow_calls=True)
    p.emit("addi", reg(S1), reg(S1), imm(12, -1))
    p.emit("bne", reg(S1), reg(0), lab(name))


def generate(seed, blocks, data=False):
    rng = random.Random(seed)
    p = Program(rng)
    CURRENT_POOL[0] = DATA_POOL if data else POOL
    if data:
        declare_regions(p, rng)
    p.place("_start")
    p.emit("addi", reg(S0), reg(SP), imm(12, -1024))
    for _ in range(blocks):
        choice = rng.random()
        if choice < 0.25:
            loop(p, rng)
        elif choice < 0.45:
            forward_branch(p, rng)
        elif data and choice < 0.55:
            copy_loop(p, rng)
        else:
            straight_line(p, rng, allow_calls=True)
    if data:
        write_region(p, rng)
    p.emit("addi", reg(17), reg(0), imm(12, 93))
    p.emit("ecall")
    for name in p.functions:
        p.place(name)
        for _ in range(rng.randint(1, 6)):
            straight_line(p, rng, allow_calls=False)
        p.emit("jalr", reg(0), reg(RA), imm(12, 0))
    return p


# Types of target operands in the textual IR, by operand width.
TARGET_TYPES = {13: "!mavo.imm<13>", 21: "!mavo.imm<21>", 32: "!mavo.imm<32>"}


def write_region_declaration(region, out):
    line = "%%M_%s = mavo.memory_region @%s size %d align %d" % (
        region.name, region.name, region.size, region.alignment)
    if region.contents is not None:
        line += ' bytes "%s"' % "".join("\\%02X" % b for b in region.contents)
    line += " labels {%s}" % ", ".join("%s = %d" % label
                                       for label in region.labels)
    if region.is_global:
        line += ' global ["%s"]' % region.name
    out.write(line + " : !mavo.memory<32>\n")


def write_mlir(p, out):
    out.write("// Generated by gen_run_program.py.\n")
    for region in p.regions:
        write_region_declaration(region, out)
    for i, name in enumerate(REGISTERS):
        out.write("%%x%d = mavo.constant #mavotest.%s\n" % (i, name))
    region_labels = [name for r in p.regions for name, _ in r.labels]
    for name in ["_start"] + p.labels + region_labels:
        out.write('%%L_%s = mavo.constant #mavo.label<"%s">\n' % (name, name))
    counter = 0
    for item in p.items:
        if item[0] == "place":
            out.write("mavo.label %%L_%s\n" % item[1])
            continue
        mnemonic, operands = item
        names = []
        target_type = None
        for operand in operands:
            if operand[0] == "reg":
                names.append("%%x%d" % operand[1])
            elif operand[0] == "imm":
                out.write("%%c%d = mavo.constant #mavo.imm<%d, %d>\n"
                          % (counter, operand[1], operand[2]))
                names.append("%%c%d" % counter)
                counter += 1
                target_type = TARGET_TYPES.get(operand[1])
            elif operand[0] == "memory":
                names.append("%%M_%s" % operand[1])
                target_type = "!mavo.memory<32>"
            else:
                names.append("%%L_%s" % operand[1])
                target_type = "!mavo.label"
        line = "mavotest.%s" % mnemonic
        if names:
            line += " " + ", ".join(names)
        if target_type and mnemonic not in ("addi", "jalr") and \
                mnemonic not in R_OPS + I_OPS + SHIFT_OPS and \
                mnemonic not in LOADS and mnemonic not in STORES:
            line += " : " + target_type
        out.write(line + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("--blocks", type=int, default=40,
                        help="blocks (loops, branches, straight code) in the "
                             "main line")
    parser.add_argument("--data", action="store_true",
                        help="declare memory regions and reach them")
    parser.add_argument("--mlir", required=True, help="mavotest MLIR output")
    args = parser.parse_args()
    p = generate(args.seed, args.blocks, data=args.data)
    with open(args.mlir, "w") as out:
        write_mlir(p, out)


if __name__ == "__main__":
    main()
