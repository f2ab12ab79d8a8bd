//===- InstructionEmissionTest.cpp - instruction emitters and roles -------===//
//
// The static emitters of every instruction operation over hand-built operand
// attributes, their refusal of attribute lists that do not fit, the register
// roles by operand position, and the registration of the operations.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Decoder.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Parser/Parser.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/TypeName.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ImmediateAttr;
using vorlu::mavo::LabelAttr;
using vorlu::mavo::RegisterAllocationOpInterface;
using vorlu::mavo::RegisterAttrInterface;

//===----------------------------------------------------------------------===//
// A register attribute no real register file has: index 32 of the integer
// class, to show that the encoders refuse indices that overflow the field.
//===----------------------------------------------------------------------===//

namespace {

/// The exact base of an instruction class whose contract lists these traits
/// and nothing else: no results, regions or successors, the operand count
/// `Count`, the invariants, then the host's three.
template <typename Op, template <typename> class Count>
using ContractBase =
    mlir::Op<Op, OpTrait::ZeroRegions, OpTrait::ZeroResults,
             OpTrait::ZeroSuccessors, Count, OpTrait::OpInvariants,
             RegisterAllocationOpInterface::Trait,
             vorlu::mavo::InstructionOpInterface::Trait,
             vorlu::mavo::InstructionOpAdaptorTrait>;

template <typename Op, size_t NumOperands = Op::kOperandKinds.size()>
struct HasContractTraits
    : std::is_base_of<
          ContractBase<Op, OpTrait::NOperands<NumOperands>::template Impl>, Op> {
};
template <typename Op>
struct HasContractTraits<Op, 0>
    : std::is_base_of<ContractBase<Op, OpTrait::ZeroOperands>, Op> {};

/// Whether every instruction class among `Ops` (a class with a word field
/// list) has exactly its contract's traits.
template <typename Op, typename = void>
struct IsInstructionWithContractTraits : std::true_type {};
template <typename Op>
struct IsInstructionWithContractTraits<Op, std::void_t<decltype(Op::kFields)>>
    : HasContractTraits<Op> {};

template <typename... Ops>
constexpr bool kEveryInstructionHasContractTraits =
    (IsInstructionWithContractTraits<Ops>::value && ...);

static_assert(kEveryInstructionHasContractTraits<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
                  >,
              "an instruction class carries a trait or interface beyond its "
              "contract's");

class OutOfRangeRegisterAttr
    : public Attribute::AttrBase<OutOfRangeRegisterAttr, Attribute,
                                 AttributeStorage, TypedAttr::Trait,
                                 RegisterAttrInterface::Trait> {
public:
  using Base::Base;
  static constexpr StringLiteral name = "emission_test.x32";
  Type getType() const { return IntegerRegisterType::get(getContext()); }
  unsigned getClassIndex() const { return 32; }
  StringRef getRegisterAssembly() const { return "x32"; }
};

class EmissionTestDialect : public Dialect {
public:
  explicit EmissionTestDialect(MLIRContext *context)
      : Dialect(getDialectNamespace(), context,
                TypeID::get<EmissionTestDialect>()) {
    addAttributes<OutOfRangeRegisterAttr>();
  }
  static StringRef getDialectNamespace() { return "emission_test"; }
};
} // namespace

MLIR_DECLARE_EXPLICIT_TYPE_ID(OutOfRangeRegisterAttr)
MLIR_DEFINE_EXPLICIT_TYPE_ID(OutOfRangeRegisterAttr)
MLIR_DECLARE_EXPLICIT_TYPE_ID(EmissionTestDialect)
MLIR_DEFINE_EXPLICIT_TYPE_ID(EmissionTestDialect)

//===----------------------------------------------------------------------===//
// Fixture
//===----------------------------------------------------------------------===//

