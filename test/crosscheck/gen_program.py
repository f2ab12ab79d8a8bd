#!/usr/bin/env python3
"""Writes one random RV32I program in two syntaxes.

The same instructions, in the same order, go to a mavotest MLIR module (for
mavotest-translate) and to a file of standard RISC-V assembly (for an
independent assembler such as llvm-mc), so that the two machine-word streams
can be compared word by word.

The program uses every instruction with a machine word that the dialect
registers (mavotest-instruction-table, through mavotest_isa; load-address has
no machine word), each at least once, with random registers and random
immediates that are in range for both syntaxes; immediates lean towards the
ends of their ranges, where encodings break first. The output depends only on
the seed and the count.

By default the program is one module whose registers are defined once at its
top. `--functions N` splits the same instructions, in the same order, into N
functions (isolated units, each defining the registers it uses), and
`--constant-per-use` gives every operand a constant of its own, as a
generator that materialises constants where they are used writes.
`--labels K` places a label before every K-th instruction and gives half of
the branches, jumps and upper-immediate instructions a label as their
target: branches the label before or after them, jumps one within their
reach, `lui` and `auipc` any (`%hi`, `%pcrel_hi`); cut into functions, many
of them refer to labels of other functions. The instructions and their other
operands are those of the program without labels.

`--twin FILE --twin-labels N` also writes the program's labelled twin: the
same module with N placed labels, first before instructions that branches
and `jal` reach by their offsets, then before random instructions, and
every branch and `jal` whose target has a label naming it instead of its
offset. Each instruction takes 4 bytes, so the twin lays out to exactly the
words of the program: timing both shows what labels cost.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
import mavotest_isa  # noqa: E402

# Chance that an immediate is drawn from the edges of its range instead of
# uniformly.
EDGE_PROBABILITY = 0.25

# The seed of the twin's choice of labels, whatever the program's: the twin
# of a program is always the same, and the benchmarks that time it keep
# timing the same one.
TWIN_SEED = 1

# Each instruction's machine word.
INSTRUCTION_BYTES = 4


class Immediates:
    """Draws immediates: signed ranges, optionally only multiples of two."""

    def __init__(self, rng):
        self.rng = rng

    def signed(self, width, step=1):
        low, high = -(1 << (width - 1)), (1 << (width - 1)) - step
        edges = [low, low + step, -step, 0, step, high - step, high]
        if self.rng.random() < EDGE_PROBABILITY:
            return self.rng.choice(edges)
        return self.rng.randrange(low, high + 1, step)

    def unsigned(self, width):
        high = (1 << width) - 1
        if self.rng.random() < EDGE_PROBABILITY:
            return self.rng.choice([0, 1, high - 1, high])
        return self.rng.randrange(0, high + 1)


class RegisterUse(str):
    """A register operand with a constant of its own: its SSA name as a
    string, the register's name for the standard syntax."""

    def __new__(cls, value, register):
        use = super().__new__(cls, value)
        use.register = register
        return use


def asm(register):
    return getattr(register, "register", register)


