# Loads and stores that cross their natural alignment, and a byte copy loop
# between .data and .bss; writes the copy to standard output.
.include "macros.inc"
  START
  TEST_LOAD 2, lw, bytes, 1, 0x44332211
  TEST_LOAD 3, lhu, bytes, 3, 0x4433
  TEST_STORE 4, sw, lw, bytes, 5, 0x89abcdef, 0x89abcdef
  TEST_STORE 5, sh, lh, bytes, 9, 0x7fff, 0x7fff
  la a0, message
  la a1, copy
  li a2, 6
1:
  lbu a3, 0(a0)
  sb a3, 0(a1)
  addi a0, a0, 1
  addi a1, a1, 1
  addi a2, a2, -1
  bnez a2, 1b
  li a0, 1
  la a1, copy
  li a2, 6
  li a7, 64
  ecall
  CHECK_EQ 6, a0, 6
  FINISH

  .data
bytes:
  .byte 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb
message:
  .ascii "hello\n"

  .bss
copy:
  .zero 6
  .p2align 2
begin_signature:
  .zero 5 * 4
end_signature:
