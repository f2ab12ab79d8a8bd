# Writes, then stops at ebreak: qemu ends by SIGTRAP.
	.globl _start
	.text
_start:
	li a7, 64
	li a0, 1
	la a1, text
	li a2, 7
	ecall
	ebreak
	.data
text:
	.ascii "before\n"
