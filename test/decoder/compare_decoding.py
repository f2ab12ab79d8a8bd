#!/usr/bin/env python3
"""Compares mavotest's decoding of machine words with llvm-mc's.

  select WORDS ERRORS ACCEPTED
      ERRORS is what mavotest-translate --import-binary reported for WORDS;
      writes the words it did not refuse to ACCEPTED.
  compare --table TABLE WORDS ERRORS MODULE LLVM LLVM_ERRORS
      MODULE is the import of the accepted words; LLVM and LLVM_ERRORS are
      llvm-mc's disassembly of the same words (stdout and stderr). Checks,
      word by word, that mavotest refuses exactly the words that llvm-mc
      refuses or reads as an instruction mavotest does not define, and that
      for every other word both read the same instruction with the same
      operands. Prints a summary line, or the first differences and exits 1.

Syntax differences of llvm-mc -M no-aliases that are not differences of
meaning: it writes a memory operand as offset(base), a branch or jump
offset signed, and the 20-bit field of an upper immediate where mavotest
holds the 32-bit value.
"""

import argparse
import re
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
import mavotest_isa  # noqa: E402

ERROR = re.compile(r":(\d+):\d+: error: (.*)$")
LLVM_WARNING = re.compile(r":(\d+):\d+: warning: (.*)$")
CONSTANT = re.compile(r"^\s*(%\d+) = mavo\.constant (#\S+(?: \S+)?)$")
IMMEDIATE = re.compile(r"^#mavo\.imm<(\d+), (\d+)>$")
REGISTER = re.compile(r"^#mavotest\.(\w+)$")
INSTRUCTION = re.compile(r"^\s*mavotest\.(\w+)(.*)$")
MEMORY = re.compile(r"^(-?\w+)\((\w+)\)$")


def read_words(path):
    with open(path) as f:
        return [int(line, 16) for line in f if line.strip()]


def refused_lines(path, pattern, message):
    refused = set()
    with open(path) as f:
        for line in f:
            match = pattern.search(line.rstrip("\n"))
            if match and message in match.group(2):
                refused.add(int(match.group(1)))
    return refused


def select(args):
    words = read_words(args.words)
    refused = refused_lines(args.errors, ERROR, "not an instruction")
    with open(args.accepted, "w") as out:
        for line, word in enumerate(words, start=1):
            if line not in refused:
                out.write("%08X\n" % word)
    return 0


def read_module(path):
    """The instructions of an imported module: mnemonic and operands, each
    ("reg", name) or ("imm", width, value)."""
    constants = {}
    instructions = []
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            match = CONSTANT.match(line)
            if match:
                value = match.group(2)
                imm = IMMEDIATE.match(value)
                reg = REGISTER.match(value)
                if imm:
                    constants[match.group(1)] = ("imm", int(imm.group(1)),
                                                 int(imm.group(2)))
                elif reg:
                    constants[match.group(1)] = ("reg", reg.group(1))
                else:
                    raise ValueError("unexpected constant: " + line)
                continue
            match = INSTRUCTION.match(line)
            if match:
                rest = match.group(2).split(":")[0]
                names = [n.strip() for n in rest.split(",") if n.strip()]
                instructions.append(
                    (match.group(1), [constants[n] for n in names]))
    return instructions


def read_llvm(path):
    """llvm-mc's instructions, in order: mnemonic and operand texts, with
    offset(base) split into base and offset."""
    instructions = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("."):
                continue
            parts = line.split(None, 1)
            operands = []
            if len(parts) > 1:
                for text in parts[1].split(","):
                    text = text.strip()
                    memory = MEMORY.match(text)
                    if memory:
                        operands += [memory.group(2), memory.group(1)]
                    else:
                        operands.append(text)
            instructions.append((parts[0], operands))
    return instructions


def same_operand(ours, theirs, row):
    if ours[0] == "reg":
        return ours[1] == theirs
    _, width, value = ours
    try:
        number = int(theirs, 0)
    except ValueError:
        return False
    if row["format"] == "U":
        return value & 0xFFF == 0 and value >> 12 == number
    return number % (1 << width) == value


def compare(args):
    rows = mavotest_isa.load(args.table).by_mnemonic
    words = read_words(args.words)
    ours_refused = refused_lines(args.errors, ERROR, "not an instruction")
    ours = iter(read_module(args.module))
    llvm_refused = refused_lines(args.llvm_errors, LLVM_WARNING,
                                 "invalid instruction encoding")
    llvm = iter(read_llvm(args.llvm))

    differences = []
    counts = {"decoded": 0, "refused": 0, "foreign": 0}
    for line, word in enumerate(words, start=1):
        mine = None if line in ours_refused else next(ours)
        theirs = None if line in llvm_refused else next(llvm)
        problem = None
        if mine is None:
            if theirs is not None and theirs[0] in rows:
                problem = "refused; llvm-mc reads %s %s" % theirs
            elif theirs is None:
                counts["refused"] += 1
            else:
                counts["foreign"] += 1
        elif theirs is None:
            problem = "read as %s; llvm-mc refuses it" % (mine,)
        elif mine[0] != theirs[0] or len(mine[1]) != len(theirs[1]) or not all(
                same_operand(a, b, rows[mine[0]])
                for a, b in zip(mine[1], theirs[1])):
            problem = "read as %s; llvm-mc reads %s %s" % (mine, theirs[0],
                                                           theirs[1])
        else:
            counts["decoded"] += 1
        if problem:
            differences.append("line %d, word %08X: %s" % (line, word, problem))
    if next(ours, None) is not None or next(llvm, None) is not None:
        differences.append("the decodings do not line up with the words")
    if differences:
        print("%d differences" % len(differences))
        print("\n".join(differences[:20]))
        return 1
    print("%d words: %d decoded alike, %d refused by both, %d refused that "
          "llvm-mc reads as instructions of other sets" %
          (len(words), counts["decoded"], counts["refused"], counts["foreign"]))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("select")
    p.add_argument("words")
    p.add_argument("errors")
    p.add_argument("accepted")
    p = sub.add_parser("compare")
    p.add_argument("--table", required=True)
    p.add_argument("words")
    p.add_argument("errors")
    p.add_argument("module")
    p.add_argument("llvm")
    p.add_argument("llvm_errors")
    args = parser.parse_args()
    return select(args) if args.command == "select" else compare(args)


if __name__ == "__main__":
    sys.exit(main())
