#!/usr/bin/env bash
# The main job: round-trips the sample programs through mavotest-opt.
set -euo pipefail
build=${1:-build}
for f in examples/*.mlir; do
  echo "== $f"
  "$build/bin/mavotest-opt" "$f"
done