namespace {
using EmitFn = void (*)(llvm::raw_ostream &, ArrayRef<Attribute>);

/// The two static emitters of one instruction class.
struct Emitters {
  StringRef opName;
  EmitFn assembly;
  EmitFn binary;
};

template <typename OpTy> Emitters emittersOf() {
  return {OpTy::getOperationName(),
          static_cast<EmitFn>(&OpTy::printInstructionAssembly),
          static_cast<EmitFn>(&OpTy::printInstructionBinary)};
}

std::string emit(EmitFn fn, ArrayRef<Attribute> attrs) {
  std::string text;
  llvm::raw_string_ostream os(text);
  fn(os, attrs);
  return text;
}

/// One emission case: an instruction, its operand attributes and the exact
/// texts both emitters must write ("" means nothing at all).
struct EmissionCase {
  Emitters op;
  std::vector<Attribute> attrs;
  std::string assembly;
  std::string binary;
};

class InstructionEmissionTest : public ::testing::Test {
protected:
  Attribute imm(unsigned width, int64_t value) {
    return ImmediateAttr::get(&context,
                              APInt(width, value, /*isSigned=*/true));
  }
  Attribute label(StringRef name) { return LabelAttr::get(&context, name); }

  /// Runs every case and names the failing one by its operation and row.
  /// Every machine word of a case decodes back to its instruction, with
  /// operands that encode to the same word.
  void check(ArrayRef<EmissionCase> cases) {
    for (auto [row, c] : llvm::enumerate(cases)) {
      SCOPED_TRACE(c.op.opName.str() + ", row " + std::to_string(row));
      EXPECT_EQ(emit(c.op.assembly, c.attrs), c.assembly);
      EXPECT_EQ(emit(c.op.binary, c.attrs), c.binary);
      uint32_t word = 0;
      if (c.binary.empty() || StringRef(c.binary).getAsInteger(16, word))
        continue;
      std::optional<DecodedInstruction> decoded =
          decodeInstruction(&context, word);
      ASSERT_TRUE(decoded) << c.binary;
      EXPECT_EQ(decoded->name.getStringRef(), c.op.opName);
      EXPECT_EQ(emit(c.op.binary, decoded->operands), c.binary);
    }
  }

