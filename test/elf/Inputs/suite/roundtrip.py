#!/usr/bin/env python3
"""Runs load/store tests written as an architecture test suite writes them
through every form the project writes a program in.

Each test (a GNU assembly file) is assembled and linked by binutils; qemu
runs it for the reference verdict (exit status: 0 passes, the failing case
otherwise) and standard output, and mavotest-run gives its signature (the
words from begin_signature to end_signature). The ELF is then imported
(mavotest-translate --import-elf) and the IR is

  - run by mavotest-run,
  - written as an executable (--emit-executable) and run under qemu and
    mavotest-run,
  - written as an object and as standard assembly (assembled by GNU as),
    each linked with its sections at the addresses the IR records, and run
    under qemu and mavotest-run;

every run must give the reference's exit status, standard output and
signature. Prints one line per test; exits 1 on the first difference.
"""

import argparse
import os
import re
import subprocess
import sys


class Mismatch(Exception):
    pass


def run(command, what):
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0:
        raise Mismatch("%s failed (exit %d): %s" % (
            what, result.returncode, result.stderr.decode(errors="replace")))
    return result


def outcome(args, program, stem):
    """(exit status, standard output, signature) of `program` under qemu
    and under mavotest-run, which must agree."""
    qemu = subprocess.run([args.qemu, program], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    ours = subprocess.run([args.run, program, "--signature", stem + ".sig",
                           "--report", stem + ".report"],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if (ours.returncode, ours.stdout) != (qemu.returncode, qemu.stdout):
        raise Mismatch("%s: mavotest-run exited %d with %r, qemu %d with %r"
                       % (program, ours.returncode, ours.stdout,
                          qemu.returncode, qemu.stdout))
    return qemu.returncode, qemu.stdout, open(stem + ".sig").read()


def placement(mlir):
    """The addresses the imported IR records: the text's and each
    region's, by the section it came from."""
    text = open(mlir).read()
    found = re.search(r"mavo\.text_address = (\d+)", text)
    sections = {".text": int(found.group(1))}
    regions = re.findall(r"mavo\.memory_region @\w+ size \d+ align \d+ "
                         r"at (\d+)( bytes)?", text)
    data = [int(a) for a, b in regions if b]
    bss = [int(a) for a, b in regions if not b]
    if data:
        sections[".data"] = min(data)
    if bss:
        sections[".bss"] = min(bss)
    return sections


def check(test, args):
    stem = os.path.join(args.work, os.path.splitext(os.path.basename(test))[0])
    run([args.as_, "-march=rv32i", "-mabi=ilp32", "-mno-relax",
         "-I", os.path.dirname(test), test, "-o", stem + ".o"], "as")
    run([args.ld, "-m", "elf32lriscv", "--no-relax", "-Ttext=0x10000",
         stem + ".o", "-o", stem], "ld")
    reference = outcome(args, stem, stem)
    run([args.translate, "--import-elf", stem, "-o", stem + ".mlir"],
        "--import-elf")

    ir = subprocess.run([args.run, stem + ".mlir", "--signature",
                         stem + ".ir.sig"], stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
    if (ir.returncode, ir.stdout, open(stem + ".ir.sig").read()) != reference:
        raise Mismatch("mavotest-run of the imported IR differs: exit %d, %r"
                       % (ir.returncode, ir.stdout))

    run([args.translate, "--emit-executable", stem + ".mlir",
         "-o", stem + ".exe"], "--emit-executable")
    forms = [stem + ".exe"]
    sections = placement(stem + ".mlir")
    link = [args.ld, "-m", "elf32lriscv", "--no-relax"] + \
        ["--section-start=%s=0x%x" % item for item in sections.items()]
    run([args.translate, "--emit-object", stem + ".mlir",
         "-o", stem + ".ours.o"], "--emit-object")
    run(link + [stem + ".ours.o", "-o", stem + ".linked"], "ld of our object")
    forms.append(stem + ".linked")
    run([args.translate, "--emit-assembly", stem + ".mlir",
         "-o", stem + ".s"], "--emit-assembly")
    run([args.as_, "-march=rv32i", "-mabi=ilp32", stem + ".s",
         "-o", stem + ".s.o"], "as of our assembly")
    run(link + [stem + ".s.o", "-o", stem + ".assembled"], "ld of as's")
    forms.append(stem + ".assembled")
    for form in forms:
        if outcome(args, form, form) != reference:
            raise Mismatch("%s differs from the test's own executable" % form)
    return reference[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("tests", nargs="+")
    parser.add_argument("--work", required=True)
    parser.add_argument("--run", default="mavotest-run")
    parser.add_argument("--translate", default="mavotest-translate")
    parser.add_argument("--qemu", default="qemu-riscv32")
    parser.add_argument("--as", dest="as_", default="riscv64-unknown-elf-as")
    parser.add_argument("--ld", default="riscv64-unknown-elf-ld")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    for test in args.tests:
        try:
            status = check(test, args)
        except Mismatch as error:
            print("%s: %s" % (os.path.basename(test), error))
            return 1
        print("%s: exit %d in every form" % (os.path.basename(test), status))
    return 0


if __name__ == "__main__":
    sys.exit(main())
