"""What an object means to a linker, from `llvm-readelf
--elf-output-style=JSON -S -r -s` on stdin, one line each, sorted, so that
objects that differ only in how an assembler names and orders things
compare equal:

  symbol NAME BINDING SECTION+VALUE   (SECTION `UND` when undefined)
  reloc SECTION+OFFSET TYPE TARGET

TARGET is an undefined symbol's name (with its addend), a defined one's
SECTION+VALUE+ADDEND, and for R_RISCV_PCREL_LO12_I `hi@` and the place of
the high part it completes. Mapping symbols ($x, $d and theirs with an
architecture), section symbols and assembler-local labels (.L...) are left
out: they are where the relocations point, not what the object defines.

With --resolved-in-section, relocations that a linker computes the same
wherever it puts the section are left out: a branch, jump or pc-relative
high part to a symbol of the same section, and the low parts that complete
such high parts. GNU as writes them, llvm-mc and mavotest-translate resolve
them.
"""

import json
import sys


def main():
    resolved_in_section = "--resolved-in-section" in sys.argv[1:]
    (elf,) = json.load(sys.stdin)
    sections = {s["Section"]["Index"]: s["Section"] for s in elf["Sections"]}
    symbols = [s["Symbol"] for s in elf["Symbols"]]

    def section_name(symbol):
        index = symbol["Section"]["Value"]
        return "UND" if index == 0 else sections[index]["Name"]["Name"]

    def is_own_name(name):
        return (name and not name.startswith("$") and
                not name.startswith(".L"))

    lines = []
    for symbol in symbols:
        name = symbol["Name"]["Name"]
        if symbol["Type"]["Name"] == "Section" or not is_own_name(name):
            continue
        where = section_name(symbol)
        if where != "UND":
            where += "+%#x" % symbol["Value"]
        lines.append("symbol %s %s %s" %
                     (name, symbol["Binding"]["Name"], where))

    for group in elf.get("Relocations", []):
        target_section = sections[sections[group["SectionIndex"]]["Info"]]
        in_name = target_section["Name"]["Name"]
        dropped_high_parts = set()
        for entry in group["Relocs"]:
            relocation = entry["Relocation"]
            kind = relocation["Type"]["Name"]
            symbol = symbols[relocation["Symbol"]["Value"]]
            # An ELF32 addend is signed; the JSON shows its 32 bits.
            addend = relocation["Addend"] & 0xFFFFFFFF
            addend -= (addend & 0x80000000) << 1
            where = section_name(symbol)
            place = (symbol["Value"] + addend) & 0xFFFFFFFF
            if kind == "R_RISCV_PCREL_LO12_I":
                if resolved_in_section and place in dropped_high_parts:
                    continue
                target = "hi@%s+%#x" % (where, place)
            elif where == "UND":
                target = "%s%+d" % (symbol["Name"]["Name"], addend)
            else:
                if (resolved_in_section and where == in_name and kind in (
                        "R_RISCV_BRANCH", "R_RISCV_JAL",
                        "R_RISCV_PCREL_HI20")):
                    dropped_high_parts.add(relocation["Offset"])
                    continue
                target = "%s+%#x" % (where, place)
            lines.append("reloc %s+%#x %s %s" %
                         (in_name, relocation["Offset"], kind, target))

    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    main()
