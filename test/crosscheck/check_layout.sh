#!/bin/sh
# check_layout.sh MAVOTEST_TRANSLATE LLVM_MC PYTHON BASE ADDRESS: BASE.mlir
# laid out at ADDRESS through every path (see layout-gnu-as-llvm-mc.test);
# prints compare_layout.py's verdict.
set -e
mavotest_translate=$1
llvm_mc=$2
python=$3
base=$4
address=$5
here=$(dirname "$0")
: >"$base.warnings"
translate() {
  "$mavotest_translate" --text-address="$address" "$@" 2>>"$base.warnings" ||
    { cat "$base.warnings" >&2; exit 1; }
}
translate --emit-binary "$base.mlir" -o "$base.words"
translate --emit-listing "$base.mlir" -o "$base.listing"
translate --emit-assembly --asm-syntax=standard "$base.mlir" -o "$base.s"
translate --emit-object "$base.mlir" -o "$base.ours.o"
# Values the words cannot hold are warned about, nothing else.
if grep -q "error:" "$base.warnings"; then cat "$base.warnings" >&2; exit 1; fi

riscv64-unknown-elf-as -march=rv32i -mabi=ilp32 "$base.s" -o "$base.gnu.o"
"$llvm_mc" -triple=riscv32 -mattr=-c,-relax -filetype=obj "$base.s" -o "$base.llvm.o"
texts=""
for object in ours gnu llvm; do
  riscv64-unknown-elf-ld -m elf32lriscv -Ttext="$address" -e "$address" \
    "$base.$object.o" -o "$base.$object.elf"
  riscv64-unknown-elf-objcopy -O binary -j .text "$base.$object.elf" "$base.$object.linked.bin"
  texts="$texts --text $base.$object.linked.bin"
done
riscv64-unknown-elf-objcopy -O binary -j .text "$base.ours.o" "$base.ours.bin"
exec "$python" "$here/compare_layout.py" "$base.words" --listing "$base.listing" \
  $texts --text "$base.ours.bin"
