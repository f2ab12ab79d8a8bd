mavotest.ecall
mavotest.ebreak
