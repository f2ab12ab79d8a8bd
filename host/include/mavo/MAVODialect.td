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
    constraints, label placement, regions of data memory, and the interfaces a target implements
    (register classes and registers, register roles and emission of
    instructions, validation of register contents).

    A program that knows where it goes says so in attributes of its module,
    which the tools' flags override:

    ```mlir
    module attributes {mavo.text_address = 0x10000 : ui32,
                       mavo.data_address = 0x11000 : ui32,
                       mavo.entry = "_start"} { ... }
    ```

    - `mavo.text_address`: the address of the first instruction;
    - `mavo.data_address`: where the regions without an address of their own
      begin;
    - `mavo.entry`: the name of the label at which the program starts.

    The addresses are integers whose bits are read as unsigned (`ui32` for
    32-bit addresses), the entry a label name; each attribute is verified to
    be of its kind and to stand on a module. No other `mavo.`
    attribute is known.
  }];
  let hasConstantMaterializer = 1;
  // The module attributes of a program's addresses and entry.
  let hasOperationAttrVerify = 1;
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
