//===- MAVOMemoryOps.td - data memory of a program ---------*- tablegen -*-===//
//
// What a framework declares a program's data with: named regions of memory,
// and the module attributes that say where a program's text and data go and
// where it starts. Included by MAVOOps.td, after the operation base class.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_MEMORY_OPS_TD
#define MAVO_MEMORY_OPS_TD

// A memory result, written out in full as `!mavo.memory<W>`.
def MAVO_MemoryResult
    : Type<CPred<"::llvm::isa<::vorlu::mavo::MemoryType>($_self)">,
           "addressable memory">;

def MAVO_MemoryRegionOp : MAVO_Op<"memory_region"> {
  let summary = "a named region of data memory";
  let description = [{
    Declares `size` bytes of memory and produces them as a value of
    `!mavo.memory<W>`, which an `la` turns into the region's address; loads
    and stores then reach the bytes through registers.

    ```mlir
    %table = mavo.memory_region @table size 16 align 4
        bytes "\01\00\00\00\02\00\00\00" labels {second = 4, end = 16}
        global ["table"] : !mavo.memory<32>
    %buffer = mavo.memory_region @buffer size 256 align 64
        at 69632 : !mavo.memory<32>
    ```

    - `size`: the bytes the region holds, at least 1 and at most the address
      space of W bits.
    - `align`: the region starts at a multiple of it, a power of two below
      2^W; 1 when not written.
    - `at`: a fixed address, a multiple of the alignment, for a program that
      places its data itself (as an imported executable does); without it,
      the layout places the region.
    - `bytes`: the initial contents from the region's start, as a string of
      bytes (`\XX` escapes for the unprintable ones); they may be fewer than
      `size`, and every byte not given starts as zero. A region without them
      is all zeros, as a `.bss` section is.
    - `labels`: names of offsets inside the region, from 0 to `size` (the
      end itself, as a linker's end symbols are), each a label name that
      instructions may refer to; the region's own name labels offset 0.
    - `global`: which of the region's name and its labels other objects may
      refer to.

    The region's name also labels its first byte. Two regions of one name
    in a block are refused, and so is a label that repeats the region's own
    name. Names of
    regions and labels share one name space with the program's labels; the
    layout reports a name that is placed twice.

    Reads and writes nothing when it runs: it declares memory, and is kept
    even when its value is not used, since labels reach it by name.
  }];
  let arguments = (ins SymbolNameAttr:$region_name,
                       I64Attr:$size,
                       DefaultValuedAttr<I64Attr, "1">:$alignment,
                       OptionalAttr<I64Attr>:$address,
                       OptionalAttr<StrAttr>:$initial_bytes,
                       OptionalAttr<DictionaryAttr>:$labels,
                       OptionalAttr<StrArrayAttr>:$global_labels);
  let results = (outs MAVO_MemoryResult:$memory);
  let assemblyFormat = [{
    $region_name `size` $size (`align` $alignment^)? (`at` $address^)?
    (`bytes` $initial_bytes^)? (`labels` $labels^)?
    (`global` $global_labels^)? attr-dict `:` type($memory)
  }];
  let hasVerifier = 1;
  let extraClassDeclaration = [{
    /// A label inside the region: its name and its offset from the start.
    struct RegionLabel {
      ::llvm::StringRef name;
      uint64_t offset;
      bool isGlobal;
    };

    /// The initial bytes given, from the region's start; empty for a region
    /// of zeros. Bytes past them up to `getSize()` are zero.
    ::llvm::ArrayRef<uint8_t> getInitialContents();

    /// The memory the region is part of.
    ::vorlu::mavo::MemoryType getMemoryType() {
      return ::llvm::cast<::vorlu::mavo::MemoryType>(getMemory().getType());
    }

    /// Whether the region starts as all zeros (a `.bss` region).
    bool isZeroInitialized() { return getInitialContents().empty(); }

    /// The labels inside the region, by offset and then by name; the region's
    /// own name is not among them.
    ::llvm::SmallVector<RegionLabel> getRegionLabels();

    /// Whether the region's own name is global.
    bool isRegionNameGlobal();

    /// Whether `name` is among the global names of the region.
    bool isGlobalName(::llvm::StringRef name);
  }];
}

#endif // MAVO_MEMORY_OPS_TD
