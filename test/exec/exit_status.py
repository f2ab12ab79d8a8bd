#!/usr/bin/env python3
"""Runs a command and then says how it exited, for tests of exit statuses.

Usage: exit_status.py COMMAND [ARGUMENT...]

The command's standard output is copied to ours byte for byte, then its
standard error to ours, then the line "exit status: N" goes to standard
output (N is 128 + the signal's number when a signal ended it, as a shell
shows it). Exits 0 whatever the command did, so that the line is checked
instead.
"""

import subprocess
import sys

result = subprocess.run(sys.argv[1:], stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE)
sys.stdout.buffer.write(result.stdout)
sys.stdout.flush()
sys.stderr.buffer.write(result.stderr)
sys.stderr.flush()
status = result.returncode if result.returncode >= 0 else 128 - result.returncode
print("exit status: %d" % status)
