//===- MAVOTestDialect.td - the RISC-V test target dialect -*- tablegen -*-===//

#ifndef MAVOTEST_DIALECT_TD
#define MAVOTEST_DIALECT_TD

include "mlir/IR/OpBase.td"

def MAVOTest_Dialect : Dialect {
  let name = "mavotest";
  let cppNamespace = "::vorlu::mavotest";
  let summary = "RV32I target of the instruction-level test generator";
  let description = [{
    The RV32I target of the instruction-level test generator: its register
    file (`!mavotest.ireg` with 32 registers, `!mavotest.freg` with one), CPU
    handles, and one operation per instruction of a test program: the 39
    RV32I base instructions and the load-address pseudo-instruction `la`,
    which verify their operands, report the registers they read and write,
    and emit themselves as assembly text or as their machine word.

    Every operand of an instruction is an SSA value whose constant gives it:
    a register attribute for a register (`%a0 = mavo.constant #mavotest.a0`),
    a `#mavo.imm<W, V>` for an immediate of W bits, a `#mavo.label<"name">`
    for a target that a label may stand for. Instructions have no results:
    what they compute lives in the registers their operands name, and their
    order in the block is the program's order. Loading the dialect loads the
    host dialect `mavo` first.
  }];
  // Our attributes implement the host's interfaces and folded constants
  // become host operations, so the host dialect is loaded before anything of
  // ours is registered. `loadDialect` skips it while the host is itself being
  // loaded.
  let dependentDialects = ["::vorlu::mavo::MAVODialect"];
  let hasConstantMaterializer = 1;
  let extraClassDeclaration = [{
    /// Dispatch on the mnemonic, through the parsers ODS generates, and
    /// refuse what leaves text unread (mavo/SymbolParsing.h).
    ::mlir::Attribute parseAttribute(::mlir::DialectAsmParser &parser,
                                     ::mlir::Type type) const override;
    void printAttribute(::mlir::Attribute attr,
                        ::mlir::DialectAsmPrinter &printer) const override;
    ::mlir::Type parseType(::mlir::DialectAsmParser &parser) const override;
    void printType(::mlir::Type type,
                   ::mlir::DialectAsmPrinter &printer) const override;
    void registerTypes();
    void registerAttributes();

    /// The decoder's attributes of this context, made on the first decode
    /// (lib/ops/DecoderTable.h).
    const ::vorlu::mavotest::detail::DecoderTable &getDecoderTable() const {
      return *decoderTable;
    }

  private:
    std::unique_ptr<::vorlu::mavotest::detail::DecoderTable> decoderTable;

  public:
    void registerBytecodeInterface();
  }];
}

#endif // MAVOTEST_DIALECT_TD
