// RUN: mavotest-opt %s -split-input-file -verify-diagnostics

// expected-error @below {{'mavo.memory_region' op size must be at least 1 byte, but is 0}}
%0 = mavo.memory_region @empty size 0 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op size must be at least 1 byte, but is -4}}
%0 = mavo.memory_region @negative size -4 : !mavo.memory<32>

// -----

// A region may take the whole address space, and not a byte more.
%0 = mavo.memory_region @all size 4294967296 : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op size 4294967297 does not fit in the address space of 32 bits}}
%1 = mavo.memory_region @more size 4294967297 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op size 3 does not fit in the address space of 1 bits}}
%0 = mavo.memory_region @narrow size 3 : !mavo.memory<1>

// -----

// expected-error @below {{'mavo.memory_region' op alignment 12 is not a power of two}}
%0 = mavo.memory_region @twelve size 4 align 12 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op alignment 0 is not a power of two}}
%0 = mavo.memory_region @zero size 4 align 0 : !mavo.memory<32>

// -----

%0 = mavo.memory_region @widest size 4 align 2147483648 : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op alignment 4294967296 does not fit in the address space of 32 bits}}
%1 = mavo.memory_region @wider size 4 align 4294967296 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op address 4098 is not a multiple of its alignment 4}}
%0 = mavo.memory_region @misplaced size 4 align 4 at 4098 : !mavo.memory<32>

// -----

// The last byte of the address space may be used, and no byte past it.
%0 = mavo.memory_region @last size 4 at 4294967292 : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op region of 8 bytes at address 4294967292 ends past the address space of 32 bits}}
%1 = mavo.memory_region @past size 8 at 4294967292 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op address must not be negative, but is -8}}
%0 = mavo.memory_region @below size 4 at -8 : !mavo.memory<32>

// -----

// As many initial bytes as the size holds, and not one more.
%0 = mavo.memory_region @full size 4 bytes "abcd" : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op has 5 initial bytes, which do not fit in its size of 4 bytes}}
%1 = mavo.memory_region @over size 4 bytes "abcd\00" : !mavo.memory<32>

// -----

// A label may stand at the end of the region, and not past it.
%0 = mavo.memory_region @ends size 4 labels {end = 4} : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op label "past" at offset 5 lies outside the region of 4 bytes}}
%1 = mavo.memory_region @beyond size 4 labels {past = 5} : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op label "before" at offset -1 lies outside the region of 4 bytes}}
%0 = mavo.memory_region @r size 4 labels {before = -1} : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op label "word" must have an offset of type i64, but has "four"}}
%0 = mavo.memory_region @r size 4 labels {word = "four"} : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op label "r" repeats the region's own name}}
%0 = mavo.memory_region @r size 4 labels {r = 0} : !mavo.memory<32>

// -----

// Names of regions and their labels follow the rule of every label name.
// expected-error @below {{'mavo.memory_region' op label name "9lives" is not a symbol name: expected letters, digits, '_', '.' and '$', not starting with a digit}}
%0 = mavo.memory_region @"9lives" size 4 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op label name "a b" is not a symbol name}}
%0 = mavo.memory_region @r size 4 labels {"a b" = 0} : !mavo.memory<32>

// -----

// expected-note @below {{first declared here}}
%0 = mavo.memory_region @twice size 4 : !mavo.memory<32>
%1 = mavo.memory_region @other size 4 : !mavo.memory<32>
// expected-error @below {{'mavo.memory_region' op declares the region "twice" a second time}}
%2 = mavo.memory_region @twice size 8 : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op global name "missing" is neither the region's name nor one of its labels}}
%0 = mavo.memory_region @r size 4 labels {here = 0} global ["r", "missing"] : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op names "here" global twice}}
%0 = mavo.memory_region @r size 4 labels {here = 0} global ["here", "here"] : !mavo.memory<32>

// -----

// expected-error @below {{'mavo.memory_region' op result #0 must be addressable memory, but got '!mavo.label'}}
%0 = mavo.memory_region @r size 4 : !mavo.label

// -----

// The module attributes of a program's placement.

// expected-error @below {{'mavo.text_address' must be an address, an integer such as 0x10000 : ui32, but is "0x10000"}}
module attributes {mavo.text_address = "0x10000"} {}

// -----

// expected-error @below {{'mavo.data_address' must be an address, an integer such as 0x10000 : ui32, but is 1.000000e+00 : f32}}
module attributes {mavo.data_address = 1.0 : f32} {}

// -----

// expected-error @below {{'mavo.entry' must be a label name such as "_start", but is 4 : i64}}
module attributes {mavo.entry = 4} {}

// -----

// expected-error @below {{'mavo.entry': label name "not a name" is not a symbol name}}
module attributes {mavo.entry = "not a name"} {}

// -----

// expected-error @below {{'mavo.entri' is not an attribute of the host dialect}}
module attributes {mavo.entri = "_start"} {}

// -----

func.func @f() {
  // expected-error @below {{'mavo.entry' belongs on a module, not on 'func.return'}}
  return {mavo.entry = "_start"}
}
