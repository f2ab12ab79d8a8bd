// A program with placed labels in every output. Labels stand for the next
// instruction's address; la takes two words.

// RUN: mavotest-translate --emit-assembly --asm-syntax=dialect %s | FileCheck %s --check-prefix=ASM --match-full-lines --strict-whitespace
// RUN: mavotest-translate --emit-assembly --asm-syntax=standard --text-address=0x10000 %s | FileCheck %s --check-prefix=STD --match-full-lines --strict-whitespace
// RUN: mavotest-translate --emit-binary --text-address=0x10000 %s | FileCheck %s --check-prefix=BIN --match-full-lines
// RUN: mavotest-translate --emit-listing --text-address=65536 %s | FileCheck %s --check-prefix=LIST --match-full-lines --strict-whitespace

// Only lui of a label and la of a number depend on the start address.
// RUN: mavotest-translate --emit-binary %s | FileCheck %s --check-prefix=BIN0 --match-full-lines

%zero = mavo.constant #mavotest.zero
%ra = mavo.constant #mavotest.ra
%a0 = mavo.constant #mavotest.a0
%a1 = mavo.constant #mavotest.a1
%a7 = mavo.constant #mavotest.a7
%start = mavo.constant #mavo.label<"_start">
%loop = mavo.constant #mavo.label<"loop">
%done = mavo.constant #mavo.label<"done">
%data = mavo.constant #mavo.label<"data">
%end = mavo.constant #mavo.label<"end">
%one = mavo.constant #mavo.imm<12, 1>
%ten = mavo.constant #mavo.imm<12, 10>
%exit = mavo.constant #mavo.imm<12, 93>
%address = mavo.constant #mavo.imm<32, 0x12345FFF>
%back = mavo.constant #mavo.imm<13, -4>
%skip = mavo.constant #mavo.imm<21, 8>
%upper = mavo.constant #mavo.imm<32, 0xFFFFF000>

mavo.label %start
mavotest.addi %a0, %zero, %ten
mavo.label %loop
mavotest.addi %a0, %a0, %one
mavotest.bne %a0, %zero, %done : !mavo.label
mavotest.beq %a0, %a1, %loop : !mavo.label
mavotest.bne %a0, %a1, %back : !mavo.imm<13>
mavotest.jal %ra, %done : !mavo.label
mavotest.jal %zero, %skip : !mavo.imm<21>
mavotest.la %a1, %data : !mavo.label
mavotest.la %a1, %address : !mavo.imm<32>
mavotest.lui %a1, %data : !mavo.label
mavotest.auipc %a1, %data : !mavo.label
mavotest.lui %a1, %upper : !mavo.imm<32>
mavo.label %done
mavotest.addi %a7, %zero, %exit
mavo.label %data
mavotest.ecall
mavo.label %end

// ASM:_start:
// ASM-NEXT:addi a0, zero, 10
// ASM-NEXT:loop:
// ASM-NEXT:addi a0, a0, 1
// ASM-NEXT:bne a0, zero, done
// ASM-NEXT:beq a0, a1, loop
// ASM-NEXT:bne a0, a1, 8188
// ASM-NEXT:jal ra, done
// ASM-NEXT:jal zero, 8
// ASM-NEXT:la a1, data
// ASM-NEXT:la a1, 305422335
// ASM-NEXT:lui a1, data
// ASM-NEXT:auipc a1, data
// ASM-NEXT:lui a1, 4294963200
// ASM-NEXT:done:
// ASM-NEXT:addi a7, zero, 93
// ASM-NEXT:data:
// ASM-NEXT:ecall
// ASM-NEXT:end:
// ASM-NOT:{{.}}

