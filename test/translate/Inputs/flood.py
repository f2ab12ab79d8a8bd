"""Writes a program whose COUNT instructions each fail to emit (their second
operand is a function argument), all on one source line or one per line.

usage: flood.py COUNT [--lines]
"""
import sys

count = int(sys.argv[1])
separator = "\n  " if "--lines" in sys.argv[2:] else " "
print("func.func @program(%x: !mavotest.ireg) {")
print("  %a = mavo.constant #mavotest.a0")
print("  " + separator.join(["mavotest.add %a, %x, %a"] * count))
print("  return")
print("}")
