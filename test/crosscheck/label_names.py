"""Holds the label-name rule against both assemblers and our objects.

usage: label_names.py MAVOTEST_TRANSLATE LLVM_MC

Every name of 1 to 3 characters over `a1_.$e`, of 4 over `a1.$`, the names
of the sections that GNU as, llvm-mc and our objects hold, and a few more go
into a program that places the label and refers to it by `la`, `lui` and
`jal`. A name that mavotest-translate accepts must, in its standard
assembly, assemble with GNU as and with llvm-mc, and link, as must our
object, to exactly the words of --emit-binary. A refused name is counted;
the ones that broke an output before are listed as refused.
"""
import concurrent.futures
import itertools
import os
import subprocess
import sys
import tempfile

translate, llvm_mc = sys.argv[1], sys.argv[2]

PROGRAM = """%a0 = mavo.constant #mavotest.a0
%ra = mavo.constant #mavotest.ra
%start = mavo.constant #mavo.label<"_start">
%l = mavo.constant #mavo.label<"NAME">
mavo.label %start
mavotest.la %a0, %l : !mavo.label
mavotest.lui %a0, %l : !mavo.label
mavo.label %l
mavotest.jal %ra, %l : !mavo.label
mavotest.la %a0, %l : !mavo.label
"""

MUST_BE_REFUSED = [".", "$", "$.", ".1", ".text", ".data", ".bss", ".symtab",
                   ".strtab", ".rela.text"]

names = ["".join(t) for n in (1, 2, 3) for t in itertools.product("a1_.$e", repeat=n)]
names += ["".join(t) for t in itertools.product("a1.$", repeat=4)]
names += [".shstrtab", ".riscv.attributes", ".comment", ".rodata", ".L0",
          "$tmp$", "loop_2.body", "spike.pre.printreg.x10.sum", "_start.1"]
names = sorted(set(n for n in names if not n[0].isdigit()) | set(MUST_BE_REFUSED))


def run(*command):
    return subprocess.run(command, capture_output=True, text=True)


def linked_words(obj, base):
    if run("riscv64-unknown-elf-ld", "-m", "elf32lriscv", "-Ttext=0", obj,
           "-o", base + ".elf").returncode:
        return None
    run("riscv64-unknown-elf-objcopy", "-O", "binary", "-j", ".text",
        base + ".elf", base + ".bin")
    data = open(base + ".bin", "rb").read()
    return [int.from_bytes(data[i:i + 4], "little") for i in range(0, len(data), 4)]


def check(name):
    """None when the name is refused, else a list of what went wrong."""
    base = os.path.join(tempfile.mkdtemp(dir=workdir), "p")
    with open(base + ".mlir", "w") as f:
        f.write(PROGRAM.replace("NAME", name))
    if run(translate, "--emit-assembly", "--asm-syntax=standard",
           base + ".mlir", "-o", base + ".s").returncode:
        return None
    binary = run(translate, "--emit-binary", base + ".mlir")
    words = [int(w, 16) for w in binary.stdout.split()]
    problems = []
    obj = run(translate, "--emit-object", base + ".mlir", "-o", base + ".ours.o")
    assemblers = {
        "GNU as": ["riscv64-unknown-elf-as", "-march=rv32i", "-mabi=ilp32"],
        "llvm-mc": [llvm_mc, "--triple=riscv32", "-mattr=-c,-relax", "--filetype=obj"],
    }
    outputs = {"our object": (obj, base + ".ours.o")}
    for tool, command in assemblers.items():
        out = base + "." + tool.replace(" ", "") + ".o"
        outputs[tool] = (run(*command, base + ".s", "-o", out), out)
    for tool, (result, out) in outputs.items():
        if result.returncode or result.stderr:
            problems.append("%s: %s" % (tool, result.stderr.strip().splitlines()[:1]))
        elif linked_words(out, out) != words:
            problems.append("%s: other words" % tool)
    return problems


workdir = tempfile.mkdtemp()
with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
    results = dict(zip(names, pool.map(check, names)))
bad = False
for name in names:
    if results[name]:
        print("accepted %r breaks: %s" % (name, "; ".join(results[name])))
        bad = True
for name in MUST_BE_REFUSED:
    if results[name] is not None:
        print("accepted %r" % name)
        bad = True
refused = [n for n in names if results[n] is None]
print("%d names: %d accepted, each right in both assemblers and our object; "
      "%d refused" % (len(names), len(names) - len(refused), len(refused)))
sys.exit(1 if bad else 0)
