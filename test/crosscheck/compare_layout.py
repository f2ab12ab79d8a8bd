#!/usr/bin/env python3
"""Compares the machine words of one laid-out program from several sources.

  compare_layout.py WORDS [--listing LISTING] [--text BIN]...

WORDS is mavotest-translate --emit-binary output (one hex word per line),
LISTING its --emit-listing output (the word is the second column of every
instruction line), each BIN the raw .text bytes of an object or linked
executable (objcopy -O binary -j .text), read as little-endian words. Prints
"N words match in K outputs" or the first difference of each source.
"""

import argparse
import struct
import sys


def read_words(path):
    with open(path) as f:
        return [int(line, 16) for line in f if line.strip()]


def read_listing(path):
    words = []
    with open(path) as f:
        for line in f:
            fields = line.split("\t")
            if len(fields) >= 3 and fields[0].strip().endswith(":"):
                words.append(int(fields[1], 16))
    return words


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) % 4:
        sys.exit("%s: %d bytes, not whole words" % (path, len(data)))
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("words")
    parser.add_argument("--listing", action="append", default=[])
    parser.add_argument("--text", action="append", default=[])
    args = parser.parse_args(argv)
    expected = read_words(args.words)
    sources = [(p, read_listing(p)) for p in args.listing]
    sources += [(p, read_text(p)) for p in args.text]
    ok = True
    for path, words in sources:
        if words == expected:
            continue
        ok = False
        if len(words) != len(expected):
            print("%s: %d words, %s has %d" %
                  (path, len(words), args.words, len(expected)))
        for index, (ours, theirs) in enumerate(zip(expected, words)):
            if ours != theirs:
                print("%s: word %d (byte 0x%x) is %08x, %s has %08x" %
                      (path, index, 4 * index, theirs, args.words, ours))
                break
    if not ok:
        return 1
    print("%d words match in %d outputs" % (len(expected), len(sources)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