  MLIRContext context;
  // Loaded before the register members below are initialised.
  MAVOTestDialect *dialect = context.getOrLoadDialect<MAVOTestDialect>();
  EmissionTestDialect *testDialect =
      context.getOrLoadDialect<EmissionTestDialect>();
  Attribute zero = RegZeroAttr::get(&context);
  Attribute ra = RegRaAttr::get(&context);
  Attribute sp = RegSpAttr::get(&context);
  Attribute gp = RegGpAttr::get(&context);
  Attribute s0 = RegS0Attr::get(&context);
  Attribute a0 = RegA0Attr::get(&context);
  Attribute a1 = RegA1Attr::get(&context);
  Attribute a2 = RegA2Attr::get(&context);
  Attribute t6 = RegT6Attr::get(&context);
  Attribute f0 = RegF0Attr::get(&context);
};

//===----------------------------------------------------------------------===//
// Worked examples
//===----------------------------------------------------------------------===//

// Encodings that users meet through mavotest-translate are checked by the
// tables of test/translate (which also read every word back through
// --import-binary); these are the cases those tables do not hold.

TEST_F(InstructionEmissionTest, RegisterRegister) {
  check({
      {emittersOf<ADD>(), {ra, sp, gp}, "add ra, sp, gp", "3100B3"},
  });
}

TEST_F(InstructionEmissionTest, ImmediateAluAndShifts) {
  check({
      // The 5-bit pattern 11111 is a shift amount, never -1.
      {emittersOf<SLLI>(), {a0, a1, imm(5, -1)}, "slli a0, a1, 31", "1F59513"},
      {emittersOf<SLTI>(), {a0, a1, imm(12, -1)}, "slti a0, a1, -1", "FFF5A513"},
      {emittersOf<XORI>(), {a0, a1, imm(12, -1)}, "xori a0, a1, -1", "FFF5C513"},
      {emittersOf<ORI>(), {a0, a1, imm(12, -1)}, "ori a0, a1, -1", "FFF5E513"},
  });
}

TEST_F(InstructionEmissionTest, Branches) {
  check({
      // A negative offset is written as its 13-bit pattern.
      {emittersOf<BEQ>(), {a0, a1, imm(13, -2)}, "beq a0, a1, 8190", "FEB50FE3"},
      // A label has a name but no machine word.
      {emittersOf<BEQ>(), {a0, a1, label("loop")}, "beq a0, a1, loop", ""},
  });
}

TEST_F(InstructionEmissionTest, UpperImmediateJumpAndLoadAddress) {
  check({
      {emittersOf<LUI>(), {a0, imm(32, 0)}, "lui a0, 0", "537"},
      {emittersOf<LUI>(), {a0, imm(32, -4)}, "lui a0, 4294967292", "FFFFF537"},
      {emittersOf<JAL>(), {ra, imm(21, 9)}, "jal ra, 9", "8000EF"},
      {emittersOf<JAL>(), {ra, imm(21, -1)}, "jal ra, -1", "FFFFF0EF"},
      {emittersOf<JAL>(), {ra, label("main")}, "jal ra, main", ""},
      {emittersOf<LUI>(), {a0, label("data")}, "lui a0, data", ""},
      {emittersOf<LA>(), {a0, label("data")}, "la a0, data", ""},
      {emittersOf<LA>(), {a0, imm(32, 4096)}, "la a0, 4096", ""},
      {emittersOf<LA>(), {a0, imm(32, -4)}, "la a0, 4294967292", ""},
  });
}

TEST_F(InstructionEmissionTest, EnvironmentIgnoresItsAttributes) {
  for (std::vector<Attribute> attrs : std::vector<std::vector<Attribute>>{
           {}, {a0}, {a0, a1, imm(12, 1)}, {Attribute()}}) {
    check({
        {emittersOf<ECALLOp>(), attrs, "ecall", "73"},
        {emittersOf<EBREAKOp>(), attrs, "ebreak", "100073"},
    });
  }
}

// Nothing is cached between calls: the same attributes write the same text
// again, appended to what the stream already holds.
TEST_F(InstructionEmissionTest, EmittingTwiceWritesTheSameTextTwice) {
  std::vector<Attribute> attrs = {a0, a1, imm(13, -4)};
  std::string text;
  llvm::raw_string_ostream os(text);
  BEQ::printInstructionAssembly(os, attrs);
  BEQ::printInstructionBinary(os, attrs);
  BEQ::printInstructionAssembly(os, attrs);
  BEQ::printInstructionBinary(os, attrs);
  EXPECT_EQ(text, "beq a0, a1, 8188FEB50EE3beq a0, a1, 8188FEB50EE3");
}

//===----------------------------------------------------------------------===//
// Attribute lists that do not fit
//===----------------------------------------------------------------------===//

TEST_F(InstructionEmissionTest, WrongCountWritesNothing) {
  Attribute i12 = imm(12, 1);
  check({
      {emittersOf<ADD>(), {}, "", ""},
      {emittersOf<ADD>(), {a0, a1}, "", ""},
      {emittersOf<ADD>(), {a0, a1, a2, a0}, "", ""},
      {emittersOf<ADDI>(), {a0, a1}, "", ""},
      {emittersOf<SLLI>(), {a0, a1, imm(5, 1), a0}, "", ""},
      {emittersOf<LWOp>(), {a0, sp}, "", ""},
      {emittersOf<SW>(), {a0, sp, i12, i12}, "", ""},
      {emittersOf<BEQ>(), {a0, a1}, "", ""},
      {emittersOf<LUI>(), {a0}, "", ""},
      {emittersOf<JAL>(), {ra, imm(21, 8), a0}, "", ""},
      {emittersOf<LA>(), {}, "", ""},
  });
}

TEST_F(InstructionEmissionTest, RegisterPositionWithoutIntegerRegister) {
  Attribute x32 = OutOfRangeRegisterAttr::get(&context);
  Attribute i12 = imm(12, 1);
  check({
      // No register at all, a missing attribute, the floating-point class,
      // and an index that does not fit the 5-bit field.
      {emittersOf<ADD>(), {a0, i12, a2}, "", ""},
      {emittersOf<ADD>(), {a0, a1, Attribute()}, "", ""},
      {emittersOf<ADD>(), {f0, a1, a2}, "", ""},
      {emittersOf<ADD>(), {a0, a1, x32}, "", ""},
      {emittersOf<SRAI>(), {label("x"), a1, imm(5, 1)}, "", ""},
      {emittersOf<LWOp>(), {a0, x32, i12}, "", ""},
      {emittersOf<SW>(), {i12, sp, i12}, "", ""},
      {emittersOf<SW>(), {a0, f0, i12}, "", ""},
      {emittersOf<BNE>(), {a0, Attribute(), imm(13, 8)}, "", ""},
      {emittersOf<BLT>(), {x32, a1, label("loop")}, "", ""},
      {emittersOf<AUIPC>(), {imm(32, 1), imm(32, 1)}, "", ""},
      {emittersOf<JAL>(), {f0, imm(21, 8)}, "", ""},
      {emittersOf<LA>(), {x32, label("data")}, "", ""},
  });
}

TEST_F(InstructionEmissionTest, ImmediatePositionWithoutImmediateOfItsWidth) {
  check({
      {emittersOf<ADDI>(), {a0, a1, imm(13, 5)}, "", ""},
      {emittersOf<ADDI>(), {a0, a1, imm(5, 5)}, "", ""},
      {emittersOf<SLTIU>(), {a0, a1, a2}, "", ""},
      {emittersOf<ANDI>(), {a0, a1, label("x")}, "", ""},
      {emittersOf<SLLI>(), {a0, a1, imm(12, 3)}, "", ""},
      {emittersOf<SRLI>(), {a0, a1, Attribute()}, "", ""},
      {emittersOf<LBOp>(), {a0, sp, imm(13, 16)}, "", ""},
      {emittersOf<JALROp>(), {ra, a0, imm(32, 0)}, "", ""},
      {emittersOf<SH>(), {a0, sp, imm(5, 8)}, "", ""},
      // Targets: an immediate of another width is refused as a whole.
      {emittersOf<BGE>(), {a0, a1, imm(12, 8)}, "", ""},
      {emittersOf<LUI>(), {a0, imm(20, 1)}, "", ""},
      {emittersOf<JAL>(), {ra, imm(32, 8)}, "", ""},
      {emittersOf<LA>(), {a0, imm(12, 8)}, "", ""},
  });
}

// A target that is neither label nor immediate leaves the text ending in
// ", "; it has no machine word.
TEST_F(InstructionEmissionTest, TargetOfAnotherKindEndsAfterSeparator) {
  Attribute cpu = CPUAttr::get(&context, 1);
  check({
      {emittersOf<BEQ>(), {a0, a1, a2}, "beq a0, a1, ", ""},
      {emittersOf<BGEU>(), {a0, a1, Attribute()}, "bgeu a0, a1, ", ""},
      {emittersOf<LUI>(), {a0, cpu}, "lui a0, ", ""},
      {emittersOf<AUIPC>(), {a0, a1}, "auipc a0, ", ""},
      {emittersOf<JAL>(), {ra, a0}, "jal ra, ", ""},
      {emittersOf<LA>(), {a0, a1}, "la a0, ", ""},
  });
}

// Every list of up to four attributes drawn from a pool of fitting and
// unfitting ones, handed to every instruction: nothing reads out of bounds
// (the sanitizer build runs this too), and whatever is written is well
// formed: a word in upper-case hex without leading zeros, only for an
// instruction whose assembly text is written as well.
TEST_F(InstructionEmissionTest, AnyAttributeListYieldsNothingOrWellFormedText) {
  // Every registered instruction, reached as the framework reaches it.
  std::vector<Emitters> instructions;
  for (RegisteredOperationName name : context.getRegisteredOperations())
    if (auto *emitters = name.getInterface<vorlu::mavo::InstructionOpInterface>())
      instructions.push_back({name.getStringRef(),
                              emitters->printInstructionAssembly,
                              emitters->printInstructionBinary});
  ASSERT_FALSE(instructions.empty());
  const Attribute pool[] = {
      t6,          f0,          OutOfRangeRegisterAttr::get(&context),
      Attribute(), imm(5, -1),  imm(12, -1),
      imm(13, -1), imm(21, -1), imm(32, -1),
      imm(64, -1), label("l"),  CPUAttr::get(&context, 0),
  };
  const size_t poolSize = std::size(pool);

  size_t written = 0;
  std::vector<Attribute> attrs;
  for (size_t length = 0; length <= 4; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i)
      combinations *= poolSize;
    for (size_t code = 0; code < combinations; ++code) {
      attrs.clear();
      for (size_t i = 0, rest = code; i < length; ++i, rest /= poolSize)
        attrs.push_back(pool[rest % poolSize]);
      for (const Emitters &op : instructions) {
        std::string assembly = emit(op.assembly, attrs);
        std::string binary = emit(op.binary, attrs);
        StringRef mnemonic = op.opName.drop_front(strlen("mavotest."));
        if (!assembly.empty()) {
          ASSERT_TRUE(StringRef(assembly).starts_with(mnemonic)) << assembly;
        }
        if (binary.empty())
          continue;
        ++written;
        ASSERT_FALSE(assembly.empty()) << op.opName.str() << " " << binary;
        ASSERT_LE(binary.size(), 8u) << binary;
        ASSERT_NE(binary.front(), '0') << binary;
        ASSERT_EQ(binary.find_first_not_of("0123456789ABCDEF"),
                  std::string::npos)
            << binary;
      }
    }
  }
  // Fitting lists exist in the pool for every encodable instruction.
  EXPECT_GT(written, 0u);
}

