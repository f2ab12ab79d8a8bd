//===- MAVOTestAttrs.td - registers and CPU constants ------*- tablegen -*-===//

#ifndef MAVOTEST_ATTRS_TD
#define MAVOTEST_ATTRS_TD

include "mavotest/MAVOTestTypes.td"
include "mavo/MAVOInterfaces.td"
include "mlir/IR/AttrTypeBase.td"
include "mlir/IR/BuiltinAttributeInterfaces.td"

class MAVOTest_Attr<string name, string attrMnemonic, list<Trait> traits = []>
    : AttrDef<MAVOTest_Dialect, name, traits> {
  let mnemonic = attrMnemonic;
}

// A CPU number, read as an unsigned 64-bit integer. MLIR's integer reading
// also takes the keywords `true` and `false`, as 1-bit integers that would
// sign-extend to 2^64-1 and 0; `parseCPUId` refuses them like any other
// non-number.
def CPUIdParameter : AttrParameter<"size_t", "CPU number"> {
  let parser = "parseCPUId($_parser)";
}

def CPUAttr : MAVOTest_Attr<"CPU", "cpu", [
    TypedAttrInterface, ContextResourceAttrInterface]> {
  let summary = "a CPU (hart), by number";
  let description = [{
    The CPU numbered `id`, an unsigned 64-bit number, as a constant of type
    `!mavotest.cpu`: `#mavotest.cpu<0>`. The number may be written in
    decimal or `0x` hex, or negative (taken as its 64-bit two's complement);
    it is printed in decimal. Equal numbers are the same attribute.
  }];
  let parameters = (ins CPUIdParameter:$id);
  let assemblyFormat = "`<` $id `>`";
  let extraClassDeclaration = [{
    ::mlir::Type getType() const { return CPUType::get(getContext()); }
  }];
}

// A parameterless register: its class type, class index (the encoding) and
// assembly name, which is also its mnemonic.
class MAVOTest_RegisterAttr<string name, string asmName, int index,
                            string classType>
    : MAVOTest_Attr<name, asmName, [TypedAttrInterface, RegisterAttrInterface]> {
  let summary = "register " # asmName;
  let description = "`#mavotest." # asmName # "`: class index " #
    !cast<string>(index) # " of `!mavotest." #
    !if(!eq(classType, "IntegerRegisterType"),
        "ireg`, the integer register x" # !cast<string>(index),
        "freg`") #
    ", written `" # asmName # "` in assembly text. An instruction's machine " #
    "word encodes a register by its class index.";
  let extraClassDeclaration = [{
    ::mlir::Type getType() const { return }] # classType # [{::get(getContext()); }
    unsigned getClassIndex() const { return }] # index # [{; }
    ::llvm::StringRef getRegisterAssembly() const { return "}] # asmName # [{"; }
  }];
}

class MAVOTest_IntegerRegisterAttr<string name, string asmName, int index>
    : MAVOTest_RegisterAttr<name, asmName, index, "IntegerRegisterType">;
class MAVOTest_FloatRegisterAttr<string name, string asmName, int index>
    : MAVOTest_RegisterAttr<name, asmName, index, "FloatRegisterType">;

// The integer registers x0..x31 by ABI name, then the floating-point class.
def RegZeroAttr  : MAVOTest_IntegerRegisterAttr<"RegZero", "zero", 0>;
def RegRaAttr    : MAVOTest_IntegerRegisterAttr<"RegRa",   "ra",   1>;
def RegSpAttr    : MAVOTest_IntegerRegisterAttr<"RegSp",   "sp",   2>;
def RegGpAttr    : MAVOTest_IntegerRegisterAttr<"RegGp",   "gp",   3>;
def RegTpAttr    : MAVOTest_IntegerRegisterAttr<"RegTp",   "tp",   4>;
def RegT0Attr    : MAVOTest_IntegerRegisterAttr<"RegT0",   "t0",   5>;
def RegT1Attr    : MAVOTest_IntegerRegisterAttr<"RegT1",   "t1",   6>;
def RegT2Attr    : MAVOTest_IntegerRegisterAttr<"RegT2",   "t2",   7>;
def RegS0Attr    : MAVOTest_IntegerRegisterAttr<"RegS0",   "s0",   8>;
def RegS1Attr    : MAVOTest_IntegerRegisterAttr<"RegS1",   "s1",   9>;
def RegA0Attr    : MAVOTest_IntegerRegisterAttr<"RegA0",   "a0",   10>;
def RegA1Attr    : MAVOTest_IntegerRegisterAttr<"RegA1",   "a1",   11>;
def RegA2Attr    : MAVOTest_IntegerRegisterAttr<"RegA2",   "a2",   12>;
def RegA3Attr    : MAVOTest_IntegerRegisterAttr<"RegA3",   "a3",   13>;
def RegA4Attr    : MAVOTest_IntegerRegisterAttr<"RegA4",   "a4",   14>;
def RegA5Attr    : MAVOTest_IntegerRegisterAttr<"RegA5",   "a5",   15>;
def RegA6Attr    : MAVOTest_IntegerRegisterAttr<"RegA6",   "a6",   16>;
def RegA7Attr    : MAVOTest_IntegerRegisterAttr<"RegA7",   "a7",   17>;
def RegS2Attr    : MAVOTest_IntegerRegisterAttr<"RegS2",   "s2",   18>;
def RegS3Attr    : MAVOTest_IntegerRegisterAttr<"RegS3",   "s3",   19>;
def RegS4Attr    : MAVOTest_IntegerRegisterAttr<"RegS4",   "s4",   20>;
def RegS5Attr    : MAVOTest_IntegerRegisterAttr<"RegS5",   "s5",   21>;
def RegS6Attr    : MAVOTest_IntegerRegisterAttr<"RegS6",   "s6",   22>;
def RegS7Attr    : MAVOTest_IntegerRegisterAttr<"RegS7",   "s7",   23>;
def RegS8Attr    : MAVOTest_IntegerRegisterAttr<"RegS8",   "s8",   24>;
def RegS9Attr    : MAVOTest_IntegerRegisterAttr<"RegS9",   "s9",   25>;
def RegS10Attr   : MAVOTest_IntegerRegisterAttr<"RegS10",  "s10",  26>;
def RegS11Attr   : MAVOTest_IntegerRegisterAttr<"RegS11",  "s11",  27>;
def RegT3Attr    : MAVOTest_IntegerRegisterAttr<"RegT3",   "t3",   28>;
def RegT4Attr    : MAVOTest_IntegerRegisterAttr<"RegT4",   "t4",   29>;
def RegT5Attr    : MAVOTest_IntegerRegisterAttr<"RegT5",   "t5",   30>;
def RegT6Attr    : MAVOTest_IntegerRegisterAttr<"RegT6",   "t6",   31>;
def RegF0Attr    : MAVOTest_FloatRegisterAttr<"RegF0",     "f0",   0>;

#endif // MAVOTEST_ATTRS_TD
