// Where a machine word cannot hold what the program says (bit 0 of a branch
// or jump offset, the low 12 bits of an upper immediate), the outputs that
// write words warn at the instruction and write what the word holds.
// --fatal-warnings makes the warnings errors, and nothing is written.

// RUN: mavotest-translate --emit-binary %s -verify-diagnostics | FileCheck %s --check-prefix=BIN
// RUN: mavotest-translate --emit-assembly --asm-syntax=standard %s -verify-diagnostics | FileCheck %s --check-prefix=STD
// RUN: mavotest-translate --emit-binary %s 2>&1 >/dev/null | FileCheck %s --check-prefix=WARN
// RUN: sed -e 's/expected-warning/expected-error/' %s > %t.fatal.mlir
// RUN: mavotest-translate --emit-binary --fatal-warnings %t.fatal.mlir -verify-diagnostics | count 0
// RUN: not mavotest-translate --emit-listing --fatal-warnings %s 2>&1 >%t.out | FileCheck %s --check-prefix=FATAL
// RUN: count 0 < %t.out

// The instructions' own texts say what the program says, without warning.
// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s 2>&1 | FileCheck %s --check-prefix=ASM

%a0 = mavo.constant #mavotest.a0
%odd = mavo.constant #mavo.imm<13, 5>
%oddBack = mavo.constant #mavo.imm<21, -3>
%even = mavo.constant #mavo.imm<13, -4>
%low = mavo.constant #mavo.imm<32, 0x12345678>
%page = mavo.constant #mavo.imm<32, 0x12345000>
%almost = mavo.constant #mavo.imm<32, 4095>

// expected-warning @below {{'mavotest.beq' op operand #2 (%odd) is the odd offset 5; the machine word holds 4}}
mavotest.beq %a0, %a0, %odd : !mavo.imm<13>
// expected-warning @below {{'mavotest.jal' op operand #1 (%oddBack) is the odd offset -3; the machine word holds -4}}
mavotest.jal %a0, %oddBack : !mavo.imm<21>
mavotest.bne %a0, %a0, %even : !mavo.imm<13>
// expected-warning @below {{'mavotest.lui' op operand #1 (%low) is 0x12345678, whose low 12 bits the machine word does not hold; it holds 0x12345000}}
mavotest.lui %a0, %low : !mavo.imm<32>
mavotest.lui %a0, %page : !mavo.imm<32>
// expected-warning @below {{'mavotest.auipc' op operand #1 (%almost) is 0x00000fff, whose low 12 bits the machine word does not hold; it holds 0x00000000}}
mavotest.auipc %a0, %almost : !mavo.imm<32>

// BIN:      {{^}}A50263{{$}}
// BIN-NEXT: {{^}}FFDFF56F{{$}}
// BIN-NEXT: {{^}}FEA51EE3{{$}}
// BIN-NEXT: {{^}}12345537{{$}}
// BIN-NEXT: {{^}}12345537{{$}}
// BIN-NEXT: {{^}}517{{$}}

// The standard text says what the words hold.
// STD:      beq a0, a0, .+4
// STD-NEXT: jal a0, .-4
// STD-NEXT: bne a0, a0, .-4
// STD-NEXT: lui a0, 74565
// STD-NEXT: lui a0, 74565
// STD-NEXT: auipc a0, 0

// WARN: warnings.mlir:26:1: warning: 'mavotest.beq' op operand #2 (%odd) is the odd offset 5

// FATAL: warnings.mlir:26:1: error: 'mavotest.beq' op operand #2 (%odd) is the odd offset 5; the machine word holds 4
// FATAL: error: 'mavotest.auipc' op operand #1 (%almost)

// ASM-NOT: warning
// ASM:     beq a0, a0, 5
// ASM:     lui a0, 305419896
