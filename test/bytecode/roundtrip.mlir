// Every attribute and type of both dialects survives bytecode: the module
// read back from bytecode prints exactly as the one read from text, and the
// bytecode holds them in the dialects' own encodings, not as text to parse
// again.
// RUN: mavotest-opt %s > %t.from-text
// RUN: mavotest-opt --emit-bytecode %s -o %t.mlirbc
// RUN: mavotest-opt %t.mlirbc > %t.from-bytecode
// RUN: diff %t.from-text %t.from-bytecode
// RUN: FileCheck %s < %t.from-bytecode
// RUN: not grep -a -e '#mavo' -e '!mavo' %t.mlirbc
//
// A file written before the dialects had encodings holds them as text and
// still reads: Inputs/written-as-text.mlirbc is this file's bytecode from
// that time.
// RUN: grep -a -q '#mavo.imm<4096' %S/Inputs/written-as-text.mlirbc
// RUN: mavotest-opt %S/Inputs/written-as-text.mlirbc > %t.from-old-bytecode
// RUN: diff %t.from-text %t.from-old-bytecode

// CHECK-LABEL: func.func @types(
// CHECK-SAME: %{{.*}}: !mavo.imm<1>, %{{.*}}: !mavo.imm<12>, %{{.*}}: !mavo.imm<64>, %{{.*}}: !mavo.imm<65>, %{{.*}}: !mavo.imm<4096>,
// CHECK-SAME: %{{.*}}: !mavo.label, %{{.*}}: !mavo.memory<1>, %{{.*}}: !mavo.memory<32>, %{{.*}}: !mavo.memory<4096>,
// CHECK-SAME: %{{.*}}: !mavotest.cpu, %{{.*}}: !mavotest.ireg, %{{.*}}: !mavotest.freg)
func.func @types(%i1: !mavo.imm<1>, %i12: !mavo.imm<12>, %i64: !mavo.imm<64>,
                 %i65: !mavo.imm<65>, %i4096: !mavo.imm<4096>, %l: !mavo.label,
                 %m1: !mavo.memory<1>, %m32: !mavo.memory<32>,
                 %m4096: !mavo.memory<4096>, %cpu: !mavotest.cpu,
                 %i: !mavotest.ireg, %f: !mavotest.freg) {
  return
}

// Immediates at the edges of their widths, where a value's top bit or a
// 64-bit word boundary is.
// CHECK-LABEL: func.func @immediates()
// CHECK-NEXT: mavo.constant #mavo.imm<1, 0>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<1, 1>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 2047>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 2048>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<12, 4095>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<32, 2147483648>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<64, 9223372036854775808>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<64, 18446744073709551615>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<65, 18446744073709551616>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<70, 1180591620717411303423>{{$}}
// CHECK-NEXT: mavo.constant #mavo.imm<4096, 1044388881413152506691752710716624382579964249047383780384233483283953907971557456848826811934997558340890106714439262837987573438185793607263236087851365277945956976543709998340361590134383718314428070011855946226376318839397712745672334684344586617496807908705803704071284048740118609114467977783598029006686938976881787785946905630190260940599579453432823469303026696443059025015972399867714215541693835559885291486318237914434496734087811872639496475100189041349008417061675093668333850551032972088269550769983616369411933015213796825837188091833656751221318492846368125550225998300412344784862595674492194617023806505913245610825731835380087608622102834270197698202313169017678006675195485079921636419370285375124784014907159135459982790513399611551794271106831134090584272884279791554849782954323534517065223269061394905987693002122963395687782878948440616007412945674919823050571642377154816321380631045902916136926708342856440730447899971901781465763473223850267253059899795996090799469201774624817718449867455659250178329070473119433165550807568221846571746373296884912819520317457002440926616910874148385078411929804522981857338977648103126085903001302413467189726673216491511131602920781738033436090243804708340403154190335>{{$}}
// CHECK-NEXT: return
func.func @immediates() {
  %0 = mavo.constant #mavo.imm<1, 0>
  %1 = mavo.constant #mavo.imm<1, 1>
  %2 = mavo.constant #mavo.imm<12, 2047>
  %3 = mavo.constant #mavo.imm<12, -2048>
  %4 = mavo.constant #mavo.imm<12, -1>
  %5 = mavo.constant #mavo.imm<32, 0x80000000>
  %6 = mavo.constant #mavo.imm<64, 0x8000000000000000>
  %7 = mavo.constant #mavo.imm<64, -1>
  %8 = mavo.constant #mavo.imm<65, 0x10000000000000000>
  %9 = mavo.constant #mavo.imm<70, -1>
  %10 = mavo.constant #mavo.imm<4096, -1>
  return
}

