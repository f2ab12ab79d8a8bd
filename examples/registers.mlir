// The register file, a CPU handle and the host's immediates and labels.
module attributes {
  mavotest.registers = [#mavotest.zero, #mavotest.ra, #mavotest.sp, #mavotest.a0, #mavotest.t6, #mavotest.f0],
  mavotest.cpus = [#mavotest.cpu<0>, #mavotest.cpu<18446744073709551615>]
} {
  %zero = mavo.constant #mavotest.zero
  %hart = mavo.constant #mavotest.cpu<1>
  %imm = mavo.constant #mavo.imm<12, -4>
  %loop = mavo.constant #mavo.label<"loop">
  %true = mavo.constant true
  mavo.constraint %true
}