class ProgramWriter:
    """Collects the program line by line in both syntaxes."""

    def __init__(self, rng, constant_per_use=False, upper_only=False,
                 label_every=0, label_rng=None, count=0, registers=None):
        self.rng = rng
        # x0..x31 by ABI name: the names of the register attributes
        # (#mavotest.a0) and of standard assembly alike.
        self.registers = registers or mavotest_isa.load().registers
        self.label_every = label_every
        self.label_rng = label_rng
        self.count = count
        # The number of the instruction being added.
        self.number = 0
        self.upper_only = upper_only
        self.immediates = Immediates(rng)
        self.constant_per_use = constant_per_use
        self.mlir = []
        self.standard = []
        self.constant_count = 0
        self.unit_ends = []
        # Where each instruction is in `mlir`, and the branches and jumps
        # with an offset: (line in `mlir`, instruction number, offset, the
        # line up to its target operand).
        self.instruction_lines = []
        self.offset_targets = []

    def register(self):
        """A random register and the SSA name of its value: the shared
        constant, or a constant of its own defined here."""
        name = self.rng.choice(self.registers)
        if not self.constant_per_use:
            return name
        value = "r%d" % self.constant_count
        self.constant_count += 1
        self.mlir.append("  %%%s = mavo.constant #mavotest.%s" % (value, name))
        return RegisterUse(value, name)

    def constant(self, width, value):
        """Defines an immediate constant and returns its SSA name."""
        name = "%%imm%d" % self.constant_count
        self.constant_count += 1
        self.mlir.append("  %s = mavo.constant #mavo.imm<%d, %d>" %
                         (name, width, value))
        return name

    def label_constant(self, label):
        """Defines a label constant and returns its SSA name."""
        name = "%%lbl%d" % self.constant_count
        self.constant_count += 1
        self.mlir.append('  %s = mavo.constant #mavo.label<"L%d">' %
                         (name, label))
        return name

    def place_label(self, label):
        self.mlir.append("  mavo.label %s" % self.label_constant(label))
        self.standard.append("L%d:" % label)

    def label_target(self, layout):
        """The label that a branch, jump or upper immediate refers to instead
        of its immediate, if it does: within reach of branches and jumps."""
        if not self.label_every or self.label_rng.random() < 0.5:
            return None
        labels = (self.count + self.label_every - 1) // self.label_every
        here = self.number // self.label_every
        if layout == "branch":
            # The label before or after; one after the last does not exist.
            choices = [here] + ([here + 1] if here + 1 < labels else [])
            if self.label_every > 1000:
                return None
            return self.label_rng.choice(choices)
        if layout == "jump":
            # 2^18 words either way, less a label's spacing.
            reach = ((1 << 18) - 1 - self.label_every) // self.label_every
            if reach < 0:
                return None
            return self.label_rng.randint(max(0, here - reach),
                                          min(labels - 1, here + reach))
        return self.label_rng.randrange(labels)

    def add_instruction(self, line):
        self.instruction_lines.append(len(self.mlir))
        self.mlir.append(line)

    def add_offset_target(self, operands, width, offset):
        """A branch or jump to `offset` bytes away, whose line up to its
        target operand is `operands`."""
        target = self.constant(width, offset)
        self.offset_targets.append((len(self.mlir), self.number - 1, offset,
                                    operands))
        self.add_instruction("%s%s : !mavo.imm<%d>" % (operands, target, width))

    def add(self, mnemonic, layout):
        label = (self.label_target(layout)
                 if layout in ("branch", "jump", "upper") else None)
        self.number += 1
        if label is not None:
            self.add_with_label(mnemonic, layout, label)
            return
        op = "mavotest." + mnemonic
        if layout == "rrr":
            rd, rs1, rs2 = self.register(), self.register(), self.register()
            self.add_instruction("  %s %%%s, %%%s, %%%s" % (op, rd, rs1, rs2))
            self.standard.append("%s %s, %s, %s" % (mnemonic, asm(rd), asm(rs1), asm(rs2)))
        elif layout in ("rri12", "rri5"):
            rd, rs1 = self.register(), self.register()
            if layout == "rri12":
                width, value = 12, self.immediates.signed(12)
            else:
                width, value = 5, self.immediates.unsigned(5)
            imm = self.constant(width, value)
            self.add_instruction("  %s %%%s, %%%s, %s" % (op, rd, rs1, imm))
            self.standard.append("%s %s, %s, %d" % (mnemonic, asm(rd), asm(rs1), value))
        elif layout in ("load", "store"):
            # Loads name the destination first, stores the stored value; the
            # base register is operand 1 of both.
            first, base = self.register(), self.register()
            offset = self.immediates.signed(12)
            imm = self.constant(12, offset)
            self.add_instruction("  %s %%%s, %%%s, %s" % (op, first, base, imm))
            self.standard.append("%s %s, %d(%s)" %
                                 (mnemonic, asm(first), offset, asm(base)))
        elif layout == "branch":
            rs1, rs2 = self.register(), self.register()
            offset = self.immediates.signed(13, step=2)
            self.add_offset_target("  %s %%%s, %%%s, " % (op, rs1, rs2), 13,
                                   offset)
            self.standard.append("%s %s, %s, %d" % (mnemonic, asm(rs1), asm(rs2), offset))
        elif layout == "upper":
            rd = self.register()
            upper = self.immediates.unsigned(20)
            # The low 12 bits are not encoded; random ones check just that.
            low = self.rng.randrange(0, 1 << 12)
            value = upper << 12 if self.upper_only else (upper << 12) | low
            imm = self.constant(32, value)
            self.add_instruction("  %s %%%s, %s : !mavo.imm<32>" % (op, rd, imm))
            self.standard.append("%s %s, %d" % (mnemonic, asm(rd), upper))
        elif layout == "jump":
            rd = self.register()
            offset = self.immediates.signed(21, step=2)
            self.add_offset_target("  %s %%%s, " % (op, rd), 21, offset)
            self.standard.append("%s %s, %d" % (mnemonic, asm(rd), offset))
        elif layout == "bare":
            self.add_instruction("  " + op)
            self.standard.append(mnemonic)
        else:
            raise ValueError("unknown layout " + layout)

    def add_with_label(self, mnemonic, layout, label):
        """The instruction's operands, drawn as without a label, but for its
        target."""
        op = "mavotest." + mnemonic
        if layout == "branch":
            rs1, rs2 = self.register(), self.register()
            self.immediates.signed(13, step=2)
            target = self.label_constant(label)
            self.add_instruction("  %s %%%s, %%%s, %s : !mavo.label" %
                                 (op, rs1, rs2, target))
            self.standard.append("%s %s, %s, L%d" %
                                 (mnemonic, asm(rs1), asm(rs2), label))
        elif layout == "upper":
            rd = self.register()
            self.immediates.unsigned(20)
            self.rng.randrange(0, 1 << 12)
            target = self.label_constant(label)
            self.add_instruction("  %s %%%s, %s : !mavo.label" % (op, rd, target))
            self.standard.append("%s %s, %%%s(L%d)" % (
                mnemonic, asm(rd), "hi" if mnemonic == "lui" else "pcrel_hi",
                label))
        else:
            rd = self.register()
            self.immediates.signed(21, step=2)
            target = self.label_constant(label)
            self.add_instruction("  %s %%%s, %s : !mavo.label" % (op, rd, target))
            self.standard.append("%s %s, L%d" % (mnemonic, asm(rd), label))

    def mark_unit(self):
        """Where the instructions added so far end a function."""
        self.unit_ends.append(len(self.mlir))

    def header(self):
        return ["// Generated by gen_program.py; do not edit.", "module {"]

    def register_constants(self):
        return [] if self.constant_per_use else [
            "  %%%s = mavo.constant #mavotest.%s" % (r, r)
            for r in self.registers]

    def mlir_text(self, functions=0):
        header = self.header()
        registers = self.register_constants()
        if not functions:
            return "\n".join(header + registers + self.mlir + ["}"]) + "\n"
        lines = header
        start = 0
        for number, end in enumerate(self.unit_ends):
            lines.append("  func.func @unit%d() {" % number)
            lines += ["  " + line for line in registers + self.mlir[start:end]]
            lines += ["    return", "  }"]
            start = end
        return "\n".join(lines + ["}"]) + "\n"

    def twin_text(self, labels):
        """The program with `labels` placed labels that its branches and
        jumps name where they reach one by their offsets: the same words.
        Only for a program of one module without labels of its own."""
        rng = random.Random(TWIN_SEED)
        count = len(self.instruction_lines)
        # The instruction each branch and jump reaches, by the line it is on.
        reached = {}
        for line, number, offset, _ in self.offset_targets:
            if offset % INSTRUCTION_BYTES == 0 and \
                    0 <= number + offset // INSTRUCTION_BYTES < count:
                reached[line] = number + offset // INSTRUCTION_BYTES
        wanted = sorted(set(reached.values()))
        rng.shuffle(wanted)
        labelled = set(wanted[:labels])
        while len(labelled) < min(labels, count):
            labelled.add(rng.randrange(count))

        renamed = {line: "%s%%label%d : !mavo.label" % (operands,
                                                       reached[line])
                   for line, _, _, operands in self.offset_targets
                   if reached.get(line) in labelled}
        placed = {self.instruction_lines[number]: number
                  for number in labelled}
        lines = self.header()
        lines += ['  %%label%d = mavo.constant #mavo.label<"L%d">' %
                  (number, number) for number in sorted(labelled)]
        lines += self.register_constants()
        for index, line in enumerate(self.mlir):
            if index in placed:
                lines.append("  mavo.label %%label%d" % placed[index])
            lines.append(renamed.get(index, line))
        return "\n".join(lines + ["}"]) + "\n"

    def standard_text(self):
        return "\n".join(self.standard) + "\n"


