#!/usr/bin/env python3
"""Runs programs on the model and under qemu-riscv32, step by step.

For each seed: gen_run_program.py writes a program as mavotest MLIR;
mavotest-translate writes it as an ELF object, the GNU linker links it at the
text address, and qemu-riscv32 runs it, logging the CPU state before every
instruction. mavotest-run runs the same MLIR from qemu's initial registers
(the stack pointer is qemu's) and traces every step. Then

  - the pc of every step is the pc qemu logged for it,
  - the registers after every step, built from the initial ones and the
    register each step wrote, are the ones qemu logged before the next,
  - both ran the same number of instructions and ended with the exit call,
    mavotest-run exiting with qemu's exit status (a0's low byte) and
    writing the same bytes to standard output (none: the report goes to
    standard error),
  - the final registers mavotest-run prints are qemu's last state.

Every program runs a second time from the linked ELF executable itself
(loaded by its segments, from its entry) and every fifth a third time from
the words of its .text (mavotest-run --words: through the decoder, without
the layout); each must agree with qemu the same way.

With --data the programs declare memory regions and reach them (see
gen_run_program.py --data). Each is then linked from our object with its
data at DATA_ADDRESS, written by mavotest-translate as an executable, and
assembled by GNU as from our standard assembly; qemu runs all three, and
mavotest-run of the MLIR (and of the linked executable) must agree with
each run step by step, write the same bytes to standard output and exit
with the same status.

With --assembly, the given GNU assembly programs (with .data and .bss,
writing to standard output and error, ending in any way) are assembled and
linked by binutils instead and run from the ELF executable: standard output
and standard error must be qemu's byte for byte and the exit status qemu's
(a signal's as 128 + its number); those that end by the exit call are also
compared step by step.

Prints the number of programs and steps that agree; exits 1 on the first
program that does not, after naming the seed and the first difference.
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemu_log  # noqa: E402

TEXT_ADDRESS = 0x10000
DATA_ADDRESS = 0x30000
HERE = os.path.dirname(os.path.abspath(__file__))

_STEP = re.compile(r"^([0-9a-f]{8}) ([0-9a-f]{8})  (.*?)"
                   r"(?:\s+x(\d+)/\S+ = ([0-9a-f]{8}))?$")
_FINAL = re.compile(r"^x(\d+)/\S+ ([0-9a-f]{8})$")
_STOP = re.compile(r"^stop: exit \(status (\d+)\)$")


class Mismatch(Exception):
    pass


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, **kwargs)
    return result


def check(result, what):
    if result.returncode != 0:
        raise Mismatch("%s failed (exit %d): %s" % (what, result.returncode,
                                                    result.stderr.strip()))


def parse_trace(text):
    steps, final, status = [], {}, None
    for line in text.splitlines():
        match = _STEP.match(line)
        if match:
            written = None
            if match.group(4) is not None:
                written = (int(match.group(4)), int(match.group(5), 16))
            steps.append((int(match.group(1), 16), match.group(3), written))
            continue
        match = _FINAL.match(line)
        if match:
            final[int(match.group(1))] = int(match.group(2), 16)
            continue
        match = _STOP.match(line)
        if match:
            status = int(match.group(1))
    return steps, final, status


def run_qemu(stem, args):
    """qemu's run of the executable `stem` with its state log, and the
    states; the run's output as bytes."""
    qemu = subprocess.run([args.qemu, "-singlestep", "-d", "cpu,nochain",
                           "-D", stem + ".log", stem],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return qemu, qemu_log.read_states(stem + ".log")


def initial_settings(states):
    """--trace and the --set options that start mavotest-run from qemu's
    first state."""
    settings = ["--trace"]
    for number, value in enumerate(states[0][1]):
        if value:
            settings.append("--set=x%d=0x%x" % (number, value))
    return settings


def compare(seed, work, args):
    stem = os.path.join(work, "prog%d" % seed)
    check(run([sys.executable, os.path.join(HERE, "gen_run_program.py"),
               "--seed", str(seed), "--mlir", stem + ".mlir"]), "generator")
    check(run([args.translate, "--emit-object", stem + ".mlir",
               "-o", stem + ".o"]), "mavotest-translate")
    check(run([args.ld, "-m", "elf32lriscv", "-Ttext=0x%x" % TEXT_ADDRESS,
               stem + ".o", "-o", stem]), "ld")
    qemu, states = run_qemu(stem, args)
    if not states or states[0][0] != TEXT_ADDRESS:
        raise Mismatch("qemu did not start at the text address")

    settings = ["--text-address=0x%x" % TEXT_ADDRESS] + \
        initial_settings(states)
    steps = check_trace(run([args.run, stem + ".mlir"] + settings), states,
                        qemu.returncode)
    # The linked executable itself, by its segments and entry.
    check_trace(run([args.run, stem] + settings), states, qemu.returncode)
    # Every fifth program also runs from the linked words, through the
    # decoder instead of the layout.
    if seed % 5 == 0:
        check(run([args.objcopy, "-O", "binary", "-j", ".text", stem,
                   stem + ".bin"]), "objcopy")
        data = open(stem + ".bin", "rb").read()
        with open(stem + ".hex", "w") as out:
            for offset in range(0, len(data), 4):
                out.write("%08x\n" % int.from_bytes(data[offset:offset + 4],
                                                    "little"))
        check_trace(run([args.run, "--words", stem + ".hex"] + settings),
                    states, qemu.returncode)
    return steps


def compare_data(seed, work, args):
    """A program with data, run from every form it is written in; the steps
    compared."""
    stem = os.path.join(work, "data%d" % seed)
    check(run([sys.executable, os.path.join(HERE, "gen_run_program.py"),
               "--seed", str(seed), "--data", "--mlir", stem + ".mlir"]),
          "generator")
    placement = ["--text-address=0x%x" % TEXT_ADDRESS,
                 "--data-address=0x%x" % DATA_ADDRESS]
    link = [args.ld, "-m", "elf32lriscv", "--no-relax",
            "-Ttext=0x%x" % TEXT_ADDRESS, "-Tdata=0x%x" % DATA_ADDRESS]
    check(run([args.translate, "--emit-object", stem + ".mlir",
               "-o", stem + ".o"]), "mavotest-translate --emit-object")
    check(run(link + [stem + ".o", "-o", stem]), "ld of our object")
    check(run([args.translate, "--emit-executable", stem + ".mlir", "-o",
               stem + ".exe"] + placement),
          "mavotest-translate --emit-executable")
    check(run([args.translate, "--emit-assembly", stem + ".mlir", "-o",
               stem + ".s"] + placement), "mavotest-translate --emit-assembly")
    check(run([args.as_, "-march=rv32i", "-mabi=ilp32", stem + ".s",
               "-o", stem + ".gnu.o"]), "as")
    check(run(link + [stem + ".gnu.o", "-o", stem + ".gnu"]), "ld of as's")

    # qemu's initial stack depends on the file (its name, its program
    # headers), so each form is compared with the model started from that
    # form's own first state.
    steps = 0
    for form in (stem, stem + ".exe", stem + ".gnu"):
        qemu, states = run_qemu(form, args)
        if not states or states[0][0] != TEXT_ADDRESS:
            raise Mismatch("qemu did not start %s at the text address" % form)
        settings = placement + initial_settings(states)
        written = qemu.stdout.decode("latin-1")
        try:
            steps = check_trace(run_latin1([args.run, stem + ".mlir"] +
                                           settings),
                                states, qemu.returncode, written)
            if form == stem:
                check_trace(run_latin1([args.run, form] + settings), states,
                            qemu.returncode, written)
        except Mismatch as error:
            raise Mismatch("%s: %s" % (os.path.basename(form), error))
    return steps


def run_latin1(command):
    """A run whose output is any bytes, one character each (no newline
    translation: a carriage return stays one)."""
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    result.stdout = result.stdout.decode("latin-1")
    result.stderr = result.stderr.decode("latin-1")
    return result


def check_trace(ours, states, qemu_status, qemu_stdout=""):
    """The number of steps of a mavotest-run trace that agrees with qemu's
    states; raises Mismatch otherwise."""
    if ours.returncode != qemu_status:
        raise Mismatch("mavotest-run exited with %d, qemu with %d: %s"
                       % (ours.returncode, qemu_status,
                          ours.stderr.strip()[-300:]))
    if ours.stdout != qemu_stdout:
        raise Mismatch("standard output %r, qemu's %r"
                       % (ours.stdout[:100], qemu_stdout[:100]))
    steps, final, status = parse_trace(ours.stderr)
    if len(steps) != len(states):
        raise Mismatch("%d steps, qemu ran %d" % (len(steps), len(states)))
    registers = list(states[0][1])
    for index, (pc, text, written) in enumerate(steps):
        if pc != states[index][0]:
            raise Mismatch("step %d is at %08x, qemu's at %08x"
                           % (index, pc, states[index][0]))
        if written:
            registers[written[0]] = written[1]
        expected = states[index + 1][1] if index + 1 < len(states) \
            else states[-1][1]
        if registers != expected:
            differences = ["x%d %08x, qemu %08x" % (n, registers[n],
                                                     expected[n])
                           for n in range(32) if registers[n] != expected[n]]
            raise Mismatch("after step %d (%08x %s): %s"
                           % (index, pc, text, "; ".join(differences)))
    if status is None:
        raise Mismatch("the model did not stop by the exit call")
    if status & 0xFF != qemu_status:
        raise Mismatch("exit status %d, qemu's %d" % (status, qemu_status))
    if [final.get(n) for n in range(32)] != states[-1][1]:
        raise Mismatch("final registers differ from qemu's last state")
    return len(steps)


def compare_assembly(source, work, args):
    """Runs a GNU assembly program from its ELF executable under qemu and
    mavotest-run; the steps compared."""
    stem = os.path.join(work, os.path.splitext(os.path.basename(source))[0])
    check(run([args.as_, "-march=rv32i", "-mabi=ilp32", source,
               "-o", stem + ".o"]), "as")
    # Without relaxation, which would address data through gp, which no
    # start-up code sets here.
    check(run([args.ld, "-m", "elf32lriscv", "--no-relax", stem + ".o",
               "-o", stem]), "ld")
    qemu, states = run_qemu(stem, args)
    status = qemu.returncode if qemu.returncode >= 0 \
        else 128 - qemu.returncode
    ours = subprocess.run([args.run, stem], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    if ours.returncode != status:
        raise Mismatch("%s: mavotest-run exited with %d, qemu with %d"
                       % (source, ours.returncode, status))
    if ours.stdout != qemu.stdout:
        raise Mismatch("%s: standard output %r, qemu's %r"
                       % (source, ours.stdout, qemu.stdout))
    # The report follows what the program writes to standard error.
    if not ours.stderr.startswith(qemu.stderr) or \
            not ours.stderr[len(qemu.stderr):].startswith(b"stop: "):
        raise Mismatch("%s: standard error %r, qemu's %r"
                       % (source, ours.stderr, qemu.stderr))
    if b"stop: exit" not in ours.stderr:
        return 0
    traced = subprocess.run([args.run, stem] + initial_settings(states),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, errors="replace")
    return check_trace(traced, states, status,
                       qemu.stdout.decode(errors="replace"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--programs", type=int, default=200)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--min-steps", type=int, default=0,
                        help="fail unless the programs ran this many steps")
    parser.add_argument("--work", required=True, help="folder for the files")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count()))
    parser.add_argument("--run", default="mavotest-run")
    parser.add_argument("--translate", default="mavotest-translate")
    parser.add_argument("--ld", default="riscv64-unknown-elf-ld")
    parser.add_argument("--qemu", default="qemu-riscv32")
    parser.add_argument("--objcopy", default="riscv64-unknown-elf-objcopy")
    parser.add_argument("--as", dest="as_", default="riscv64-unknown-elf-as")
    parser.add_argument("--data", action="store_true",
                        help="programs with memory regions, run from every "
                             "form they are written in")
    parser.add_argument("--assembly", nargs="+",
                        help="GNU assembly programs to run instead")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    if args.assembly:
        total = 0
        for source in args.assembly:
            try:
                total += compare_assembly(source, args.work, args)
            except (Mismatch, ValueError) as error:
                print(error)
                return 1
        print("%d programs, %d steps agree with qemu-riscv32"
              % (len(args.assembly), total))
        return 0

    seeds = range(args.first_seed, args.first_seed + args.programs)
    total = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        check_one = compare_data if args.data else compare
        futures = {pool.submit(check_one, seed, args.work, args): seed
                   for seed in seeds}
        for future in concurrent.futures.as_completed(futures):
            try:
                total += future.result()
            except (Mismatch, ValueError) as error:
                print("seed %d: %s" % (futures[future], error))
                return 1
    if total < args.min_steps:
        print("only %d steps, fewer than %d" % (total, args.min_steps))
        return 1
    print("%d programs, %d steps agree with qemu-riscv32"
          % (len(seeds), total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