//===----------------------------------------------------------------------===//
// Register roles
//===----------------------------------------------------------------------===//

struct RoleCase {
  StringRef opName;
  std::set<uint32_t> sources;
  std::set<uint32_t> destinations;
};

TEST_F(InstructionEmissionTest, RegisterRolesByPosition) {
  const std::set<uint32_t> none, op0 = {0}, op1 = {1}, ops01 = {0, 1},
                                 ops12 = {1, 2};
  const std::vector<RoleCase> roles = {
      {"mavotest.add", ops12, op0},    {"mavotest.sub", ops12, op0},
      {"mavotest.sll", ops12, op0},    {"mavotest.slt", ops12, op0},
      {"mavotest.sltu", ops12, op0},   {"mavotest.xor", ops12, op0},
      {"mavotest.srl", ops12, op0},    {"mavotest.sra", ops12, op0},
      {"mavotest.or", ops12, op0},     {"mavotest.and", ops12, op0},
      {"mavotest.addi", op1, op0},     {"mavotest.slti", op1, op0},
      {"mavotest.sltiu", op1, op0},    {"mavotest.xori", op1, op0},
      {"mavotest.ori", op1, op0},      {"mavotest.andi", op1, op0},
      {"mavotest.slli", op1, op0},     {"mavotest.srli", op1, op0},
      {"mavotest.srai", op1, op0},     {"mavotest.lb", op1, op0},
      {"mavotest.lh", op1, op0},       {"mavotest.lw", op1, op0},
      {"mavotest.lbu", op1, op0},      {"mavotest.lhu", op1, op0},
      {"mavotest.jalr", op1, op0},     {"mavotest.sb", ops01, none},
      {"mavotest.sh", ops01, none},    {"mavotest.sw", ops01, none},
      {"mavotest.beq", ops01, none},   {"mavotest.bne", ops01, none},
      {"mavotest.blt", ops01, none},   {"mavotest.bge", ops01, none},
      {"mavotest.bltu", ops01, none},  {"mavotest.bgeu", ops01, none},
      {"mavotest.lui", none, op0},     {"mavotest.auipc", none, op0},
      {"mavotest.jal", none, op0},     {"mavotest.la", none, op0},
      {"mavotest.ecall", none, none},  {"mavotest.ebreak", none, none},
  };

  // One operation of every registered instruction, with constants of its
  // operand kinds; the roles look at positions only.
  OpBuilder builder(&context);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module->getBody());
  auto constant = [&](Attribute value) -> Value {
    return vorlu::mavo::ConstantOp::create(builder, loc, cast<TypedAttr>(value));
  };
  for (RegisteredOperationName name : context.getRegisteredOperations()) {
    auto *facts = name.getInterface<MachineInstructionOpInterface>();
    if (!facts)
      continue;
    OperationState state(loc, name);
    for (OperandKind kind : facts->getOperandKinds())
      state.addOperands(constant(
          kind.isRegister() ? a0 : imm(kind.immediateWidth, 0)));
    builder.create(state);
  }
  ASSERT_TRUE(succeeded(verify(*module)));

  // Positions of every operand, past the last one, and the far end of the
  // unsigned range (where `index - 1` arithmetic would wrap).
  const uint32_t probes[] = {0, 1, 2, 3, 4, 7, 31, 32, UINT32_MAX};
  std::set<std::string> seen;
  module->walk([&](RegisterAllocationOpInterface op) {
    StringRef name = op->getName().getStringRef();
    auto expected = llvm::find_if(
        roles, [&](const RoleCase &role) { return role.opName == name; });
    ASSERT_NE(expected, roles.end()) << name.str();
    seen.insert(name.str());
    for (uint32_t index : probes) {
      EXPECT_EQ(op.isSourceRegister(index), expected->sources.count(index) == 1)
          << name.str() << " source " << index;
      EXPECT_EQ(op.isDestinationRegister(index),
                expected->destinations.count(index) == 1)
          << name.str() << " destination " << index;
    }
  });
  EXPECT_EQ(seen.size(), roles.size());
}

