// RUN: mavotest-opt %s | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s -mlir-print-op-generic | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s --emit-bytecode | mavotest-opt | FileCheck %s
// RUN: mavotest-opt %s -canonicalize | FileCheck %s --check-prefix=KEPT

// A program's data: regions with their sizes, alignments, initial bytes,
// labels and global names, and the module attributes that place the
// program. Every part survives text, the generic form and bytecode.

// CHECK:      module attributes {mavo.data_address = 69632 : ui32, mavo.entry = "_start", mavo.text_address = 65536 : ui32} {
// CHECK-NEXT:   %[[TABLE:.*]] = mavo.memory_region @table size 16 align 4 bytes "\01\00\00\00\FF\FF\FF\FFhi\0A\00" labels {end = 16 : i64, second = 4 : i64} global ["table", "end"] : !mavo.memory<32>
// The default alignment, 1, is not written.
// CHECK-NEXT:   %{{.*}} = mavo.memory_region @buffer size 256 : !mavo.memory<32>
// CHECK-NEXT:   %{{.*}} = mavo.memory_region @placed size 8 align 8 at 4096 : !mavo.memory<32>
// CHECK-NEXT:   %[[A0:.*]] = mavo.constant #mavotest.a0
// CHECK-NEXT:   %[[START:.*]] = mavo.constant #mavo.label<"_start">
// CHECK-NEXT:   mavo.label %[[START]] global{{$}}
// CHECK-NEXT:   mavotest.la %[[A0]], %[[TABLE]] : !mavo.memory<32>
// CHECK-NEXT: }

// Regions are kept when nothing uses their value: labels reach them by name.
// KEPT: mavo.memory_region @table
// KEPT: mavo.memory_region @buffer
// KEPT: mavo.memory_region @placed

module attributes {mavo.text_address = 0x10000 : ui32,
                   mavo.data_address = 0x11000 : ui32,
                   mavo.entry = "_start"} {
  %table = mavo.memory_region @table size 16 align 4
      bytes "\01\00\00\00\ff\ff\ff\ffhi\0a\00" labels {second = 4, end = 16}
      global ["table", "end"] : !mavo.memory<32>
  %buffer = mavo.memory_region @buffer size 256 align 1 : !mavo.memory<32>
  %placed = mavo.memory_region @placed size 8 align 8 at 0x1000
      : !mavo.memory<32>
  %a0 = mavo.constant #mavotest.a0
  %start = mavo.constant #mavo.label<"_start">
  mavo.label %start global
  mavotest.la %a0, %table : !mavo.memory<32>
}
