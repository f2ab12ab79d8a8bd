# Stores of every width into .data and .bss, read back; the .bss starts as
# zeros.
.include "macros.inc"
  START
  TEST_LOAD 2, lw, scratch, 0, 0
  TEST_LOAD 3, lw, scratch, 12, 0
  TEST_STORE 4, sb, lbu, scratch, 0, 0xaa, 0xaa
  TEST_STORE 5, sb, lb, scratch, 1, 0xaa, 0xffffffaa
  TEST_STORE 6, sh, lhu, scratch, 2, 0xbeef, 0xbeef
  TEST_STORE 7, sh, lh, scratch, 4, 0x8000, 0xffff8000
  TEST_STORE 8, sw, lw, scratch, 8, 0x01234567, 0x01234567
  TEST_LOAD 9, lw, scratch, 0, 0xbeefaaaa
  TEST_STORE 10, sb, lbu, words, 3, 0x11, 0x11
  TEST_LOAD 11, lw, words, 0, 0x11ccbbaa
  TEST_STORE 12, sh, lhu, words, 6, 0x2233, 0x2233
  TEST_LOAD 13, lw, words, 4, 0x2233ffee
  TEST_STORE 14, sw, lw, words, -4, 0xcafef00d, 0xcafef00d
  TEST_LOAD 15, lhu, before, 2, 0xcafe
  FINISH

  .data
  .p2align 2
before:
  .word 0
words:
  .word 0xddccbbaa, 0x0000ffee

  .bss
  .p2align 3
scratch:
  .zero 16
  .p2align 4
begin_signature:
  .zero 14 * 4
end_signature:
