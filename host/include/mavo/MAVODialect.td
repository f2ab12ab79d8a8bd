//===- MAVODialect.td - the host test-generation dialect ---*- tablegen -*-===//
//
// A small stand-in for the framework's own `mavo` dialect: exactly the types,
// attributes, operations and interfaces that target dialects use of it.
//
//===----------------------------------------------------------------------===//

#ifndef MAVO_DIALECT_TD
#define MAVO_DIALECT_TD

include "mlir/IR/OpBase.td"

def MAVO_Dialect : Dialect {
  let name = "mavo";
  let cppNamespace = "::vorlu::mavo";
  let summary = "Host dialect of the instruction-level test generation framework";
  let description = [{
    A stand-in for the framework's own dialect: the immediates, labels and
    memory that target dialects' instructions take as operands, constants and
    constraints, label placement, and the interfaces a target implements
    (register classes and registers, register roles and emission of
    instructions, validation of register contents).
  }];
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
  private:
    void registerTypes();
    void registerAttributes();
    void registerBytecodeInterface();

    /// `!mavo.imm<W>` for every W up to 64, made once when the dialect loads:
    /// every immediate attribute answers its type from here instead of
    /// uniquing the type again each time (parsing, building and verifying a
    /// constant each ask for it).
    ::llvm::SmallVector<::mlir::Type, 0> immediateTypes;
  public:
    /// `!mavo.imm<width>` when `width` is at most 64, null otherwise.
    ::mlir::Type lookupImmediateType(unsigned width) const {
      return width < immediateTypes.size() ? immediateTypes[width]
                                           : ::mlir::Type();
    }
  }];
}

#endif // MAVO_DIALECT_TD
