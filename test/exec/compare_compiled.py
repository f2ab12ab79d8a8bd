#!/usr/bin/env python3
"""Runs random programs interpreted and compiled to host code, and compares.

For each seed, gen_run_program.py writes a program (every other one with
memory regions, --data); mavotest-run runs it with --interpret-only, and
again with --compile-threshold 0 and 1, which compile every block on its
first or second entry. Each run is repeated with step limits that end it
inside the program (drawn from the seed below the program's own step
count), so that compiled code hands over to the interpreter at the limit.
The runs of one program and limit must agree byte for byte: standard output,
the report on standard error (how the run stopped, steps, pc, every
register) and the exit status.

Prints the number of runs that agree and of regions the compiled runs
compiled; exits 1 on the first difference, naming the seed, the options and
the first differing line, and when no run compiled anything.
"""

import argparse
import concurrent.futures
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "gen_run_program.py")
COMPILED = re.compile(rb"^compiled regions: (\d+)\n", re.M)


def run(tool, mlir, options):
    result = subprocess.run([tool, mlir, "--report-compiled"] + options,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    match = COMPILED.search(result.stderr)
    if not match:
        sys.exit("no compiled-regions line from %s %s:\n%s"
                 % (mlir, " ".join(options), result.stderr.decode()))
    report = result.stderr[:match.start()] + result.stderr[match.end():]
    return (result.stdout, report, result.returncode), int(match.group(1))


def first_difference(expected, actual):
    for name, a, b in zip(("standard output", "report", "exit status"),
                          expected, actual):
        if a == b:
            continue
        if isinstance(a, bytes):
            for line_a, line_b in zip(a.split(b"\n") + [b"<end>"],
                                      b.split(b"\n") + [b"<end>"]):
                if line_a != line_b:
                    return "%s: interpreted %r, compiled %r" % (
                        name, line_a, line_b)
        return "%s: interpreted %r, compiled %r" % (name, a, b)
    return None


def check_program(args, seed):
    """(runs agreed, regions compiled), or an error message."""
    mlir = os.path.join(args.work, "prog%d.mlir" % seed)
    command = [sys.executable, GENERATOR, "--seed", str(seed), "--mlir", mlir]
    if seed % 2:
        command.append("--data")
    subprocess.run(command, check=True)
    reference, _ = run(args.run, mlir, ["--interpret-only"])
    steps = int(re.search(rb"^steps: (\d+)$", reference[1], re.M).group(1))
    draw = random.Random(seed)
    limits = [None] + [draw.randint(1, max(1, steps - 1))
                       for _ in range(args.limits)]
    runs = compiled = 0
    for limit in limits:
        limit_options = [] if limit is None else ["--max-steps=%d" % limit]
        expected = reference if limit is None else run(
            args.run, mlir, ["--interpret-only"] + limit_options)[0]
        for threshold in (0, 1):
            options = ["--compile-threshold=%d" % threshold] + limit_options
            actual, regions = run(args.run, mlir, options)
            difference = first_difference(expected, actual)
            if difference:
                return "seed %d, %s: %s" % (seed, " ".join(options),
                                            difference)
            runs += 1
            compiled += regions
    return runs, compiled


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", type=int, default=40)
    parser.add_argument("--limits", type=int, default=2,
                        help="step limits inside each program's run")
    parser.add_argument("--work", required=True)
    parser.add_argument("--run", required=True, help="mavotest-run")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    runs = compiled = 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for outcome in pool.map(lambda seed: check_program(args, seed),
                                range(1, args.programs + 1)):
            if isinstance(outcome, str):
                sys.exit(outcome)
            runs += outcome[0]
            compiled += outcome[1]
    if compiled == 0:
        sys.exit("no run compiled a region")
    print("%d compiled runs agree with the interpreter, %d regions compiled"
          % (runs, compiled))


if __name__ == "__main__":
    main()
