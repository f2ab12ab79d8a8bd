"""Checks an imported program against the ELF file it came from.

    compare_imported.py PROGRAM.mlir --words WORDS.hex --text TEXT.bin
                        [--region NAME=SECTION.bin ...]

WORDS.hex holds the words --emit-binary wrote for PROGRAM.mlir, TEXT.bin the
ELF's text as objcopy -O binary -j .text writes it: the words must be the
same, in order. Each --region names a memory region of PROGRAM.mlir and the
bytes of the section it came from (objcopy again; for .bss, a file of its
size in zeros): the region's size must be the file's and its bytes, padded
with zeros, the file's bytes. Prints one line of what matched.
"""
import argparse
import re
import struct
import sys


def fail(message):
    sys.exit("compare_imported.py: " + message)


def unescape(text):
    """The bytes of an MLIR string literal's body (\\\\, \\" and \\XX)."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
        elif text[i + 1] in '\\"':
            out.append(ord(text[i + 1]))
            i += 2
        else:
            out.append(int(text[i + 1:i + 3], 16))
            i += 3
    return bytes(out)


REGION = re.compile(r'mavo\.memory_region @(?P<name>[\w.$]+) size (?P<size>\d+)'
                    r'(?: align \d+)?(?: at \d+)?(?: bytes "(?P<bytes>(?:[^"\\]|\\.)*)")?')


def read_regions(program):
    regions = {}
    for match in REGION.finditer(program):
        regions[match["name"]] = (int(match["size"]),
                                  unescape(match["bytes"] or ""))
    return regions


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--words", required=True)
    parser.add_argument("--text", required=True)
    parser.add_argument("--region", action="append", default=[])
    args = parser.parse_args()

    with open(args.words) as f:
        words = [int(line, 16) for line in f if line.strip()]
    with open(args.text, "rb") as f:
        text = f.read()
    if len(text) % 4:
        fail("the text holds %d bytes, not whole words" % len(text))
    expected = list(struct.unpack("<%dI" % (len(text) // 4), text))
    if words != expected:
        for index, (got, want) in enumerate(zip(words, expected)):
            if got != want:
                fail("word %d is %08x, the ELF's is %08x" % (index, got, want))
        fail("%d words, the ELF's text holds %d" % (len(words), len(expected)))

    with open(args.program) as f:
        regions = read_regions(f.read())
    for region in args.region:
        name, _, path = region.partition("=")
        if name not in regions:
            fail("no region @%s in %s" % (name, args.program))
        size, initial = regions[name]
        with open(path, "rb") as f:
            section = f.read()
        if size != len(section):
            fail("@%s holds %d bytes, its section %d" % (name, size, len(section)))
        if initial + bytes(size - len(initial)) != section:
            fail("the bytes of @%s differ from its section's" % name)
    print("%d words and %d regions match" % (len(words), len(args.region)))


if __name__ == "__main__":
    main()