// CHECK-LABEL: func.func @labels()
// CHECK-NEXT: mavo.constant #mavo.label<"x">{{$}}
// CHECK-NEXT: mavo.constant #mavo.label<"loop_body.2">{{$}}
// CHECK-NEXT: return
func.func @labels() {
  %0 = mavo.constant #mavo.label<"x">
  %1 = mavo.constant #mavo.label<"loop_body.2">
  return
}

// All 33 registers, in class-index order, then CPU handles at both ends of
// their range.
// CHECK-LABEL: func.func @registers_and_cpus()
// CHECK-NEXT: mavo.constant #mavotest.zero{{$}}
// CHECK-NEXT: mavo.constant #mavotest.ra{{$}}
// CHECK-NEXT: mavo.constant #mavotest.sp{{$}}
// CHECK-NEXT: mavo.constant #mavotest.gp{{$}}
// CHECK-NEXT: mavo.constant #mavotest.tp{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t0{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t1{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t2{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s0{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s1{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a0{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a1{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a2{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a3{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a4{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a5{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a6{{$}}
// CHECK-NEXT: mavo.constant #mavotest.a7{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s2{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s3{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s4{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s5{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s6{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s7{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s8{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s9{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s10{{$}}
// CHECK-NEXT: mavo.constant #mavotest.s11{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t3{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t4{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t5{{$}}
// CHECK-NEXT: mavo.constant #mavotest.t6{{$}}
// CHECK-NEXT: mavo.constant #mavotest.f0{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<0>{{$}}
// CHECK-NEXT: mavo.constant #mavotest.cpu<18446744073709551615>{{$}}
// CHECK-NEXT: return
func.func @registers_and_cpus() {
  %0 = mavo.constant #mavotest.zero
  %1 = mavo.constant #mavotest.ra
  %2 = mavo.constant #mavotest.sp
  %3 = mavo.constant #mavotest.gp
  %4 = mavo.constant #mavotest.tp
  %5 = mavo.constant #mavotest.t0
  %6 = mavo.constant #mavotest.t1
  %7 = mavo.constant #mavotest.t2
  %8 = mavo.constant #mavotest.s0
  %9 = mavo.constant #mavotest.s1
  %10 = mavo.constant #mavotest.a0
  %11 = mavo.constant #mavotest.a1
  %12 = mavo.constant #mavotest.a2
  %13 = mavo.constant #mavotest.a3
  %14 = mavo.constant #mavotest.a4
  %15 = mavo.constant #mavotest.a5
  %16 = mavo.constant #mavotest.a6
  %17 = mavo.constant #mavotest.a7
  %18 = mavo.constant #mavotest.s2
  %19 = mavo.constant #mavotest.s3
  %20 = mavo.constant #mavotest.s4
  %21 = mavo.constant #mavotest.s5
  %22 = mavo.constant #mavotest.s6
  %23 = mavo.constant #mavotest.s7
  %24 = mavo.constant #mavotest.s8
  %25 = mavo.constant #mavotest.s9
  %26 = mavo.constant #mavotest.s10
  %27 = mavo.constant #mavotest.s11
  %28 = mavo.constant #mavotest.t3
  %29 = mavo.constant #mavotest.t4
  %30 = mavo.constant #mavotest.t5
  %31 = mavo.constant #mavotest.t6
  %32 = mavo.constant #mavotest.f0
  %cpu0 = mavo.constant #mavotest.cpu<0>
  %cpumax = mavo.constant #mavotest.cpu<18446744073709551615>
  return
}

// Our attributes inside builtin ones and as properties, and an instruction
// whose operands are all of them.
// CHECK-LABEL: func.func @nested()
// CHECK-NEXT: mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3> : !mavotest.cpu}
// CHECK-NEXT: mavotest.constant_test i8 {value = [#mavotest.a0 : !mavotest.ireg, #mavo.imm<5, 31> : !mavo.imm<5>, #mavo.label<"l"> : !mavo.label, !mavo.memory<32>]}
// CHECK-NEXT: %[[RD:.*]] = mavo.constant #mavotest.t6
// CHECK-NEXT: %[[RS:.*]] = mavo.constant #mavotest.s1
// CHECK-NEXT: %[[IMM:.*]] = mavo.constant #mavo.imm<12, 4094>
// CHECK-NEXT: mavotest.addi %[[RD]], %[[RS]], %[[IMM]]
func.func @nested() {
  %0 = mavotest.constant_test !mavotest.cpu {value = #mavotest.cpu<3>}
  %1 = mavotest.constant_test i8 {value = [#mavotest.a0, #mavo.imm<5, -1>, #mavo.label<"l">, !mavo.memory<32>]}
  %rd = mavo.constant #mavotest.t6
  %rs = mavo.constant #mavotest.s1
  %imm = mavo.constant #mavo.imm<12, -2>
  mavotest.addi %rd, %rs, %imm
  return
}
