#!/usr/bin/env python3
"""Writes machine words for the decoder cross-check, in two syntaxes.

The same words, in the same order, go to a file of hex words, one per line
(what mavotest-translate --import-binary reads), and to a file of byte groups
for llvm-mc --disassemble, each word in brackets so that it is decoded as one
instruction or refused as a whole.

The words are: uniformly random ones; random ones with the low bits of a
32-bit encoding; words of every registered instruction with random operand
fields, half of them with one bit of a field that the instruction fixes
flipped; and every combination of boundary values of the fields (opcode,
funct3, funct7, the register fields and funct12). The instructions and their
fixed fields come from the table mavotest-instruction-table prints. The
output depends only on the seed and the counts.
"""

import argparse
import random
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
import mavotest_isa  # noqa: E402

BOUNDARY_FUNCT7 = [0x00, 0x01, 0x20, 0x21, 0x3F, 0x40, 0x7F]
BOUNDARY_REGISTER = [0, 1, 15, 16, 31]
BOUNDARY_FUNCT12 = [0x000, 0x001, 0x002, 0x102, 0x105, 0x302, 0x7FF, 0x800, 0xFFF]


def fixed_mask_and_value(row):
    """The bits the instruction's fixed fields fix, from its format."""
    mask, value = 0x7F, row["opcode"]
    if row["funct3"] is not None:
        mask |= 0x7 << 12
        value |= row["funct3"] << 12
    if row["funct7"] is not None:
        mask |= 0x7F << 25
        value |= row["funct7"] << 25
    if row["funct12"] is not None:
        # funct12, and rs1 and rd held at zero.
        mask |= (0xFFF << 20) | (0x1F << 15) | (0x1F << 7)
        value |= row["funct12"] << 20
    return mask, value


def boundary_words():
    for opcode in range(128):
        for funct3 in range(8):
            for funct7 in BOUNDARY_FUNCT7:
                for rs2 in BOUNDARY_REGISTER:
                    for rs1 in (0, 31):
                        for rd in (0, 1, 31):
                            yield (funct7 << 25 | rs2 << 20 | rs1 << 15 |
                                   funct3 << 12 | rd << 7 | opcode)
    for funct12 in BOUNDARY_FUNCT12:
        for rs1 in (0, 1, 31):
            for funct3 in range(8):
                for rd in (0, 1, 31):
                    yield funct12 << 20 | rs1 << 15 | funct3 << 12 | rd << 7 | 0x73


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--random", type=int, default=200000,
                        help="random words (half of them 32-bit encodings)")
    parser.add_argument("--per-instruction", type=int, default=1000)
    parser.add_argument("--words", required=True)
    parser.add_argument("--llvm", required=True)
    parser.add_argument("--llvm-mc-flags", required=True,
                        help="where to write llvm-mc's -mattr for the table's "
                             "extensions (a response file)")
    args = parser.parse_args()

    isa = mavotest_isa.load(args.table)
    instructions = isa.machine_instructions()

    rng = random.Random(args.seed)
    words = []
    for i in range(args.random):
        word = rng.getrandbits(32)
        words.append(word | 0x3 if i % 2 else word)
    for row in instructions:
        mask, value = fixed_mask_and_value(row)
        for i in range(args.per_instruction):
            word = (rng.getrandbits(32) & ~mask) | value
            if i % 2:
                fixed_bits = [b for b in range(32) if mask >> b & 1]
                word ^= 1 << rng.choice(fixed_bits)
            words.append(word)
    words.extend(boundary_words())

    # The C extension off, and the feature of every extension beyond RV32I on.
    with open(args.llvm_mc_flags, "w") as flags:
        flags.write("-mattr=%s\n" % isa.llvm_features("-c"))

    with open(args.words, "w") as hex_file, open(args.llvm, "w") as mc_file:
        for word in words:
            hex_file.write("%08X\n" % word)
            mc_file.write("[%s]\n" % ",".join(
                "0x%02x" % (word >> shift & 0xFF) for shift in (0, 8, 16, 24)))


if __name__ == "__main__":
    main()
