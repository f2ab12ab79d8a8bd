//===- ProgramBuilder.h - building test programs in memory ------*- C++ -*-===//
//
// What a generator writes instead of IR text: instructions by mnemonic with
// operands given as register names, integer values and labels. The builder
// makes the `mavo.constant` that each operand needs once per value and
// block, at the top of the block, so that a program of many instructions
// holds one constant per register, immediate and label it uses. A builder
// may also make the program itself, a module of its own, and verify and emit
// it without the source text that a parsed program would name operands from.
// Programs hold data too: memory regions, whose addresses `la` loads, and
// the placement (text and data address, entry) that the module carries.
//
//===----------------------------------------------------------------------===//

#ifndef MAVOTEST_PROGRAM_PROGRAMBUILDER_H
#define MAVOTEST_PROGRAM_PROGRAMBUILDER_H

#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Layout.h"

#include "mlir/IR/Attributes.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Location.h"
#include "mlir/IR/OwningOpRef.h"
#include "mlir/IR/Value.h"
#include "mlir/Support/LLVM.h"
#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorlu::mavotest::program {

/// One operand of an instruction as a generator writes it.
class Operand {
public:
  enum class Kind { Register, Immediate, Label, Region, Value };

  /// A register by ABI name ("a0", "zero") or number ("x10").
  static Operand reg(llvm::StringRef name) {
    return Operand(Kind::Register, name, 0);
  }
  /// An integer; its width is that of the instruction's operand.
  static Operand imm(int64_t value) { return Operand(Kind::Immediate, "", value); }
  /// A label by name, placed anywhere in the program.
  static Operand label(llvm::StringRef name) {
    return Operand(Kind::Label, name, 0);
  }
  /// A memory region of the builder by name (`ProgramBuilder::addRegion`):
  /// the operand of an `la` that loads its address.
  static Operand region(llvm::StringRef name) {
    return Operand(Kind::Region, name, 0);
  }

  /// Shorthands: a string is a register name, an integer an immediate.
  Operand(const char *registerName) : Operand(Kind::Register, registerName, 0) {}
  Operand(int value) : Operand(Kind::Immediate, "", value) {}
  Operand(int64_t value) : Operand(Kind::Immediate, "", value) {}
  /// A value made already, such as the memory `addRegion` returns.
  Operand(mlir::Value value) : kind(Kind::Value), value(0), madeValue(value) {}

  Kind getKind() const { return kind; }
  llvm::StringRef getName() const { return name; }
  int64_t getValue() const { return value; }
  mlir::Value getMadeValue() const { return madeValue; }

private:
  Operand(Kind kind, llvm::StringRef name, int64_t value)
      : kind(kind), name(name.str()), value(value) {}

  Kind kind;
  std::string name;
  int64_t value;
  mlir::Value madeValue;
};

/// A region of data memory as a generator declares it: a
/// `mavo.memory_region` of 32-bit addresses.
struct MemoryRegion {
  /// Its name, which also labels its first byte.
  std::string name;
  /// Its bytes, at least 1.
  uint64_t size = 1;
  /// It starts at a multiple of this power of two.
  uint64_t alignment = 1;
  /// A fixed address, a multiple of the alignment; without it the layout
  /// places the region in the data sections.
  std::optional<uint64_t> address;
  /// The first bytes; the rest, and a region without any (`.bss`), zeros.
  std::vector<uint8_t> initialBytes;
  /// Labels inside the region: name and offset (0 to `size`).
  std::vector<std::pair<std::string, uint64_t>> labels;
  /// Whether other objects may refer to its name and every label of it.
  bool isGlobal = false;
};

/// Appends instructions and label placements to the end of a block (before
/// its terminator, if it has one).
/// Failures (an unknown mnemonic or register, an immediate that the operand
/// cannot hold) are reported as errors at the builder's location through the
/// context's diagnostic handlers, and the call returns null.
class ProgramBuilder {
public:
  /// Builds a new program: an empty module of its own, which lives as long
  /// as the builder unless `takeModule` hands it over.
  explicit ProgramBuilder(mlir::MLIRContext &context);
  /// Builds into the body of `module`.
  explicit ProgramBuilder(mlir::ModuleOp module);
  /// Builds at the end of `block`, locating operations at `location`.
  ProgramBuilder(mlir::Block &block, mlir::Location location);

  mlir::MLIRContext *getContext() const { return builder.getContext(); }
  /// The block built into, which holds the program.
  mlir::Block &getBody() const { return *block; }
  /// The module whose body is built into; null when the block is another's.
  mlir::ModuleOp getModule() const;
  /// The module that the builder made, for the caller to keep; the builder
  /// goes on building into it. Null when the builder made none or gave it
  /// away already.
  mlir::OwningOpRef<mlir::ModuleOp> takeModule() {
    return std::move(ownedModule);
  }
  /// The location given to operations created from now on.
  void setLocation(mlir::Location location) { this->location = location; }