def generate(seed, count, functions=0, constant_per_use=False,
             upper_only=False, label_every=0, isa=None):
    """The program of `seed`, drawn from the instructions and registers of
    `isa` (by default the table the tool prints)."""
    isa = isa or mavotest_isa.load()
    instructions = isa.layouts()
    if count < len(instructions):
        raise ValueError("a program covering every instruction needs at "
                         "least %d instructions" % len(instructions))
    rng = random.Random(seed)
    # Labels draw from a generator of their own, so that the instructions
    # stay those of the seed.
    writer = ProgramWriter(rng, constant_per_use, upper_only, label_every,
                           random.Random(seed * 7919 + 1), count,
                           isa.registers)
    # Every instruction once, in random order, then random picks.
    order = list(instructions)
    rng.shuffle(order)
    order += [rng.choice(instructions) for _ in range(count - len(order))]
    for number, (mnemonic, layout) in enumerate(order):
        if label_every and number % label_every == 0:
            writer.place_label(number // label_every)
        writer.add(mnemonic, layout)
        # Instructions are shared out evenly, the first functions taking one
        # more when they do not divide.
        if functions and (number + 1) * functions // count != \
                number * functions // count:
            writer.mark_unit()
    return writer


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--count", type=int, default=10000,
                        help="number of instructions (default 10000)")
    parser.add_argument("--mlir", required=True,
                        help="where to write the mavotest MLIR module")
    parser.add_argument("--standard", required=True,
                        help="where to write the standard RISC-V assembly")
    parser.add_argument("--functions", type=int, default=0,
                        help="split the instructions into this many "
                             "functions (default: none, one module)")
    parser.add_argument("--constant-per-use", action="store_true",
                        help="give every operand a constant of its own")
    parser.add_argument("--upper-only", action="store_true",
                        help="give lui and auipc values whose low 12 bits, "
                             "which the word does not hold, are zero (a "
                             "program without warnings)")
    parser.add_argument("--labels", type=int, default=0, metavar="K",
                        help="place a label before every K-th instruction "
                             "and refer to labels (default 0: none)")
    parser.add_argument("--twin", metavar="FILE",
                        help="also write the program's labelled twin, which "
                             "lays out to the same words, into this file")
    parser.add_argument("--twin-labels", type=int, metavar="N",
                        help="the labels the twin places (with --twin)")
    parser.add_argument("--table",
                        help="the table of the registered instructions and "
                             "registers that mavotest-instruction-table "
                             "wrote (default: run the tool)")
    parser.add_argument("--llvm-mc-flags",
                        help="write llvm-mc's -mattr for the instructions "
                             "into this file (a response file)")
    args = parser.parse_args(argv)
    if args.labels < 0:
        parser.error("--labels must not be negative")
    if args.functions < 0 or args.functions > args.count:
        parser.error("--functions must be between 0 and --count")
    if (args.twin is None) != (args.twin_labels is None):
        parser.error("--twin and --twin-labels go together")
    if args.twin is not None:
        if args.twin_labels < 0:
            parser.error("--twin-labels must not be negative")
        if args.functions or args.labels:
            # Its labels are instruction numbers of one module, and named
            # like the labels --labels places.
            parser.error("--twin is of a program without --functions and "
                         "--labels")
    try:
        isa = mavotest_isa.load(args.table)
        writer = generate(args.seed, args.count, args.functions,
                          args.constant_per_use, args.upper_only, args.labels,
                          isa)
    except ValueError as error:
        parser.error(str(error))
    with open(args.mlir, "w") as out:
        out.write(writer.mlir_text(args.functions))
    with open(args.standard, "w") as out:
        out.write(writer.standard_text())
    if args.twin is not None:
        with open(args.twin, "w") as out:
            out.write(writer.twin_text(args.twin_labels))
    if args.llvm_mc_flags:
        with open(args.llvm_mc_flags, "w") as out:
            out.write("-mattr=%s\n" % isa.llvm_features("-c,-relax"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
