#!/usr/bin/env python3
"""GNU-built executables with data, imported and written again by our tools.

For each GNU assembly program: GNU as and ld build an executable (where ld's
default script puts it, without relaxation); mavotest-translate --import-elf reads it into
mavotest IR and --emit-executable writes that IR as an executable of ours.
Then

  - both files give the same memory image (objcopy -O binary: every section
    with contents at its address, the gaps zeros), so every region kept its
    address,
  - qemu-riscv32 runs both to the same standard output, standard error and
    exit status (a signal's as 128 + its number),
  - mavotest-run runs ours to qemu's standard output and exit status.

Prints how many programs ran identically; exits 1 at the first that did not,
naming it and the difference.
"""

import argparse
import os
import subprocess
import sys


def run(command):
    result = subprocess.run(command, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    status = result.returncode
    if status < 0:
        status = 128 - status
    return result.stdout, result.stderr, status


def build(command, what):
    stdout, stderr, status = run(command)
    if status != 0:
        sys.exit("%s failed (exit %d): %s" % (what, status,
                                              stderr.decode().strip()))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--work", required=True, help="folder for the files")
    parser.add_argument("--translate", default="mavotest-translate")
    parser.add_argument("--run", default="mavotest-run")
    parser.add_argument("--qemu", default="qemu-riscv32")
    parser.add_argument("--as", dest="assembler",
                        default="riscv64-unknown-elf-as")
    parser.add_argument("--ld", default="riscv64-unknown-elf-ld")
    parser.add_argument("--objcopy", default="riscv64-unknown-elf-objcopy")
    parser.add_argument("programs", nargs="+", help="GNU assembly files")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)

    for source in args.programs:
        name = os.path.splitext(os.path.basename(source))[0]
        stem = os.path.join(args.work, name)
        build([args.assembler, "-march=rv32i", "-mabi=ilp32", source,
               "-o", stem + ".o"], "as")
        build([args.ld, "-m", "elf32lriscv", "--no-relax", stem + ".o",
               "-o", stem + ".gnu"], "ld")
        build([args.translate, "--import-elf", stem + ".gnu",
               "-o", stem + ".mlir"], "--import-elf")
        build([args.translate, "--emit-executable", stem + ".mlir",
               "-o", stem + ".ours"], "--emit-executable")

        images = []
        for kind in ("gnu", "ours"):
            image = "%s.%s.bin" % (stem, kind)
            build([args.objcopy, "-O", "binary", "%s.%s" % (stem, kind),
                   image], "objcopy")
            with open(image, "rb") as f:
                images.append(f.read())
        if images[0] != images[1]:
            sys.exit("%s: the memory images differ" % name)

        gnu = run([args.qemu, stem + ".gnu"])
        ours = run([args.qemu, stem + ".ours"])
        for what, index in (("standard output", 0), ("standard error", 1),
                            ("exit status", 2)):
            if gnu[index] != ours[index]:
                sys.exit("%s: under qemu-riscv32, the %s differs: %r, ours %r"
                         % (name, what, gnu[index], ours[index]))
        model = run([args.run, stem + ".ours"])
        for what, index in (("standard output", 0), ("exit status", 2)):
            if gnu[index] != model[index]:
                sys.exit("%s: mavotest-run's %s differs from qemu's: %r, "
                         "qemu %r" % (name, what, model[index], gnu[index]))
    print("%d programs run identically" % len(args.programs))


if __name__ == "__main__":
    main()
