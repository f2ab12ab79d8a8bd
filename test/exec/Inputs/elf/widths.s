# Loads and stores of every width at every offset into a .data region and a
# .bss region, summed into the exit status; the region is written out.
	.globl _start
	.text
_start:
	la s0, bytes
	la s1, scratch
	li s2, 0                 # checksum
	li t0, 0                 # offset
1:	add t1, s0, t0
	lb t2, 0(t1)
	add s2, s2, t2
	lbu t2, 0(t1)
	add s2, s2, t2
	lh t2, 0(t1)
	xor s2, s2, t2
	lhu t2, 0(t1)
	add s2, s2, t2
	lw t2, 0(t1)
	xor s2, s2, t2
	add t3, s1, t0
	sw t2, 0(t3)
	sh t2, 8(t3)
	sb t2, 16(t3)
	lw t4, 0(t3)
	add s2, s2, t4
	lh t4, 8(t3)
	add s2, s2, t4
	lbu t4, 16(t3)
	add s2, s2, t4
	addi t0, t0, 1
	li t5, 4
	bne t0, t5, 1b
	li a7, 64
	li a0, 1
	mv a1, s1
	li a2, 24
	ecall
	srli t0, s2, 8
	xor s2, s2, t0
	srli t0, s2, 16
	xor a0, s2, t0
	li a7, 93
	ecall

	.data
	.align 2
bytes:
	.byte 0x80, 0xff, 0x7f, 0x01, 0xfe, 0x00, 0x81, 0x42
	.bss
	.align 2
scratch:
	.space 24
