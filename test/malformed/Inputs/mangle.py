"""Writes damaged copies of MLIR programs, separated by `// -----`, for a tool
run with -split-input-file: every prefix of each program (truncation), and a
fixed, seeded set of garbled copies (a character deleted, inserted or
replaced, a span duplicated, two lines swapped).

usage: mangle.py [--garbled N] FILE...
"""
import random
import sys

# Characters that steer MLIR's lexer and parser into their less common paths.
ALPHABET = '%#!^@"<>{}()[],:=-+*/.0123456789xi_aTz \n\t\\\x00\x7f\xff'


# Cuts per program: every byte of a short one, evenly spread in a long one.
MAX_CUTS = 600


def truncations(text):
    step = max(1, -(-len(text) // MAX_CUTS))
    return [text[:end] for end in range(0, len(text), step)]


def garbled(text, rng):
    if not text:
        return text
    kind = rng.randrange(5)
    at = rng.randrange(len(text))
    if kind == 0:
        return text[:at] + text[at + 1:]
    if kind == 1:
        return text[:at] + rng.choice(ALPHABET) + text[at:]
    if kind == 2:
        return text[:at] + rng.choice(ALPHABET) + text[at + 1:]
    if kind == 3:
        end = min(len(text), at + rng.randrange(1, 40))
        return text[:end] + text[at:end] + text[end:]
    lines = text.split("\n")
    i, j = rng.randrange(len(lines)), rng.randrange(len(lines))
    lines[i], lines[j] = lines[j], lines[i]
    return "\n".join(lines)


def main(argv):
    count = 200
    if argv[:1] == ["--garbled"]:
        count, argv = int(argv[1]), argv[2:]
    chunks = []
    for path in argv:
        text = open(path).read()
        # The split marker inside a source would cut it differently.
        text = text.replace("// -----", "//")
        chunks += truncations(text)
        rng = random.Random(path.rsplit("/", 1)[-1])
        for _ in range(count):
            mutant = text
            for _ in range(rng.randrange(1, 4)):
                mutant = garbled(mutant, rng)
            chunks.append(mutant)
    # The tool reads text: NUL and stray bytes are written as what they are.
    sys.stdout.buffer.write("\n// -----\n".join(chunks).encode("utf-8", "surrogateescape"))


main(sys.argv[1:])
