#!/usr/bin/env python3
"""Turns a program of gen_program.py into its twin with placed labels.

  add_labels.py --labels N SOURCE.mlir TWIN.mlir

Every instruction of gen_program.py takes 4 bytes, so instruction i is at
byte 4i. Labels are placed before the instructions that branches and jal
jump to (offsets that are multiples of 4 and land inside the program), as
many as N allows, and the rest of the N at random instructions; every
branch and jal whose target has a label then names it instead of its
offset. The twin lays out to exactly the words of the source, so timing
both shows what labels cost.
"""

import argparse
import random
import re
import sys

TARGET = re.compile(
    r"^  (mavotest\.(?:beq|bne|blt|bge|bltu|bgeu|jal) .*, )(%imm\d+) "
    r": !mavo\.imm<(13|21)>$")
CONSTANT = re.compile(r"^  (%imm\d+) = mavo\.constant #mavo\.imm<\d+, (-?\d+)>$")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--labels", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("source")
    parser.add_argument("twin")
    args = parser.parse_args(argv)
    rng = random.Random(args.seed)

    with open(args.source) as f:
        lines = f.read().splitlines()
    values = {}
    index_of_line = {}
    count = 0
    for number, line in enumerate(lines):
        match = CONSTANT.match(line)
        if match:
            values[match.group(1)] = int(match.group(2))
        elif line.startswith("  mavotest."):
            index_of_line[number] = count
            count += 1

    # Where each branch and jal goes, in instructions.
    targets = {}
    for number, index in index_of_line.items():
        match = TARGET.match(lines[number])
        if not match:
            continue
        offset = values[match.group(2)]
        if offset % 4 == 0 and 0 <= index + offset // 4 < count:
            targets[number] = index + offset // 4
    wanted = sorted(set(targets.values()))
    rng.shuffle(wanted)
    labelled = set(wanted[:args.labels])
    while len(labelled) < min(args.labels, count):
        labelled.add(rng.randrange(count))

    out = []
    for number, line in enumerate(lines):
        if line == "module {":
            out.append(line)
            out += ['  %%label%d = mavo.constant #mavo.label<"L%d">' % (i, i)
                    for i in sorted(labelled)]
            continue
        index = index_of_line.get(number)
        if index is not None and index in labelled:
            out.append("  mavo.label %%label%d" % index)
        target = targets.get(number)
        if target is not None and target in labelled:
            match = TARGET.match(line)
            line = "  %s%%label%d : !mavo.label" % (match.group(1), target)
        out.append(line)
    with open(args.twin, "w") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
