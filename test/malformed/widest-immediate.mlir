// The widest immediate still parses and prints in full, all 4096 one-bits of
// -1 as one unsigned decimal number (1234 digits), and reads back the same.
// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s

// CHECK: mavo.constant #mavo.imm<4096, 104438888141315250669175271071{{[0-9]+}}3154190335>{{$}}
%0 = mavo.constant #mavo.imm<4096, -1>
