#!/usr/bin/env python3
"""Times label layout: the cost of labels, and emission against an older build.

  layout_compare.py --translate build/bin/mavotest-translate \\
      [--baseline OLD/bin/mavotest-translate] [--count 1000000] \\
      [--labels 100000] [--repetitions 5] [--results bench/RESULTS.md]

Generates the benchmark program of bench/compare (gen_program.py, seed
20240611) and its twin with --labels placed labels, to which its branches and
jal refer where they can (gen_program.py --twin; the twin lays out to the
same words). Then, alternating for --repetitions rounds, runs --emit-binary on
both with --translate, and on the plain program with --baseline when given,
each also on the program's bytecode (written by the mavotest-opt beside
each mavotest-translate, whose bytecode encodings may differ), and prints
the medians and the ratios: labelled / plain, and plain / baseline. With
--results, also writes them into that file between its layout markers
(appended when it has none), keeping the rest.
"""

import argparse
import datetime
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run(argv):
    """Wall and CPU (user + system) seconds of one run."""
    start, cpu = time.perf_counter(), cpu_seconds()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, cpu_seconds() - cpu


def write_results(args, table):
    variant = args.generator_args.strip()
    BEGIN = "<!-- BEGIN LAYOUT%s (written by bench/layout_compare.py) -->" % (
        " " + variant if variant else "")
    END = "<!-- END LAYOUT%s -->" % (" " + variant if variant else "")
    load = " ".join("%.2f" % x for x in os.getloadavg())
    section = [
        BEGIN,
        "## Labels and layout" + (" (gen_program.py %s)" % variant
                                  if variant else ""),
        "",
        "Measured by `bench/layout_compare.py` on %s (UTC); load average at "
        "end %s. Medians of %d alternating rounds, whole-process wall and CPU "
        "(user + system) times. "
        "`plain` is the program of bench/compare (gen_program.py, seed "
        "20240611); `labelled` is its twin from gen_program.py --twin with %d "
        "placed labels that its branches and jal name instead of their "
        "offsets (the same words); `baseline` is %s. Our runs with `%s`." %
        (datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), load,
         args.repetitions, args.labels,
         "`%s`" % args.baseline if args.baseline else "not measured",
         args.translate_args or "no extra options"),
        "",
    ] + table + [END]
    with open(args.results) as f:
        text = f.read()
    if BEGIN in text and END in text:
        start = text.index(BEGIN)
        stop = text.index(END) + len(END)
        text = text[:start] + "\n".join(section) + text[stop:]
    else:
        text = text.rstrip("\n") + "\n\n" + "\n".join(section) + "\n"
    with open(args.results, "w") as f:
        f.write(text)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--translate", required=True)
    parser.add_argument("--baseline")
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--labels", type=int, default=100000)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--results")
    parser.add_argument("--generator-args", default="",
                        help="extra options of gen_program.py, such as "
                        "--upper-only for a program without warnings")
    parser.add_argument("--translate-args", default="",
                        help="extra options of --translate, such as "
                        "--threads=1 for a comparison with a one-thread "
                        "baseline")
    args = parser.parse_args(argv)

    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "plain.mlir")
        labelled = os.path.join(work, "labelled.mlir")
        subprocess.run([sys.executable,
                        os.path.join(ROOT, "test/crosscheck/gen_program.py"),
                        "--seed", "20240611", "--count", str(args.count),
                        "--mlir", plain, "--standard",
                        os.path.join(work, "plain.s"), "--twin", labelled,
                        "--twin-labels", str(args.labels)] +
                       args.generator_args.split(), check=True)
        words = {}
        for name, tool, program in [("plain", args.translate, plain),
                                    ("labelled", args.translate, labelled)]:
            out = os.path.join(work, name + ".words")
            subprocess.run([tool, "--emit-binary", program, "-o", out],
                           check=True, stderr=subprocess.DEVNULL)
            with open(out) as f:
                words[name] = f.read()
        if words["plain"] != words["labelled"]:
            sys.exit("layout_compare: the labelled twin lays out to other "
                     "words")

        def reads_bytecode(tool):
            """The options `tool` needs to read bytecode."""
            help_text = subprocess.run([tool, "--help-hidden"],
                                       stdout=subprocess.PIPE, text=True).stdout
            return ["--trust-bytecode"] if "trust-bytecode" in help_text else []

        def bytecode(tool, program, name):
            out = os.path.join(work, name + ".mlirbc")
            opt = os.path.join(os.path.dirname(tool), "mavotest-opt")
            subprocess.run([opt, program, "--emit-bytecode", "-o", out],
                           check=True)
            return out

        ours = [args.translate] + args.translate_args.split()
        runs = [("plain", ours + ["--emit-binary", plain]),
                ("labelled", ours + ["--emit-binary", labelled]),
                ("plain bytecode",
                 ours + ["--emit-binary",
                  bytecode(args.translate, plain, "plain")] +
                 reads_bytecode(args.translate)),
                ("labelled bytecode",
                 ours + ["--emit-binary",
                  bytecode(args.translate, labelled, "labelled")] +
                 reads_bytecode(args.translate))]
        if args.baseline:
            runs.append(("baseline plain",
                         [args.baseline, "--emit-binary", plain]))
            runs.append(("baseline plain bytecode",
                         [args.baseline, "--emit-binary",
                          bytecode(args.baseline, plain, "baseline")] +
                         reads_bytecode(args.baseline)))
        times = {name: [] for name, _ in runs}
        cpu = {name: [] for name, _ in runs}
        for _ in range(args.repetitions):
            for name, command in runs:
                wall, used = run(command + ["-o", os.devnull])
                times[name].append(wall)
                cpu[name].append(used)

    # Ratios are of CPU time, which a loaded machine disturbs less than the
    # wall time.
    medians = {name: statistics.median(t) for name, t in cpu.items()}
    lines = ["| run (--emit-binary, %d instructions) | median wall s | min wall s "
             "| median CPU s | min CPU s |" % args.count,
             "|---|---:|---:|---:|---:|"]
    for name, _ in runs:
        lines.append("| %s | %.3f | %.3f | %.3f | %.3f |" %
                     (name, statistics.median(times[name]), min(times[name]),
                      medians[name], min(cpu[name])))
    lines += ["", "| target (CPU time) | figure | limit | verdict |",
              "|---|---:|---:|---|"]

    def target(what, figure, limit):
        lines.append("| %s | %.2fx | %.2fx | %s |" %
                     (what, figure, limit,
                      "met" if figure <= limit else "MISSED"))

    for form in ("", " bytecode"):
        target("labelled%s (%d labels) / plain%s" % (form, args.labels, form),
               medians["labelled" + form] / medians["plain" + form], 1.2)
    if args.baseline:
        for form in ("", " bytecode"):
            target("plain%s / baseline plain%s" % (form, form),
                   medians["plain" + form] / medians["baseline plain" + form],
                   1.1)
    print("\n".join(lines))
    if args.results:
        write_results(args, lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
