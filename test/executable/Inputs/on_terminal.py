#!/usr/bin/env python3
"""Runs a command with its standard output on a terminal (a pseudo-terminal).

Usage: on_terminal.py COMMAND [ARGUMENT...]

Copies the command's standard error to ours, then prints how many bytes it
wrote to the terminal and its exit status, for tests of what a tool does
when its output would go to a screen.
"""

import os
import pty
import subprocess
import sys

controller, terminal = pty.openpty()
process = subprocess.Popen(sys.argv[1:], stdout=terminal,
                           stderr=subprocess.PIPE)
os.close(terminal)
written = 0
while True:
    try:
        chunk = os.read(controller, 65536)
    except OSError:  # the terminal is closed once the command has exited
        break
    if not chunk:
        break
    written += len(chunk)
errors = process.stderr.read()
status = process.wait()
sys.stderr.buffer.write(errors)
sys.stderr.flush()
print("to the terminal: %d bytes" % written)
print("exit status: %d" % status)
