func.func @program(%x: !mavotest.ireg) {
  %a0 = mavo.constant #mavotest.a0
  mavotest.add %a0, %a0, %x loc(unknown)
  mavotest.add %a0, %x, %a0 loc("named")
  mavotest.sub %x, %a0, %a0
  return
}
