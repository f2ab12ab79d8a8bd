#!/usr/bin/env python3
"""Compares machine words between mavotest-translate and llvm-mc.

  compare_words.py compare WORDS MC_OUTPUT
      WORDS is the output of `mavotest-translate --emit-binary`: one
      hexadecimal word per line. MC_OUTPUT is the output of
      `llvm-mc -show-encoding`, whose `encoding: [0x..,0x..,0x..,0x..]`
      comments list each instruction's bytes, least significant first. The
      two must hold exactly the same words in the same order.

  compare_words.py select-standard ASSEMBLY WORDS ASSEMBLY_OUT WORDS_OUT
      Keeps the instructions whose assembly text from
      `mavotest-translate --emit-assembly` is also standard RISC-V syntax,
      with their words (line n of ASSEMBLY is the text of word n of WORDS).
      Branches print their offset as an unsigned 13-bit number and lui/auipc
      their full 32-bit value, so those are left out.
"""

import re
import sys

NON_STANDARD_MNEMONICS = {
    "beq", "bne", "blt", "bge", "bltu", "bgeu", "lui", "auipc",
}

ENCODING = re.compile(r"encoding: \[([^\]]*)\]")
MAX_REPORTED_MISMATCHES = 10


def read_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def our_words(path):
    return [int(line, 16) for line in read_lines(path)]


def llvm_mc_words(path):
    """The words of llvm-mc's encodings, with the instruction text of each."""
    words = []
    for line in read_lines(path):
        match = ENCODING.search(line)
        if not match:
            continue
        encoded = [int(byte, 16) for byte in match.group(1).split(",")]
        text = line[:match.start()].strip().rstrip("#").strip()
        if len(encoded) != 4:
            sys.exit("llvm-mc encoded '%s' in %d bytes, not 4 (compressed?)"
                     % (text, len(encoded)))
        word = sum(byte << (8 * i) for i, byte in enumerate(encoded))
        words.append((word, text))
    return words


def compare(words_path, mc_path):
    ours = our_words(words_path)
    theirs = llvm_mc_words(mc_path)
    mismatches = [(i, mine, word, text)
                  for i, (mine, (word, text)) in enumerate(zip(ours, theirs))
                  if mine != word]
    for i, mine, word, text in mismatches[:MAX_REPORTED_MISMATCHES]:
        print("instruction %d (%s): mavotest-translate %08X, llvm-mc %08X" %
              (i, " ".join(text.split()), mine, word))
    if len(ours) != len(theirs):
        print("mavotest-translate wrote %d words, llvm-mc %d" %
              (len(ours), len(theirs)))
        return 1
    if mismatches:
        print("%d of %d words differ" % (len(mismatches), len(ours)))
        return 1
    print("%d words match" % len(ours))
    return 0


def select_standard(assembly_path, words_path, assembly_out, words_out):
    assembly = read_lines(assembly_path)
    words = read_lines(words_path)
    if len(assembly) != len(words):
        print("%d lines of assembly but %d words" % (len(assembly), len(words)))
        return 1
    kept = [(text, word) for text, word in zip(assembly, words)
            if text.split(" ", 1)[0] not in NON_STANDARD_MNEMONICS]
    with open(assembly_out, "w") as out:
        out.writelines(text + "\n" for text, _ in kept)
    with open(words_out, "w") as out:
        out.writelines(word + "\n" for _, word in kept)
    print("%d of %d instructions are in standard syntax" %
          (len(kept), len(assembly)))
    return 0


def main(argv):
    if len(argv) == 3 and argv[0] == "compare":
        return compare(*argv[1:])
    if len(argv) == 5 and argv[0] == "select-standard":
        return select_standard(*argv[1:])
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
