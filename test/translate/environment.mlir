// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN --match-full-lines

// Every word reads back as its instruction, which writes the same word.
// RUN: mavotest-translate --emit-binary %s -o %t.words
// RUN: mavotest-translate --import-binary %t.words | mavotest-translate --emit-binary | diff %t.words -

// Environment instructions: fixed words, no operands.


// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
mavotest.ecall
// ASM: ecall
// BIN: 73
mavotest.ebreak
// ASM-NEXT: ebreak
// BIN-NEXT: 100073
// ASM-NOT: {{.}}
// BIN-NOT: {{.}}
