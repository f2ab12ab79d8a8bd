#!/usr/bin/env python3
"""Writes one random RV32I program with placed labels, as mavotest MLIR.

Besides the instructions of gen_program.py (immediate targets included), the
program places labels at random instruction boundaries, several at one
address and some after the last instruction, and refers to them from
branches, jal, la, auipc and lui. Branch targets lean towards the ends of
the branch's reach (4092 bytes forward, 4096 back: labels are placed there
on purpose); jal often jumps across the whole program; la also loads plain
numbers. The same program, emitted as standard assembly by
mavotest-translate, is what GNU as and llvm-mc assemble in the layout
cross-check. The output depends only on the seed and the count.
`--functions N` cuts the same program into N functions (each defining the
registers and labels it may use), so that most labels are placed in one
function and referred to from others.
"""

import argparse
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_program import ProgramWriter, mavotest_isa  # noqa: E402

BRANCH_REACH = (-4096, 4092)
# Share of instructions that refer to a label, and of boundaries that get one.
REFERENCE_PROBABILITY = 0.3
LABEL_PROBABILITY = 0.1
EDGE_PROBABILITY = 0.3


def label_name(index, rng):
    """Label names in the forms assemblers take: plain, dotted, with `$`."""
    return rng.choice(["L%d", "loop_%d", "x.%d", "t$%d", "_%d"]) % index


class LabelledProgram:
    def __init__(self, rng, count, isa):
        self.rng = rng
        self.registers = isa.registers
        self.branches = isa.mnemonics(family="Branch")
        instructions = isa.layouts()
        self.writer = ProgramWriter(rng, registers=isa.registers)
        # Where each slot's lines start in the writer's lines.
        self.slot_starts = []
        # Slots: ("plain", mnemonic, layout) or ("ref", kind); la takes 8.
        self.slots = []
        for _ in range(count):
            if rng.random() < REFERENCE_PROBABILITY:
                kind = rng.choice(["branch", "branch", "jal", "la", "la-number",
                                   "auipc", "lui"])
                self.slots.append(("ref", kind))
            else:
                self.slots.append(("plain",) + rng.choice(instructions))
        self.addresses = []
        address = 0
        for slot in self.slots:
            self.addresses.append(address)
            address += 8 if slot[1] in ("la", "la-number") else 4
        self.end = address
        boundaries = self.addresses + [self.end]
        self.boundary_set = set(boundaries)
        # Labels by address, and the SSA value of each; _start marks the
        # entry.
        self.labels = {0: ["_start"]}
        self.ssa_names = {"_start": "%label0"}
        for boundary in boundaries:
            if rng.random() < LABEL_PROBABILITY:
                self.add_label(boundary)
        self.add_label(self.end)

    def add_label(self, address):
        names = self.labels.setdefault(address, [])
        name = label_name(len(self.ssa_names), self.rng)
        self.ssa_names[name] = "%%label%d" % len(self.ssa_names)
        names.append(name)
        return name

    def label_at(self, address):
        """A label at `address`, placed there now if there is none."""
        names = self.labels.get(address)
        if names and self.rng.random() < 0.7:
            return self.rng.choice(names)
        return self.add_label(address)

    def boundary_within(self, low, high, towards_high):
        """The boundary closest to `high` (or `low`) in [low, high]."""
        step = -4 if towards_high else 4
        address = high if towards_high else low
        address -= address % 4
        while low <= address <= high:
            if address in self.boundary_set:
                return address
            address += step
        return None

    def target(self, address, reach):
        low = max(0, address + reach[0])
        high = min(self.end, address + reach[1])
        if self.rng.random() < EDGE_PROBABILITY:
            chosen = self.boundary_within(low, high,
                                          self.rng.random() < 0.5)
        else:
            chosen = self.boundary_within(
                low, self.rng.randrange(low, high + 1), True)
        if chosen is None:
            chosen = address
        return self.label_at(chosen)

    def write(self):
        writer, rng = self.writer, self.rng
        references = {}
        for index, slot in enumerate(self.slots):
            if slot[0] == "ref":
                address = self.addresses[index]
                kind = slot[1]
                if kind == "branch":
                    references[index] = self.target(address, BRANCH_REACH)
                elif kind == "la-number":
                    references[index] = None
                else:
                    # jal, la, auipc and lui reach the whole program.
                    references[index] = self.target(address,
                                                    (-self.end, self.end))
        for index, slot in enumerate(self.slots):
            self.slot_starts.append(len(writer.mlir))
            self.place_labels(self.addresses[index])
            if slot[0] == "plain":
                writer.add(slot[1], slot[2])
                continue
            kind, label = slot[1], references[index]
            rd = writer.register()
            if kind == "branch":
                writer.mlir.append(
                    "  mavotest.%s %%%s, %%%s, %s : !mavo.label" %
                    (rng.choice(self.branches), rd, writer.register(),
                     self.ssa(label)))
            elif kind == "la-number":
                value = writer.immediates.unsigned(32)
                writer.mlir.append("  mavotest.la %%%s, %s : !mavo.imm<32>" %
                                   (rd, writer.constant(32, value)))
            else:
                writer.mlir.append("  mavotest.%s %%%s, %s : !mavo.label" %
                                   (kind, rd, self.ssa(label)))
        self.place_labels(self.end)

    def place_labels(self, address):
        for name in self.labels.get(address, []):
            self.writer.mlir.append("  mavo.label %s" % self.ssa(name))

    def ssa(self, name):
        return self.ssa_names[name]

    def mlir_text(self, functions=0):
        lines = ["// Generated by gen_layout_program.py; do not edit.",
                 "module {"]
        constants = ["  %%%s = mavo.constant #mavotest.%s" % (r, r)
                     for r in self.registers]
        for names in self.labels.values():
            for name in names:
                constants.append('  %s = mavo.constant #mavo.label<"%s">' %
                                 (self.ssa(name), name))
        body = self.writer.mlir
        if not functions:
            return "\n".join(lines + constants + body + ["}"]) + "\n"
        count = len(self.slots)
        cuts = [0] + [self.slot_starts[number * count // functions]
                      for number in range(1, functions)] + [len(body)]
        for number in range(functions):
            lines.append("  func.func @unit%d() {" % number)
            lines += ["  " + line for line in
                      constants + body[cuts[number]:cuts[number + 1]]]
            lines += ["    return", "  }"]
        return "\n".join(lines + ["}"]) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=0)
    parser.add_argument("--count", type=int, default=5000,
                        help="number of instructions (default 5000)")
    parser.add_argument("--mlir", required=True,
                        help="where to write the mavotest MLIR module")
    parser.add_argument("--functions", type=int, default=0,
                        help="cut the program into this many functions "
                             "(default: none, one module)")
    parser.add_argument("--table",
                        help="the table mavotest-instruction-table wrote "
                             "(default: run the tool)")
    args = parser.parse_args(argv)
    if args.functions < 0 or args.functions > args.count:
        parser.error("--functions must be between 0 and --count")
    program = LabelledProgram(random.Random(args.seed), args.count,
                              mavotest_isa.load(args.table))
    program.write()
    with open(args.mlir, "w") as out:
        out.write(program.mlir_text(args.functions))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
