# Every load width at every offset of a word table in .data, and from a
# table in .rodata.
.include "macros.inc"
  START
  TEST_LOAD 2, lb, table, 0, 0xffffffff
  TEST_LOAD 3, lb, table, 1, 0
  TEST_LOAD 4, lb, table, 2, 0xfffffff0
  TEST_LOAD 5, lb, table, 3, 0x0f
  TEST_LOAD 6, lbu, table, 0, 0xff
  TEST_LOAD 7, lbu, table, 2, 0xf0
  TEST_LOAD 8, lh, table, 0, 0xff
  TEST_LOAD 9, lh, table, 2, 0x0ff0
  TEST_LOAD 10, lh, table, 4, 0xffff8001
  TEST_LOAD 11, lhu, table, 4, 0x8001
  TEST_LOAD 12, lhu, table, 6, 0x7ffe
  TEST_LOAD 13, lw, table, 0, 0x0ff000ff
  TEST_LOAD 14, lw, table, 4, 0x7ffe8001
  TEST_LOAD 15, lw, table_end, -4, 0xdeadbeef
  TEST_LOAD 16, lw, constants, 0, 0x12345678
  TEST_LOAD 17, lbu, constants, 7, 0x9a
  TEST_LOAD 18, lh, table, 1, 0xfffff000
  FINISH

  .data
  .p2align 2
table:
  .word 0x0ff000ff, 0x7ffe8001, 0xdeadbeef
table_end:

  .section .rodata
  .p2align 3
constants:
  .word 0x12345678, 0x9abcdef0

  .bss
  .p2align 4
begin_signature:
  .zero 17 * 4
end_signature:
