#!/usr/bin/env python3
"""Looks for garbled bytecode files on which MLIR's bytecode reader hangs,
allocates without bound or crashes, by mutating a small valid file and
reading each mutant with a tool, bounded in time and address space.

usage: mutate.py [--count N] [--seed S] [--jobs J] [--seconds T]
                 [--memory-mb M] [--keep DIR] FILE.mlirbc TOOL [ARGS...]

Each mutant is read as `TOOL [ARGS...] MUTANT -o /dev/null` under
`prlimit --as` (M MiB, default 2048) and a time limit (T seconds, default 5).
A mutant is kept in DIR (default: no keeping) when the tool
  - hangs: is still running after T seconds,
  - runs out of memory: the address-space limit made an allocation fail
    (LLVM's "out of memory" or "unable to grow"), or
  - crashes: ends with a signal other than those two cases.
The mutations favour what steers the reader: MLIR's bytecode counts and
offsets are prefix varints whose first byte says how many bytes follow, and a
first byte of zero takes the next eight as the value.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def mutate(data, rng):
    data = bytearray(data)
    # The 4-byte magic and the version stay, so the reader gets past them.
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(5, len(data))
        kind = rng.randrange(6)
        if kind == 0:
            data[at] = rng.randrange(256)
        elif kind == 1:
            data[at] ^= 1 << rng.randrange(8)
        elif kind == 2:
            # A 9-byte varint: the next eight bytes become a 64-bit count.
            data[at] = 0
        elif kind == 3:
            data[at] = rng.choice([0x01, 0x02, 0x80, 0xFE, 0xFF])
        elif kind == 4:
            del data[at]
        else:
            data[at:at] = bytes([rng.randrange(256)])
    return bytes(data)


def classify(command, path, seconds, memory_mb):
    limited = ["prlimit", "--as=%d" % (memory_mb << 20), "--"] + command + [
        path, "-o", "/dev/null"]
    start = time.monotonic()
    try:
        run = subprocess.run(limited, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=seconds)
    except subprocess.TimeoutExpired:
        return "hang", "no result within %d s" % seconds
    elapsed = time.monotonic() - start
    err = run.stderr.decode("utf-8", "replace")
    if "out of memory" in err or "unable to grow" in err or "bad_alloc" in err:
        return "memory", err.strip().splitlines()[0][:200] if err.strip() else ""
    if run.returncode < 0 or run.returncode >= 128:
        code = -run.returncode if run.returncode < 0 else run.returncode - 128
        name = signal.Signals(code).name if code in signal.valid_signals() else str(code)
        return "crash", "%s; %s" % (name, err.strip().splitlines()[0][:200] if err.strip() else "")
    if elapsed > seconds / 2:
        return "slow", "%.1f s" % elapsed
    return ("ok" if run.returncode == 0 else "error"), ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=8)
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--memory-mb", type=int, default=2048)
    parser.add_argument("--keep")
    parser.add_argument("file")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    original = open(args.file, "rb").read()
    rng = random.Random(args.seed)
    mutants = [mutate(original, rng) for _ in range(args.count)]
    workdir = tempfile.mkdtemp(prefix="mutate-")
    paths = []
    for i, mutant in enumerate(mutants):
        path = os.path.join(workdir, "mutant-%05d.mlirbc" % i)
        with open(path, "wb") as out:
            out.write(mutant)
        paths.append(path)
    counts = collections.Counter()
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        results = pool.map(lambda p: classify(args.command, p, args.seconds,
                                              args.memory_mb), paths)
        for path, (kind, detail) in zip(paths, results):
            counts[kind] += 1
            if kind in ("hang", "memory", "crash", "slow"):
                print("%s: %s %s" % (os.path.basename(path), kind, detail))
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    with open(os.path.join(args.keep, "%s-%s" % (
                            kind, os.path.basename(path))), "wb") as out:
                        out.write(open(path, "rb").read())
            os.unlink(path)
    os.rmdir(workdir)
    print(" ".join("%s %d" % item for item in sorted(counts.items())))


main()
