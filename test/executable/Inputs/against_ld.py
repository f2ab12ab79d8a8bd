#!/usr/bin/env python3
"""Our executables run exactly as the GNU linker's build of the same program.

For each seed: test/exec/gen_run_program.py writes a random program (ALU
operations, loads and stores on the stack, branches, loops, calls, `la`);
mavotest-translate writes it as an executable of ours (--emit-executable)
and as an object that riscv64-unknown-elf-ld links at the same address.
qemu-riscv32 runs both, logging the CPU state before every instruction:
the two logs must be the same state for state (every pc and register), and
the exit statuses the same.

Prints the number of programs and states that agree; exits 1 on the first
program that does not, naming its seed and the first difference.
"""

import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
EXEC_TESTS = os.path.join(HERE, "..", "..", "exec")
sys.path.insert(0, EXEC_TESTS)
import qemu_log  # noqa: E402

TEXT_ADDRESS = 0x10000


def build(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit("%s failed (exit %d): %s" % (what, result.returncode,
                                              result.stderr.strip()))


def run_logged(qemu, executable):
    """qemu's exit status running `executable` and the states it logged."""
    log = executable + ".log"
    result = subprocess.run([qemu, "-singlestep", "-d", "cpu,nochain",
                             "-D", log, executable],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, qemu_log.read_states(log)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", required=True, help="folder for the files")
    parser.add_argument("--programs", type=int, default=20)
    parser.add_argument("--translate", default="mavotest-translate")
    parser.add_argument("--qemu", default="qemu-riscv32")
    parser.add_argument("--ld", default="riscv64-unknown-elf-ld")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    states = 0
    for seed in range(1, args.programs + 1):
        stem = os.path.join(args.work, "prog%d" % seed)
        build([sys.executable, os.path.join(EXEC_TESTS, "gen_run_program.py"),
               "--seed", str(seed), "--mlir", stem + ".mlir"], "generator")
        build([args.translate, "--emit-executable",
               "--text-address=0x%x" % TEXT_ADDRESS, stem + ".mlir",
               "-o", stem + ".ours"], "--emit-executable")
        build([args.translate, "--emit-object",
               "--text-address=0x%x" % TEXT_ADDRESS, stem + ".mlir",
               "-o", stem + ".o"], "--emit-object")
        # qemu puts the program's name on its initial stack, so the two
        # names are of one length: the stack pointer is then the same.
        build([args.ld, "-m", "elf32lriscv", "-Ttext=0x%x" % TEXT_ADDRESS,
               stem + ".o", "-o", stem + ".link"], "ld")
        ours_status, ours = run_logged(args.qemu, stem + ".ours")
        ld_status, linked = run_logged(args.qemu, stem + ".link")
        if ours_status != ld_status:
            sys.exit("seed %d: exit status %d, the linked program's %d"
                     % (seed, ours_status, ld_status))
        for index, (state, expected) in enumerate(zip(ours, linked)):
            if state != expected:
                sys.exit("seed %d: state %d differs: pc %08x, the linked "
                         "program's %08x" % (seed, index, state[0],
                                             expected[0]))
        if len(ours) != len(linked) or not ours:
            sys.exit("seed %d: %d states, the linked program ran %d"
                     % (seed, len(ours), len(linked)))
        states += len(ours)
    print("%d programs, %d states as the linked programs'"
          % (args.programs, states))


if __name__ == "__main__":
    main()
