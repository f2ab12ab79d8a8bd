#!/usr/bin/env python3
"""Writes a program whose one branch or jal reaches a label DISTANCE bytes away.

The gap is filled with `la` (8 bytes each) and at most one `addi` (4 bytes),
so that a jump across a megabyte stays a small file. The instruction that
refers to the label is the one of its line in the output: `beq` or `jal`.
"""

import argparse

parser = argparse.ArgumentParser()
parser.add_argument("op", choices=["beq", "jal"])
parser.add_argument("distance", type=int)
args = parser.parse_args()

print('%a0 = mavo.constant #mavotest.a0')
print('%address = mavo.constant #mavo.imm<32, 4096>')
print('%one = mavo.constant #mavo.imm<12, 1>')
print('%target = mavo.constant #mavo.label<"target">')
if args.op == "beq":
    jump = "mavotest.beq %a0, %a0, %target : !mavo.label"
else:
    jump = "mavotest.jal %a0, %target : !mavo.label"


def fill(size):
    if size % 8:
        print("mavotest.addi %a0, %a0, %one")
    for _ in range(size // 8):
        print("mavotest.la %a0, %address : !mavo.imm<32>")


if args.distance > 0:
    print(jump)
    fill(args.distance - 4)
    print("mavo.label %target")
    print("mavotest.ecall")
else:
    print("mavo.label %target")
    fill(-args.distance)
    print(jump)
