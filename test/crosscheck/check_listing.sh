#!/bin/sh
# check_listing.sh MAVOTEST_TRANSLATE BASE ADDRESS: our --emit-listing of
# BASE.mlir laid out at ADDRESS against what GNU objdump disassembles from
# the same program built by GNU as and ld. Prints "N lines match" or the
# diff.
#
# ld links the object at ADDRESS with a script that places .text alone, so
# the executable holds the program's labels and no symbol of a linker
# script's own (__global_pointer$, _edata, ...), which the listing does not
# know. objdump's header (the file's name and format, "Disassembly of
# section .text:") and its blank lines are dropped; runs of blanks and tabs
# count as one blank on both sides.
set -e
mavotest_translate=$1
base=$2
address=$3
# The programs' warnings (values their words cannot hold) go to stderr; an
# error ends the check.
"$mavotest_translate" --text-address="$address" --emit-assembly "$base.mlir" -o "$base.s"
"$mavotest_translate" --text-address="$address" --emit-listing "$base.mlir" -o "$base.listing"

printf 'SECTIONS { .text : { *(.text) } }\n' >"$base.ld"
riscv64-unknown-elf-as -march=rv32i -mabi=ilp32 "$base.s" -o "$base.gnu.o"
riscv64-unknown-elf-ld -m elf32lriscv -Ttext="$address" -T "$base.ld" \
  --no-warn-rwx-segments -e "$address" "$base.gnu.o" -o "$base.gnu.elf"
riscv64-unknown-elf-objdump -d -M no-aliases "$base.gnu.elf" >"$base.objdump"

blanks='s/[[:space:]][[:space:]]*/ /g; s/^ //; s/ $//'
sed -e '1,/^Disassembly of section \.text:$/d' -e '/^[[:space:]]*$/d' \
  -e "$blanks" "$base.objdump" >"$base.objdump.lines"
sed -e "$blanks" "$base.listing" >"$base.listing.lines"
diff "$base.objdump.lines" "$base.listing.lines"
echo "$(wc -l <"$base.listing.lines") lines match"
