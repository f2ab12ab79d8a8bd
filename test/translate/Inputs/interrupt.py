"""Interrupts mavotest-translate while it writes its -o file, with the signal
ignored as a background job or nohup would have it, and checks that a run
whose output file was removed does not report success and that the file
that was there before stays as it was.

usage: interrupt.py TOOL SIGNAL WORKDIR

With SIGKILL, which no handler sees, it checks only that the old file stays.

The output is written to a temporary file beside it; LLVM's signal handler
removes that file and, the signal being ignored, lets the run go on. The
program is parsed after the output file is opened, so a large one leaves time to send the signal; should a run end
before it arrives, a larger program is tried.
"""
import glob
import os
import signal
import subprocess
import sys
import time

tool, name, workdir = sys.argv[1], sys.argv[2], sys.argv[3]
sig = getattr(signal, name)
program = os.path.join(workdir, "program.mlir")
output = os.path.join(workdir, "program.words")


def ignore_signals():
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)


count = 100000
for attempt in range(6):
    with open(program, "w") as f:
        f.write("%a0 = mavo.constant #mavotest.a0\n")
        f.write("%one = mavo.constant #mavo.imm<12, 1>\n")
        f.write("mavotest.addi %a0, %a0, %one\n" * count)
    with open(output, "w") as f:
        f.write("old\n")
    run = subprocess.Popen([tool, "--emit-binary", program, "-o", output],
                           stderr=subprocess.PIPE, preexec_fn=ignore_signals)
    while not glob.glob(output + ".tmp-*") and run.poll() is None:
        time.sleep(0.0005)
    run.send_signal(sig)
    stderr = run.communicate()[1].decode(errors="replace")
    with open(output) as f:
        replaced = f.read() != "old\n"
    if replaced:
        # The run ended before the signal came; it must have succeeded.
        if run.returncode != 0:
            sys.exit("run without removal failed (exit %d):\n%s" %
                     (run.returncode, stderr))
        count *= 2
        continue
    if sig == signal.SIGKILL:
        # Nothing runs after SIGKILL: the temporary file may stay, the old
        # output must.
        for leftover in glob.glob(output + ".tmp-*"):
            os.unlink(leftover)
        print("%s: killed (%d), old file kept" % (name, run.returncode))
        sys.exit(0)
    if run.returncode == 0:
        sys.exit("%s removed the output file, yet the run exited 0" % name)
    if glob.glob(output + ".tmp-*"):
        sys.exit("%s left a temporary file behind" % name)
    print("%s: output removed, old file kept, exit %d" % (name, run.returncode))
    print(stderr.strip())
    sys.exit(0)
sys.exit("no run could be interrupted while it wrote its output")
