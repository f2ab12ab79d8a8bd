// Exits with 1 from its first instruction, with 2 from the module's entry.
module attributes {mavo.entry = "second"} {
  %zero = mavo.constant #mavotest.zero
  %a0 = mavo.constant #mavotest.a0
  %a7 = mavo.constant #mavotest.a7
  %one = mavo.constant #mavo.imm<12, 1>
  %two = mavo.constant #mavo.imm<12, 2>
  %exit = mavo.constant #mavo.imm<12, 93>
  %first = mavo.constant #mavo.label<"first">
  %second = mavo.constant #mavo.label<"second">
  mavo.label %first
  mavotest.addi %a7, %zero, %exit
  mavotest.addi %a0, %zero, %one
  mavotest.ecall
  mavo.label %second
  mavotest.addi %a7, %zero, %exit
  mavotest.addi %a0, %zero, %two
  mavotest.ecall
}
