"""Runs a tool on every `// -----` chunk of a file, alone, and checks that each
one fails the way a malformed input must: exit status 1 (not 0, and not a
signal, which a sanitizer finding becomes under abort_on_error) with an
"error:" on stderr, within a time limit.

usage: each-chunk-fails.py FILE TOOL [ARGS...]   (the chunk is fed on stdin)
"""
import subprocess
import sys

path, command = sys.argv[1], sys.argv[2:]
chunks = open(path).read().split("// -----")
bad = []
for number, chunk in enumerate(chunks, 1):
    try:
        run = subprocess.run(command, input=chunk, capture_output=True,
                             text=True, errors="replace", timeout=60)
    except subprocess.TimeoutExpired:
        bad.append((number, "no result within 60 s", ""))
        continue
    if run.returncode != 1:
        bad.append((number, "exit status %d" % run.returncode, run.stderr))
    elif "error:" not in run.stderr:
        bad.append((number, "no error reported", run.stderr))
for number, problem, stderr in bad:
    print("chunk %d: %s\n%s" % (number, problem, stderr.strip()[:2000]))
print("%d of %d chunks failed cleanly" % (len(chunks) - len(bad), len(chunks)))
sys.exit(1 if bad else 0)
