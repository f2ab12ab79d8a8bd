#!/usr/bin/env bash
# The main job: emits the sample test program as assembly text, and its laid-
# out twin as machine words beside their assembly, through mavotest-translate;
# then takes a complete program all the way: its listing, an object file of
# ours and one GNU as assembles from our standard assembly, both linked and
# run under qemu-riscv32, with their exit codes; a program with data as the
# executable our tools write alone, run under qemu-riscv32 and on the
# executable model with the same output and exit code, and its signature;
# and runs the first program on the model, with a trace of its first steps
# and its final registers.
set -euo pipefail
build=${1:-build}
translate="$build/bin/mavotest-translate"

echo "== The instructions' own texts of examples/sample.mlir (--asm-syntax=dialect: labels never placed, no layout)"
"$translate" --emit-assembly --asm-syntax=dialect examples/sample.mlir

echo
echo "== Machine words of examples/sample-encodable.mlir beside the instructions' own texts (--asm-syntax=dialect)"
words=$("$translate" --emit-binary examples/sample-encodable.mlir)
assembly=$("$translate" --emit-assembly --asm-syntax=dialect examples/sample-encodable.mlir)
paste -d '\t' <(printf '%8s\n' $words) <(printf '%s\n' "$assembly")

echo
echo "== Round trip of examples/registers.mlir through mavotest-opt"
"$build/bin/mavotest-opt" examples/registers.mlir

program=examples/sum-and-halve.mlir
address=0x10000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo
echo "== Listing of $program at $address (as objdump -d -M no-aliases shows the linked program)"
"$translate" --emit-listing --text-address=$address "$program"

echo
echo "== Assembled, linked and run under qemu-riscv32"
"$translate" --emit-object --text-address=$address "$program" -o "$work/ours.o"
# Standard syntax, the default of --emit-assembly: what GNU as reads.
"$translate" --emit-assembly "$program" -o "$work/program.s"
riscv64-unknown-elf-as -march=rv32i -mabi=ilp32 "$work/program.s" -o "$work/gnu.o"
for object in ours gnu; do
  riscv64-unknown-elf-ld -m elf32lriscv -Ttext=$address "$work/$object.o" -o "$work/$object"
  status=0
  qemu-riscv32 "$work/$object" || status=$?
  case $object in
    ours) echo "mavotest-translate --emit-object, linked: exit code $status" ;;
    gnu) echo "GNU as on --emit-assembly (standard syntax), linked: exit code $status" ;;
  esac
done

echo
data_program=examples/running-sums.mlir
echo "== A program with data, $data_program, built into an executable by mavotest-translate alone (no assembler, no linker)"
"$translate" --emit-executable "$data_program" -o "$work/sums"
llvm-readelf-22 --sections --program-headers "$work/sums" |
  sed -n -e '/^  \[ *[1-9]\] \.\(text\|data\|bss\)/p' -e '/^  Type  /,/^$/p'
# Runs a command with its output into $work/<name>.out and its exit code
# appended to it, then shows both.
run_and_show() {
  local name=$1 title=$2
  shift 2
  local status=0
  "$@" > "$work/$name.out" || status=$?
  echo "$title: exit code $status, output:"
  cat "$work/$name.out"
  echo "exit code $status" >> "$work/$name.out"
}
run_and_show qemu "qemu-riscv32 ./sums" qemu-riscv32 "$work/sums"
run_and_show model "mavotest-run ./sums --signature=sums.sig" \
  "$build/bin/mavotest-run" "$work/sums" --signature="$work/sums.sig" \
  --report="$work/sums.report"
run_and_show ir "mavotest-run $data_program (the IR) --signature=ir.sig" \
  "$build/bin/mavotest-run" "$data_program" --signature="$work/ir.sig" \
  --report="$work/ir.report"
if cmp -s "$work/qemu.out" "$work/model.out" &&
   cmp -s "$work/qemu.out" "$work/ir.out" && cmp -s "$work/sums.sig" "$work/ir.sig"; then
  echo "(the same output and exit code as under qemu-riscv32, the same signature from both)"
else
  echo "(NOT the output and exit code of qemu-riscv32, or not the same signature)"
  exit 1
fi
echo "the signature, the words from begin_signature to end_signature:"
cat "$work/sums.sig"

echo
echo "== Run on the executable model: mavotest-run --trace, its first steps and how it ends"
# Its exit status is the program's, as under qemu.
status=0
"$build/bin/mavotest-run" --trace --text-address=$address "$program" -o "$work/run.txt" || status=$?
awk '/^stop: /{end=1} end{print; next} ++steps<=12{print} steps==13{print "   ..."}' \
  "$work/run.txt"
echo "mavotest-run: exit code $status"
