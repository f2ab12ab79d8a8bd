// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s -mlir-print-op-generic | mavotest-opt | FileCheck %s

// The three types of the dialect, and the host's types beside them.
// CHECK-LABEL: func.func @types(
// CHECK-SAME: %{{.*}}: !mavotest.cpu, %{{.*}}: !mavotest.ireg, %{{.*}}: !mavotest.freg,
// CHECK-SAME: %{{.*}}: !mavo.imm<12>, %{{.*}}: !mavo.label, %{{.*}}: !mavo.memory<32>)
// CHECK-SAME: -> (!mavotest.cpu, !mavotest.ireg, !mavotest.freg)
func.func @types(%cpu: !mavotest.cpu, %i: !mavotest.ireg, %f: !mavotest.freg,
                 %imm: !mavo.imm<12>, %l: !mavo.label, %m: !mavo.memory<32>)
    -> (!mavotest.cpu, !mavotest.ireg, !mavotest.freg) {
  return %cpu, %i, %f : !mavotest.cpu, !mavotest.ireg, !mavotest.freg
}

// All 33 registers: the integer class in class-index order, then f0. Each
// constant takes its register's class type: the return verifies it against
// the signature.
// CHECK-LABEL: func.func @registers()
// CHECK-NEXT: %[[ZERO:.*]] = mavo.constant #mavotest.zero{{$}}
// CHECK-NEXT: %[[RA:.*]] = mavo.constant #mavotest.ra{{$}}
// CHECK-NEXT: %[[SP:.*]] = mavo.constant #mavotest.sp{{$}}
// CHECK-NEXT: %[[GP:.*]] = mavo.constant #mavotest.gp{{$}}
// CHECK-NEXT: %[[TP:.*]] = mavo.constant #mavotest.tp{{$}}
// CHECK-NEXT: %[[T0:.*]] = mavo.constant #mavotest.t0{{$}}
// CHECK-NEXT: %[[T1:.*]] = mavo.constant #mavotest.t1{{$}}
// CHECK-NEXT: %[[T2:.*]] = mavo.constant #mavotest.t2{{$}}
// CHECK-NEXT: %[[S0:.*]] = mavo.constant #mavotest.s0{{$}}
// CHECK-NEXT: %[[S1:.*]] = mavo.constant #mavotest.s1{{$}}
// CHECK-NEXT: %[[A0:.*]] = mavo.constant #mavotest.a0{{$}}
// CHECK-NEXT: %[[A1:.*]] = mavo.constant #mavotest.a1{{$}}
// CHECK-NEXT: %[[A2:.*]] = mavo.constant #mavotest.a2{{$}}
// CHECK-NEXT: %[[A3:.*]] = mavo.constant #mavotest.a3{{$}}
// CHECK-NEXT: %[[A4:.*]] = mavo.constant #mavotest.a4{{$}}
// CHECK-NEXT: %[[A5:.*]] = mavo.constant #mavotest.a5{{$}}
// CHECK-NEXT: %[[A6:.*]] = mavo.constant #mavotest.a6{{$}}
// CHECK-NEXT: %[[A7:.*]] = mavo.constant #mavotest.a7{{$}}
// CHECK-NEXT: %[[S2:.*]] = mavo.constant #mavotest.s2{{$}}
// CHECK-NEXT: %[[S3:.*]] = mavo.constant #mavotest.s3{{$}}
// CHECK-NEXT: %[[S4:.*]] = mavo.constant #mavotest.s4{{$}}
// CHECK-NEXT: %[[S5:.*]] = mavo.constant #mavotest.s5{{$}}
// CHECK-NEXT: %[[S6:.*]] = mavo.constant #mavotest.s6{{$}}
// CHECK-NEXT: %[[S7:.*]] = mavo.constant #mavotest.s7{{$}}
// CHECK-NEXT: %[[S8:.*]] = mavo.constant #mavotest.s8{{$}}
// CHECK-NEXT: %[[S9:.*]] = mavo.constant #mavotest.s9{{$}}
// CHECK-NEXT: %[[S10:.*]] = mavo.constant #mavotest.s10{{$}}
// CHECK-NEXT: %[[S11:.*]] = mavo.constant #mavotest.s11{{$}}
// CHECK-NEXT: %[[T3:.*]] = mavo.constant #mavotest.t3{{$}}
// CHECK-NEXT: %[[T4:.*]] = mavo.constant #mavotest.t4{{$}}
// CHECK-NEXT: %[[T5:.*]] = mavo.constant #mavotest.t5{{$}}
// CHECK-NEXT: %[[T6:.*]] = mavo.constant #mavotest.t6{{$}}
// CHECK-NEXT: %[[F0:.*]] = mavo.constant #mavotest.f0{{$}}
// CHECK-NEXT: return %[[ZERO]], %[[RA]], %[[SP]], %[[GP]], %[[TP]], %[[T0]], %[[T1]], %[[T2]], %[[S0]], %[[S1]], %[[A0]], %[[A1]], %[[A2]], %[[A3]], %[[A4]], %[[A5]], %[[A6]], %[[A7]], %[[S2]], %[[S3]], %[[S4]], %[[S5]], %[[S6]], %[[S7]], %[[S8]], %[[S9]], %[[S10]], %[[S11]], %[[T3]], %[[T4]], %[[T5]], %[[T6]], %[[F0]]
func.func @registers() -> (!mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.freg) {
  %zero = mavo.constant #mavotest.zero
  %ra = mavo.constant #mavotest.ra
  %sp = mavo.constant #mavotest.sp
  %gp = mavo.constant #mavotest.gp
  %tp = mavo.constant #mavotest.tp
  %t0 = mavo.constant #mavotest.t0
  %t1 = mavo.constant #mavotest.t1
  %t2 = mavo.constant #mavotest.t2
  %s0 = mavo.constant #mavotest.s0
  %s1 = mavo.constant #mavotest.s1
  %a0 = mavo.constant #mavotest.a0
  %a1 = mavo.constant #mavotest.a1
  %a2 = mavo.constant #mavotest.a2
  %a3 = mavo.constant #mavotest.a3
  %a4 = mavo.constant #mavotest.a4
  %a5 = mavo.constant #mavotest.a5
  %a6 = mavo.constant #mavotest.a6
  %a7 = mavo.constant #mavotest.a7
  %s2 = mavo.constant #mavotest.s2
  %s3 = mavo.constant #mavotest.s3
  %s4 = mavo.constant #mavotest.s4
  %s5 = mavo.constant #mavotest.s5
  %s6 = mavo.constant #mavotest.s6
  %s7 = mavo.constant #mavotest.s7
  %s8 = mavo.constant #mavotest.s8
  %s9 = mavo.constant #mavotest.s9
  %s10 = mavo.constant #mavotest.s10
  %s11 = mavo.constant #mavotest.s11
  %t3 = mavo.constant #mavotest.t3
  %t4 = mavo.constant #mavotest.t4
  %t5 = mavo.constant #mavotest.t5
  %t6 = mavo.constant #mavotest.t6
  %f0 = mavo.constant #mavotest.f0
  return %zero, %ra, %sp, %gp, %tp, %t0, %t1, %t2, %s0, %s1, %a0, %a1, %a2, %a3, %a4, %a5, %a6, %a7, %s2, %s3, %s4, %s5, %s6, %s7, %s8, %s9, %s10, %s11, %t3, %t4, %t5, %t6, %f0 :
      !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.ireg, !mavotest.freg
}

