//===- Target.cpp - the machine and the sections a program is laid out for ===//

#include "mavotest/Program/Target.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/ErrorHandling.h"

using namespace vorlu::mavotest::program;

llvm::StringRef
TargetDescription::getRelocationName(RelocationKind kind) const {
  switch (kind) {
  case RelocationKind::AbsoluteHigh20:
    return "R_RISCV_HI20";
  }
  llvm_unreachable("unknown relocation kind");
}

unsigned TargetDescription::getSection(SectionKind kind) const {
  for (auto [index, section] : llvm::enumerate(sections))
    if (section.kind == kind)
      return index;
  llvm_unreachable("the target has no section of this kind");
}

const TargetDescription &vorlu::mavotest::program::getRV32ITarget() {
  static constexpr SectionDescription sections[] = {
      {".text", SectionKind::Text, /*alignmentLog2=*/2},
      // Each region is aligned on its own.
      {".data", SectionKind::Data, /*alignmentLog2=*/0},
      {".bss", SectionKind::ZeroData, /*alignmentLog2=*/0},
  };
  static const TargetDescription target = {
      /*triple=*/"riscv32-unknown-elf",
      /*cpu=*/"generic-rv32",
      // Every word stays the one the layout wrote: no compressed
      // instructions, no linker relaxation.
      /*features=*/"-c,-relax",
      /*abi=*/"ilp32",
      /*xlen=*/32,
      /*assemblyPrologue=*/"\t.option norvc\n\t.option norelax\n",
      /*loadAddressPcRelativeHigh=*/"mavotest.auipc",
      /*loadAddressAbsoluteHigh=*/"mavotest.lui",
      /*loadAddressLow=*/"mavotest.addi",
      /*sections=*/sections,
  };
  return target;
}