  /// The register attribute of `name`: an ABI name of an integer register
  /// ("zero" ... "t6"), `x0` ... `x31`, or "f0"; null when there is none.
  static mlir::Attribute getRegisterAttr(mlir::MLIRContext *context,
                                         llvm::StringRef name);

  /// `#mavo.imm<width, value>`, or null after an error through `emitError`
  /// when `value` is neither a signed nor an unsigned value of `width` bits
  /// (a field holds its bits: -4 and 8188 are the same 13 bits).
  static mlir::TypedAttr
  getImmediateAttr(mlir::MLIRContext *context, unsigned width, int64_t value,
                   llvm::function_ref<mlir::InFlightDiagnostic()> emitError);

  /// The constant of each kind of operand, made once per value in the block.
  mlir::Value reg(llvm::StringRef name);
  mlir::Value imm(unsigned width, int64_t value);
  mlir::Value label(llvm::StringRef name);
  /// The constant of any typed attribute.
  mlir::Value constant(mlir::TypedAttr value);

  /// Declares a memory region, before every instruction, and returns its
  /// memory; `Operand::region(name)` names it too. Null after an error for
  /// a region the verifier refuses (a size of 0, an alignment that is no
  /// power of two, a label past the end, a second region of one name).
  mlir::Value addRegion(const MemoryRegion &region);
  /// The memory of the region `name`, declared by this builder or in the
  /// block before it was made; null when there is none.
  mlir::Value lookupRegion(llvm::StringRef name) const {
    return regions.lookup(name);
  }

  /// Sets where the program goes and starts (the module attributes
  /// `mavo.text_address`, `mavo.data_address`, `mavo.entry`) for the parts
  /// `placement` gives; the others stay as they were. False, with an
  /// error, when the builder builds into no module, an address is past 32
  /// bits or the entry is no label name.
  bool setPlacement(const PlacementFlags &placement);
  /// `defaults` with the placement of `module` over it, as tools lay a
  /// program out from the module's attributes; `defaults` alone for null.
  static LayoutOptions applyPlacement(LayoutOptions defaults,
                                      mlir::ModuleOp module);
  /// The same for the builder's module.
  LayoutOptions getLayoutOptions(LayoutOptions defaults = {}) const {
    return applyPlacement(std::move(defaults), getModule());
  }

  /// Places the label `name` before the next instruction.
  mlir::Operation *placeLabel(llvm::StringRef name);

  /// Appends the instruction `mnemonic` ("addi", or "mavotest.addi") with
  /// its operands in the instruction's operand order.
  mlir::Operation *create(llvm::StringRef mnemonic,
                          llvm::ArrayRef<Operand> operands);
  mlir::Operation *create(llvm::StringRef mnemonic,
                          std::initializer_list<Operand> operands) {
    return create(mnemonic, llvm::ArrayRef<Operand>(operands.begin(),
                                                    operands.size()));
  }
  /// Appends an instruction without operands ("ecall").
  mlir::Operation *create(llvm::StringRef mnemonic) {
    return create(mnemonic, llvm::ArrayRef<Operand>());
  }
  /// Appends the instruction `mnemonic` on operands that are already values.
  mlir::Operation *create(llvm::StringRef mnemonic,
                          llvm::ArrayRef<mlir::Value> operands);

  /// Verifies the program in `program`: the operation that holds the block
  /// (or each operation of a block that nothing holds), and that the program
  /// holds only instructions and what gives them operands or places them.
  static mlir::LogicalResult verify(mlir::Block &program);
  mlir::LogicalResult verify() const { return verify(*block); }

  /// Verifies the program and, if it verifies, emits it as `options` say,
  /// laid out where the module's placement says over `options.layout` (and
  /// `options.placement` over that). Errors name operands by position: a
  /// program built in memory has no text to take their names from.
  mlir::LogicalResult emit(const EmissionOptions &options,
                           llvm::raw_ostream &output) const;

private:
  mlir::InFlightDiagnostic emitError() const;
  void setInsertionPointToEnd();

  /// The module made by the builder itself, if any; declared first so that
  /// it is destroyed last, after the members that refer into it.
  mlir::OwningOpRef<mlir::ModuleOp> ownedModule;
  mlir::OpBuilder builder;
  mlir::Block *block;
  mlir::Location location;
  /// The constants made so far, by value, and the last of them or of the
  /// regions: the next is made after it, so that every constant and region
  /// comes before every instruction.
  llvm::DenseMap<mlir::Attribute, mlir::Value> constants;
  mlir::Operation *lastConstant = nullptr;
  /// The regions of the block, by name: those it held when the builder was
  /// made and those declared since.
  llvm::StringMap<mlir::Value> regions;
};

} // namespace vorlu::mavotest::program

#endif // MAVOTEST_PROGRAM_PROGRAMBUILDER_H
