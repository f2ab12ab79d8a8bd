#!/usr/bin/env bash
# The main job: emits the sample test program as assembly text, and its laid-
# out twin as machine words beside their assembly, through mavotest-translate.
set -euo pipefail
build=${1:-build}
translate="$build/bin/mavotest-translate"

echo "== Assembly of examples/sample.mlir"
"$translate" --emit-assembly examples/sample.mlir

echo
echo "== Machine words of examples/sample-encodable.mlir (labels resolved, la expanded)"
words=$("$translate" --emit-binary examples/sample-encodable.mlir)
assembly=$("$translate" --emit-assembly examples/sample-encodable.mlir)
paste -d '\t' <(printf '%8s\n' $words) <(printf '%s\n' "$assembly")

echo
echo "== Round trip of examples/registers.mlir through mavotest-opt"
"$build/bin/mavotest-opt" examples/registers.mlir
