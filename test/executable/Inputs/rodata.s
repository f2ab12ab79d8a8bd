# Constant data right after the text, in the text's last page, beside
# .data and .bss on pages of their own: writes the constant line, counts the
# bytes of a .data table into .bss and exits with the count's low byte.
	.globl _start
	.text
_start:
	li a7, 64
	li a0, 1
	la a1, line
	li a2, 6
	ecall
	la t0, table
	la t1, total
	li t2, 5
	li s0, 0
1:	lbu t3, 0(t0)
	add s0, s0, t3
	sw s0, 0(t1)
	addi t0, t0, 1
	addi t2, t2, -1
	bnez t2, 1b
	lw a0, 0(t1)
	li a7, 93
	ecall

	.section .rodata
line:
	.ascii "const\n"

	.data
	.balign 4
table:
	.byte 3, 5, 7, 11, 13

	.bss
	.balign 8
total:
	.space 4
