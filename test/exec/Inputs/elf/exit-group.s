# exit_group with a status above 255: the low byte.
	.globl _start
	.text
_start:
	li a7, 94
	li a0, 0x1ff
	ecall
