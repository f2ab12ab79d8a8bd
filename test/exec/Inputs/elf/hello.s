# Writes from .data to standard output and error, copies a message into
# .bss byte by byte and writes the copy, tries a descriptor that is not open
# (EBADF) and one write of nothing; the exit status keeps a0's low byte.
	.globl _start
	.text
_start:
	li a7, 64
	li a0, 1
	la a1, greeting
	li a2, 6
	ecall
	mv s0, a0                # 6
	li a0, 2
	la a1, warning
	li a2, 5
	ecall
	add s0, s0, a0           # 11
	# Copy the greeting into .bss, then write the copy.
	la t0, greeting
	la t1, copy
	li t2, 6
1:	lbu t3, 0(t0)
	sb t3, 0(t1)
	addi t0, t0, 1
	addi t1, t1, 1
	addi t2, t2, -1
	bnez t2, 1b
	li a0, 1
	la a1, copy
	li a2, 6
	ecall
	add s0, s0, a0           # 17
	li a0, 7                 # not open: -EBADF
	ecall
	add s0, s0, a0           # 8
	li a0, 1
	li a2, 0
	ecall
	add s0, s0, a0           # 8
	li a7, 93
	addi a0, s0, 256         # 264: status 8
	ecall

	.data
greeting:
	.ascii "hello\n"
warning:
	.ascii "warn\n"
	.bss
copy:
	.space 8
