#!/usr/bin/env python3
"""Keeps the README's examples true to the repository.

Two kinds of marked blocks:

  <!-- snippet: examples/downstream/main.cpp [emit] -->
  ```cpp
  ...
  ```
      The fenced block is the file's text between the two lines that carry
      the marker `[emit]` (for example `//! [emit]`), with their common
      indentation removed; without `[name]`, the whole file.

  <!-- console -->
  ```console
  $ build/bin/mavotest-opt --version
  ...
  ```
      Each `$ ` line is a shell command run from the repository's root (with
      `build/` standing for the build directory), and the lines up to the
      next command are exactly what it prints, standard error included
      (trailing blank lines aside).

check (the default) reports every block that differs and exits 1;
--update rewrites the snippet blocks from their files (never the console
blocks, whose output is for a person to judge).
"""

import argparse
import difflib
import os
import re
import subprocess
import sys
import textwrap

MARKER = re.compile(r"^<!-- (snippet: (?P<path>\S+)(?: \[(?P<region>[\w-]+)\])?|console) -->$")
FENCE = re.compile(r"^```")


def blocks(lines):
    """(marker match, index of the first line inside the fence, index of the
    closing fence) for each marked block."""
    for i, line in enumerate(lines):
        m = MARKER.match(line.rstrip("\n"))
        if not m:
            continue
        if i + 1 >= len(lines) or not FENCE.match(lines[i + 1]):
            raise SystemExit("README line %d: a marker must be followed by a fenced block" % (i + 1))
        end = i + 2
        while end < len(lines) and not FENCE.match(lines[end]):
            end += 1
        if end == len(lines):
            raise SystemExit("README line %d: unterminated block" % (i + 2))
        yield m, i + 2, end


def snippet(root, path, region):
    with open(os.path.join(root, path)) as f:
        text = f.read()
    if region is None:
        return text
    tag = "[%s]" % region
    marked = [i for i, line in enumerate(text.splitlines(True)) if tag in line]
    if len(marked) != 2:
        raise SystemExit("%s: region %s must be marked by exactly two lines" % (path, tag))
    body = text.splitlines(True)[marked[0] + 1:marked[1]]
    return textwrap.dedent("".join(body))


def console(root, build, body):
    """Runs the commands of a console block; returns what they print, in the
    block's own form."""
    out = []
    for line in body.splitlines():
        if not line.startswith("$ "):
            continue
        command = line[2:]
        out.append(line + "\n")
        run = re.sub(r"(?<![\w/.-])build/", build.rstrip("/") + "/", command)
        result = subprocess.run(["bash", "-c", run], cwd=root, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, universal_newlines=True)
        # Trailing blank lines do not show in a block.
        if result.stdout.strip("\n"):
            out.append(result.stdout.rstrip("\n") + "\n")
    return "".join(out)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("readme")
    parser.add_argument("--root", help="repository root (default: the README's folder)")
    parser.add_argument("--build", help="build directory for console blocks; without it they are not run")
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    root = args.root or os.path.dirname(os.path.abspath(args.readme))

    with open(args.readme) as f:
        lines = f.readlines()
    failures = 0
    replacements = []
    for m, start, end in blocks(lines):
        body = "".join(lines[start:end])
        if m.group("path"):
            expected = snippet(root, m.group("path"), m.group("region"))
            where = "%s%s" % (m.group("path"), " [%s]" % m.group("region") if m.group("region") else "")
        elif args.build:
            expected = console(root, args.build, body)
            where = "console block"
        else:
            continue
        if body == expected:
            continue
        if args.update and m.group("path"):
            replacements.append((start, end, expected))
            continue
        failures += 1
        name = os.path.basename(args.readme)
        sys.stdout.write("%s:%d: block differs from %s:\n" % (name, start + 1, where))
        sys.stdout.writelines(difflib.unified_diff(
            body.splitlines(True), expected.splitlines(True), name, where))
    for start, end, expected in reversed(replacements):
        lines[start:end] = [expected]
    if replacements:
        with open(args.readme, "w") as f:
            f.writelines(lines)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