// CPU handles: the id prints in unsigned decimal without blanks, whatever
// form it was written in.
// CHECK-LABEL: func.func @cpus()
// CHECK-NEXT: mavo.constant #mavotest.cpu<0>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<16>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<7>{{$}}
// CHECK-NEXT: return %{{.*}} : !mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu
func.func @cpus() -> (!mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu) {
  %first = mavo.constant #mavotest.cpu<0>
  %last = mavo.constant #mavotest.cpu<18446744073709551615>
  %hex = mavo.constant #mavotest.cpu<0x10>
  %minus_one = mavo.constant #mavotest.cpu<-1>
  %blanks = mavo.constant #mavotest.cpu< 7 >
  return %first, %last, %hex, %minus_one, %blanks
      : !mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu, !mavotest.cpu
}

// A negative id whose magnitude fits 64 bits is its 64-bit two's complement,
// however many digits it is written with; leading zeros change nothing.
// CHECK-LABEL: func.func @cpu_forms()
// CHECK-NEXT: mavo.constant #mavotest.cpu<18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<18445744073709551616>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<7>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<9223372036854775809>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<9223372036854775807>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<1>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<1>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<0>{{$}}
// CHECK-NEXT: return{{$}}
func.func @cpu_forms() {
  %c0 = mavo.constant #mavotest.cpu<0xFFFFFFFFFFFFFFFF>
  %c1 = mavo.constant #mavotest.cpu<-1000000000000000>
  %c2 = mavo.constant #mavotest.cpu<007>
  %c3 = mavo.constant #mavotest.cpu<-9223372036854775807>
  %c4 = mavo.constant #mavotest.cpu<-9223372036854775809>
  %c5 = mavo.constant #mavotest.cpu<-18446744073709551615>
  %c6 = mavo.constant #mavotest.cpu<-0xFFFFFFFFFFFFFFFF>
  %c7 = mavo.constant #mavotest.cpu<-000000000000000000000001>
  %c8 = mavo.constant #mavotest.cpu<-0>
  return
}

// In an attribute dictionary the attributes print with their types; the type
// written after a register is not consulted, the register's class decides.
// `s1` and `s10` stay distinct, and `cpu` works both as a type and as an
// attribute. Host attributes sit beside ours.
// CHECK-LABEL: func.func @in_dictionary()
// CHECK-SAME: mavotest.cpus = [#mavotest.cpu<3> : !mavotest.cpu]
// CHECK-SAME: mavotest.host = [#mavo.imm<12, 4095> : !mavo.imm<12>, #mavo.label<"x"> : !mavo.label]
// CHECK-SAME: mavotest.registers = [#mavotest.s1 : !mavotest.ireg, #mavotest.s10 : !mavotest.ireg, #mavotest.f0 : !mavotest.freg, #mavotest.zero : !mavotest.ireg]
func.func @in_dictionary() attributes {
    mavotest.registers = [#mavotest.s1, #mavotest.s10, #mavotest.f0,
                          #mavotest.zero : !mavotest.freg],
    mavotest.cpus = [#mavotest.cpu<3> : !mavotest.cpu],
    mavotest.host = [#mavo.imm<12, -1>, #mavo.label<"x">]} {
  return
}
