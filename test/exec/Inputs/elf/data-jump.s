# Jumps into .data, which is not executable: qemu ends by SIGSEGV, the
# model stops at a fetch outside the program.
	.globl _start
	.text
_start:
	la t0, table
	jr t0
	.data
	.align 2
table:
	.word 0x00000013