// The roles never look at the values: a load whose destination is also its
// base still writes operand 0 and reads operand 1 only.
TEST_F(InstructionEmissionTest, RolesIgnoreRepeatedValues) {
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      R"mlir(
        %r = mavo.constant #mavotest.a0
        %o = mavo.constant #mavo.imm<12, 0>
        mavotest.lw %r, %r, %o
      )mlir",
      &context);
  ASSERT_TRUE(module);
  LWOp load = *module->getBody()->getOps<LWOp>().begin();
  EXPECT_TRUE(load.isDestinationRegister(0));
  EXPECT_FALSE(load.isDestinationRegister(1));
  EXPECT_FALSE(load.isSourceRegister(0));
  EXPECT_TRUE(load.isSourceRegister(1));
  EXPECT_FALSE(load.isSourceRegister(2));
}

// The framework reaches the emitters through the interface of an operation
// it holds, not through the class.
TEST_F(InstructionEmissionTest, InterfaceDispatchesToTheStaticEmitters) {
  OwningOpRef<ModuleOp> module = parseSourceString<ModuleOp>(
      R"mlir(
        %r = mavo.constant #mavotest.a0
        %t = mavo.constant #mavo.imm<13, 8>
        mavotest.bgeu %r, %r, %t : !mavo.imm<13>
        mavotest.ebreak
      )mlir",
      &context);
  ASSERT_TRUE(module);
  std::vector<std::string> texts;
  module->walk([&](vorlu::mavo::InstructionOpInterface op) {
    std::vector<Attribute> attrs;
    if (op->getNumOperands() != 0)
      attrs = {a0, a1, imm(13, 8)};
    std::string text;
    llvm::raw_string_ostream os(text);
    op.printInstructionAssembly(os, attrs);
    os << " / ";
    op.printInstructionBinary(os, attrs);
    texts.push_back(text);
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"bgeu a0, a1, 8 / B57463",
                                             "ebreak / 100073"}));
}

