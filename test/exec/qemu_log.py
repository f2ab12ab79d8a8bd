"""Reads the CPU state log of `qemu-riscv32 -singlestep -d cpu,nochain`.

With one instruction per translation block and no chaining, qemu writes the
state before every instruction it runs: a line ` pc       0001007c`, then
the 32 integer registers, four to a line, as `x10/a0   0000002a`. Lines of
any other kind (floating-point registers, qemu's own messages) are skipped.
"""

import re

_PC = re.compile(r"^ pc\s+([0-9a-f]{8})\s*$")
_REGISTER = re.compile(r"x(\d+)/\w+\s+([0-9a-f]{8})")


def read_states(path):
    """The (pc, registers) before each instruction, in order."""
    states = []
    registers = None
    with open(path) as log:
        for line in log:
            match = _PC.match(line)
            if match:
                registers = [None] * 32
                states.append((int(match.group(1), 16), registers))
                continue
            if registers is None:
                continue
            for number, value in _REGISTER.findall(line):
                if int(number) < 32:
                    registers[int(number)] = int(value, 16)
    for pc, registers in states:
        if None in registers:
            raise ValueError("%s: incomplete register dump at pc %08x"
                             % (path, pc))
    return states
