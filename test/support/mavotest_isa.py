"""The dialect's registers and instructions, as the library itself lists them.

Test and bench generators import this module instead of keeping their own
lists: it reads the table that `mavotest-instruction-table` prints (one JSON
object per line: every registered instruction operation, then every integer
register), either from a file the tool wrote or by running the tool.

    isa = mavotest_isa.load(table_path)      # a file, or None to run the tool
    isa.registers                            # ["zero", "ra", ..., "t6"]
    isa.machine_instructions()               # rows with a machine word
    isa.mnemonics(family="Load")             # ["lb", "lbu", ...]

The tool is found through $MAVOTEST_INSTRUCTION_TABLE, then on PATH, then in
the checkout's build/bin.
"""

import json
import os
import shutil
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
TOOL = "mavotest-instruction-table"

# The operand layout of an instruction, from its format and assembly syntax:
#   rrr      rd, rs1, rs2
#   rri12    rd, rs1, signed 12-bit immediate
#   rri5     rd, rs1, 5-bit shift amount
#   load     rd, base, signed 12-bit offset          (lw rd, off(base))
#   store    value, base, signed 12-bit offset       (sw value, off(base))
#   branch   rs1, rs2, even 13-bit offset
#   upper    rd, 32-bit value whose upper 20 bits are encoded
#   jump     rd, even 21-bit offset
#   bare     no operands
FORMAT_LAYOUTS = {"R": "rrr", "IShift": "rri5", "S": "store", "B": "branch",
                  "U": "upper", "J": "jump", "System": "bare"}


def find_tool():
    """The path of mavotest-instruction-table."""
    explicit = os.environ.get("MAVOTEST_INSTRUCTION_TABLE")
    if explicit:
        return explicit
    on_path = shutil.which(TOOL)
    if on_path:
        return on_path
    built = os.path.join(ROOT, "build", "bin", TOOL)
    if os.path.exists(built):
        return built
    raise RuntimeError("%s not found: build it, put it on PATH or name it in "
                       "$MAVOTEST_INSTRUCTION_TABLE" % TOOL)


class Isa:
    """The rows of one table."""

    def __init__(self, rows):
        self.instructions = [r for r in rows if r.get("kind") == "instruction"]
        registers = sorted((r for r in rows if r.get("kind") == "register"
                            and r["class"] == "ireg"),
                           key=lambda r: r["index"])
        # By number: registers[n] is the ABI name of xn.
        self.registers = [r["name"] for r in registers]
        if [r["index"] for r in registers] != list(range(len(registers))):
            raise ValueError("the table's registers are not numbered 0..n-1")
        self.by_mnemonic = {r["mnemonic"]: r for r in self.instructions}

    def machine_instructions(self):
        """Every instruction with a machine word, in the table's order."""
        return [r for r in self.instructions if r["machineWord"]]

    def mnemonics(self, family=None, fmt=None, layout_name=None):
        """The mnemonics of the instructions with a machine word, optionally
        only those of a semantic family, a format or an operand layout."""
        return [r["mnemonic"] for r in self.machine_instructions()
                if (family is None or r["execFamily"] == family)
                and (fmt is None or r["format"] == fmt)
                and (layout_name is None or layout(r) == layout_name)]

    def layouts(self):
        """(mnemonic, layout) of every instruction with a machine word."""
        return [(r["mnemonic"], layout(r)) for r in self.machine_instructions()]

    def extensions(self):
        """The ISA extensions the instructions belong to."""
        return sorted({r["extension"] for r in self.instructions})

    def llvm_features(self, base):
        """llvm-mc's -mattr for the instructions: `base`, and the feature of
        every extension beyond RV32I (Zba is +zba)."""
        return ",".join([base] + ["+" + e.lower() for e in self.extensions()
                                  if e != "RV32I"])


def layout(row):
    """The operand layout (FORMAT_LAYOUTS) of an instruction row."""
    if row["format"] == "I":
        return "load" if row["offsetAndBase"] else "rri12"
    return FORMAT_LAYOUTS[row["format"]]


def access_bytes(row):
    """The bytes a load or store moves: funct3[1:0] is log2 of the width,
    as the ISA manual's LOAD and STORE tables give it."""
    return 1 << (row["funct3"] & 3)


def parse(lines):
    return Isa([json.loads(line) for line in lines if line.strip()])


_loaded = {}


def load(table=None):
    """The table in the file `table`, or the one the tool prints (run once
    per process)."""
    if table not in _loaded:
        if table:
            with open(table) as f:
                _loaded[table] = parse(f)
        else:
            output = subprocess.run([find_tool()], check=True, text=True,
                                    stdout=subprocess.PIPE).stdout
            _loaded[table] = parse(output.splitlines())
    return _loaded[table]