// Built operations are the ones that print and verify; `create` returns the
// class.
TEST_F(InstructionEmissionTest, CreateBuildsVerifiedInstructions) {
  OpBuilder builder(&context);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module->getBody());
  auto constant = [&](Attribute value) {
    return vorlu::mavo::ConstantOp::create(builder, loc, cast<TypedAttr>(value))
        .getResult();
  };
  Value base = constant(sp), value = constant(a0), offset = constant(imm(12, -4));
  Value target = constant(label("loop"));

  SW store = SW::create(builder, loc, value, base, offset);
  BNE branch = BNE::create(builder, loc, value, base, target);
  ECALLOp ecall = ECALLOp::create(builder, loc);
  ASSERT_TRUE(store && branch && ecall);
  EXPECT_EQ(store.getValue(), value);
  EXPECT_EQ(store.getBase(), base);
  EXPECT_EQ(store.getOffset(), offset);
  EXPECT_EQ(branch.getTarget(), target);
  EXPECT_TRUE(succeeded(verify(*module)));

  std::string text;
  llvm::raw_string_ostream os(text);
  store->print(os);
  EXPECT_EQ(text, "mavotest.sw %1, %0, %2");
}

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

/// The operation classes the dialect hands to its registration, in its
/// order: each class's unqualified name and its operation name.
struct ListedOperation {
  StringRef className;
  StringRef opName;
};

