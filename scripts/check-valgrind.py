#!/usr/bin/env python3
"""Runs the malformed-input tests with every run of our tools under valgrind's
memcheck, which sees inside libMLIR.so where the sanitizers cannot, and fails
on any error valgrind reports (invalid reads and writes, uses of
uninitialised values, bad frees, definite leaks) as well as on a failing RUN
line.

usage: check-valgrind.py [--jobs N] BUILD_DIR [TEST_FILE...]

By default the tests are test/malformed/*: their RUN lines are run as lit
would (same substitutions, one shell per line, in order), except that
`mavotest-opt`, `mavotest-translate` and the stock mlir-opt loading our plugin
run under valgrind. The per-chunk runners (each-chunk-fails.py) are skipped:
the -split-input-file runs of the same files read every chunk in one process.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
LLVM_BIN = "/usr/lib/llvm-22/bin"
SKIPPED = ("each-chunk-fails.py",)


def run_lines(path):
    lines, pending = [], ""
    for line in path.read_text(errors="replace").splitlines():
        match = re.search(r"RUN:(.*)$", line)
        if not match:
            continue
        text = match.group(1).strip()
        if text.endswith("\\"):
            pending += text[:-1] + " "
            continue
        lines.append(pending + text)
        pending = ""
    return lines


def substitute(line, test, build, tmp, valgrind):
    tmp_base = str(tmp / test.name) + ".tmp"
    replacements = [
        ("%mavotest_src", str(ROOT)),
        ("%stock_mlir_opt", valgrind + " " + LLVM_BIN + "/mlir-opt"),
        ("%plugin", str(build / "lib" / "MAVOTestPlugin.so")),
        ("%python", shlex.quote(sys.executable)),
        ("%S", str(test.parent)),
        ("%s", str(test)),
        ("%t", tmp_base),
    ]
    for key, value in replacements:
        line = line.replace(key, value)
    for tool in ("mavotest-opt", "mavotest-translate"):
        line = re.sub(r"(?<![\w/.-])%s(?![\w.-])" % tool,
                      valgrind + " " + str(build / "bin" / tool), line)
    return line


def check(test, build, logs):
    tmp = pathlib.Path(tempfile.mkdtemp(prefix="valgrind-"))
    log = logs / (test.name + ".%p.log")
    valgrind = ("valgrind -q --tool=memcheck --error-exitcode=99 "
                "--leak-check=full --errors-for-leak-kinds=definite "
                "--show-leak-kinds=definite --log-file=" + str(log))
    env = dict(os.environ, PATH=LLVM_BIN + os.pathsep + os.environ["PATH"])
    failures = []
    count = 0
    for line in run_lines(test):
        if any(skip in line for skip in SKIPPED):
            continue
        command = substitute(line, test, build, tmp, valgrind)
        count += 1
        run = subprocess.run(["bash", "-o", "pipefail", "-c", command],
                             cwd=tmp, env=env, capture_output=True,
                             text=True, errors="replace")
        if run.returncode != 0:
            failures.append("RUN: %s\nexit %d\n%s" % (
                line, run.returncode, (run.stdout + run.stderr)[-3000:]))
    shutil.rmtree(tmp, ignore_errors=True)
    return test, count, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("build")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    tests = [pathlib.Path(t).resolve() for t in args.tests] or sorted(
        p for p in (ROOT / "test" / "malformed").iterdir()
        if p.suffix in (".mlir", ".test"))
    logs = pathlib.Path(tempfile.mkdtemp(prefix="valgrind-logs-"))
    status = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for test, count, failures in pool.map(
                lambda t: check(t, build, logs), tests):
            print("check-valgrind: %s: %d runs%s" % (
                os.path.relpath(test, ROOT), count,
                ", %d failed" % len(failures) if failures else ""))
            for failure in failures:
                print(failure)
                status = 1
    reports = [p for p in sorted(logs.iterdir()) if p.stat().st_size]
    for report in reports:
        print("valgrind report %s:\n%s" % (report.name,
                                            report.read_text()[:6000]))
        status = 1
    shutil.rmtree(logs, ignore_errors=True)
    print("check-valgrind: %s" % ("failed" if status else
                                  "no valgrind errors, every RUN line passed"))
    return status


sys.exit(main())
