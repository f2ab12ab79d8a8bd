# Runs into a word that is no instruction: qemu ends by SIGILL.
	.globl _start
	.text
_start:
	li a0, 1
	.word 0