// STD:	.option norvc
// STD-NEXT:	.option norelax
// STD-NEXT:	.text
// STD-NEXT:	.p2align 2
// STD-NEXT:	.globl _start
// STD-NEXT:_start:
// STD-NEXT:	addi a0, zero, 10
// STD-NEXT:loop:
// STD-NEXT:	addi a0, a0, 1
// STD-NEXT:	bne a0, zero, .+48 # done
// STD-NEXT:	beq a0, a1, .-8 # loop
// STD-NEXT:	bne a0, a1, .-4
// STD-NEXT:	jal ra, .+36 # done
// STD-NEXT:	jal zero, .+8
// STD-NEXT:1:	auipc a1, %pcrel_hi(data)
// STD-NEXT:	addi a1, a1, %pcrel_lo(1b)
// STD-NEXT:	lui a1, 74566
// STD-NEXT:	addi a1, a1, -1
// STD-NEXT:	lui a1, %hi(data)
// STD-NEXT:	auipc a1, %pcrel_hi(data)
// STD-NEXT:	lui a1, 1048575
// STD-NEXT:done:
// STD-NEXT:	addi a7, zero, 93
// STD-NEXT:data:
// STD-NEXT:	ecall
// STD-NEXT:end:
// STD-NOT:{{.}}

// The words, as GNU as assembles and ld links the standard text at the
// same address: done is 0x10038, data 0x1003c.
// BIN:A00513
// BIN-NEXT:150513
// BIN-NEXT:2051863
// BIN-NEXT:FEB50CE3
// BIN-NEXT:FEB51EE3
// BIN-NEXT:24000EF
// BIN-NEXT:80006F
// BIN-NEXT:597
// BIN-NEXT:2058593
// BIN-NEXT:123465B7
// BIN-NEXT:FFF58593
// BIN-NEXT:105B7
// BIN-NEXT:597
// BIN-NEXT:FFFFF5B7
// BIN-NEXT:5D00893
// BIN-NEXT:73
// BIN-NOT:{{.}}

// BIN0:A00513
// BIN0-NEXT:150513
// BIN0-NEXT:2051863
// BIN0-NEXT:FEB50CE3
// BIN0-NEXT:FEB51EE3
// BIN0-NEXT:24000EF
// BIN0-NEXT:80006F
// BIN0-NEXT:597
// BIN0-NEXT:2058593
// BIN0-NEXT:123465B7
// BIN0-NEXT:FFF58593
// BIN0-NEXT:5B7
// BIN0-NEXT:597

// As objdump -d -M no-aliases writes the linked program: targets by
// address and nearest label, upper immediates in hex, the address an
// `addi` completes as a comment; the label past the last instruction has
// no line of its own.
// LIST:00010000 <_start>:
// LIST-NEXT:   10000:	00a00513	addi	a0,zero,10
// LIST-NEXT:00010004 <loop>:
// LIST-NEXT:   10004:	00150513	addi	a0,a0,1
// LIST-NEXT:   10008:	02051863	bne	a0,zero,10038 <done>
// LIST-NEXT:   1000c:	feb50ce3	beq	a0,a1,10004 <loop>
// LIST-NEXT:   10010:	feb51ee3	bne	a0,a1,1000c <loop+0x8>
// LIST-NEXT:   10014:	024000ef	jal	ra,10038 <done>
// LIST-NEXT:   10018:	0080006f	jal	zero,10020 <loop+0x1c>
// LIST-NEXT:   1001c:	00000597	auipc	a1,0x0
// LIST-NEXT:   10020:	02058593	addi	a1,a1,32 # 1003c <data>
// LIST-NEXT:   10024:	123465b7	lui	a1,0x12346
// LIST-NEXT:   10028:	fff58593	addi	a1,a1,-1 # 12345fff <end+0x12335fbf>
// LIST-NEXT:   1002c:	000105b7	lui	a1,0x10
// LIST-NEXT:   10030:	00000597	auipc	a1,0x0
// LIST-NEXT:   10034:	fffff5b7	lui	a1,0xfffff
// LIST-NEXT:00010038 <done>:
// LIST-NEXT:   10038:	05d00893	addi	a7,zero,93
// LIST-NEXT:0001003c <data>:
// LIST-NEXT:   1003c:	00000073	ecall
// LIST-NOT:{{.}}