template <typename... OpTys> std::vector<ListedOperation> operationList() {
  return {{llvm::getTypeName<OpTys>().rsplit("::").second,
           OpTys::getOperationName()}...};
}

std::vector<ListedOperation> registrationList() {
  return operationList<
#define GET_OP_LIST
#include "mavotest/MAVOTestOps.cpp.inc"
      >();
}

// Every operation registers in ASCII order of its class name, test
// operations among the instructions (ConstantTestOp after BNE, GetHartIdOp
// and ImplicitConstraintTestOp after ECALLOp).
TEST_F(InstructionEmissionTest, OperationsRegisterInClassNameOrder) {
  std::vector<ListedOperation> listed = registrationList();
  EXPECT_TRUE(llvm::is_sorted(listed, [](const ListedOperation &a,
                                         const ListedOperation &b) {
    return a.className < b.className;
  }));
  EXPECT_EQ(listed.front().className, "ADD");

  // The list is the instructions and the three test operations, all
  // registered; every instruction carries the adaptor trait.
  const StringRef testOperations[] = {ConstantTestOp::getOperationName(),
                                      GetHartIdOp::getOperationName(),
                                      ImplicitConstraintTestOp::getOperationName()};
  size_t instructions = 0;
  for (const ListedOperation &op : listed) {
    std::optional<RegisteredOperationName> name =
        RegisteredOperationName::lookup(op.opName, &context);
    ASSERT_TRUE(name) << op.opName.str();
    if (!name->hasInterface<vorlu::mavo::InstructionOpInterface>()) {
      EXPECT_TRUE(llvm::is_contained(testOperations, op.opName))
          << op.opName.str();
      continue;
    }
    EXPECT_TRUE(name->hasTrait<vorlu::mavo::InstructionOpAdaptorTrait>())
        << op.opName.str();
    // The facts are attached at load, not listed among the class's traits.
    EXPECT_TRUE(name->hasInterface<MachineInstructionOpInterface>())
        << op.opName.str();
    EXPECT_FALSE(name->hasTrait<MachineInstructionOpInterface::Trait>())
        << op.opName.str();
    ++instructions;
  }
  EXPECT_EQ(listed.size(), instructions + std::size(testOperations));
  EXPECT_EQ(context.getRegisteredOperationsByDialect("mavotest").size(),
            listed.size());
}
// The bits of an immediate that a word does not hold come from the format's
// field list: bit 0 of branch and jump offsets, bits 11-0 of the upper
// immediates, nothing elsewhere (nor for `la`, which has no word).
TEST(MachineInstructionFactsTest, DroppedBitsFollowTheFieldLists) {
  MLIRContext context;
  context.loadDialect<MAVOTestDialect>();
  const std::pair<StringRef, uint32_t> cases[] = {
      {BEQ::getOperationName(), 0x1},      {JAL::getOperationName(), 0x1},
      {LUI::getOperationName(), 0xFFF},    {AUIPC::getOperationName(), 0xFFF},
      {ADDI::getOperationName(), 0},       {SW::getOperationName(), 0},
      {SLLI::getOperationName(), 0},       {ADD::getOperationName(), 0},
      {ECALLOp::getOperationName(), 0},    {LA::getOperationName(), 0}};
  for (auto [name, dropped] : cases) {
    std::optional<RegisteredOperationName> op =
        RegisteredOperationName::lookup(name, &context);
    ASSERT_TRUE(op) << name.str();
    EXPECT_EQ(op->getInterface<MachineInstructionOpInterface>()->getDroppedBits(),
              dropped)
        << name.str();
  }
}

} // namespace
