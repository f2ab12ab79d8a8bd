//===- TestOpsTest.cpp - constant, hart-id and implicit-constraint ops ----===//
//
// What only the C++ API reaches and is our own code: the registration
// model's properties conversion, the bytecode hooks, folders called directly,
// type inference and the materialisation of an implicit constraint. What ODS
// generates unchanged (properties hashing, inherent-attribute plumbing,
// accessors) is left to MLIR; the textual forms are tested under test/ops.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestOps.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVOOps.h"
#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Verifier.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "mlir/Interfaces/SideEffectInterfaces.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::ImplicitConstraintOpInterface;

namespace {

//===----------------------------------------------------------------------===//
// Bytecode stand-ins
//===----------------------------------------------------------------------===//

// The test operations put nothing but attributes into bytecode, so a writer
// that records them and a reader that replays them are all the hooks need.
struct RecordedAttribute {
  bool optional;
  Attribute attr;
};

class RecordingWriter : public DialectBytecodeWriter {
public:
  std::vector<RecordedAttribute> written;

  void writeAttribute(Attribute attr) override {
    written.push_back({false, attr});
  }
  void writeOptionalAttribute(Attribute attr) override {
    written.push_back({true, attr});
  }

  void writeType(Type) override { unexpected("type"); }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    unexpected("resource handle");
  }
  void writeVarInt(uint64_t) override { unexpected("varint"); }
  void writeSignedVarInt(int64_t) override { unexpected("signed varint"); }
  void writeAPIntWithKnownWidth(const APInt &) override { unexpected("APInt"); }
  void writeAPFloatWithKnownSemantics(const APFloat &) override {
    unexpected("APFloat");
  }
  void writeOwnedString(StringRef) override { unexpected("string"); }
  void writeOwnedBlob(ArrayRef<char>) override { unexpected("blob"); }
  void writeOwnedBool(bool) override { unexpected("bool"); }
  int64_t getBytecodeVersion() const override { return 6; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

private:
  static void unexpected(const char *what) {
    ADD_FAILURE() << "properties wrote a " << what;
  }
};

// Replays attributes in order. A required read of an absent (null) entry, or
// a read past the end, fails the way a corrupt stream would.
class ReplayingReader : public DialectBytecodeReader {
public:
  ReplayingReader(MLIRContext *context, std::vector<Attribute> attrs)
      : context(context), pending(attrs.begin(), attrs.end()) {}

  LogicalResult readAttribute(Attribute &result) override {
    if (failed(readOptionalAttribute(result)))
      return failure();
    if (!result)
      return emitError("required attribute missing");
    return success();
  }
  LogicalResult readOptionalAttribute(Attribute &result) override {
    if (pending.empty())
      return emitError("read past the end");
    result = pending.front();
    pending.pop_front();
    return success();
  }

  InFlightDiagnostic emitError(const Twine &msg = {}) const override {
    return mlir::emitError(UnknownLoc::get(context), msg);
  }
  MLIRContext *getContext() const override { return context; }
  uint64_t getBytecodeVersion() const override { return 6; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }
  LogicalResult readType(Type &) override { return unexpected("type"); }
  LogicalResult readVarInt(uint64_t &) override { return unexpected("varint"); }
  LogicalResult readSignedVarInt(int64_t &) override {
    return unexpected("signed varint");
  }
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned) override {
    return unexpected("APInt");
  }
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &) override {
    return unexpected("APFloat");
  }
  LogicalResult readString(StringRef &) override {
    return unexpected("string");
  }
  LogicalResult readBlob(ArrayRef<char> &) override {
    return unexpected("blob");
  }
  LogicalResult readBool(bool &) override { return unexpected("bool"); }

  size_t unread() const { return pending.size(); }

private:
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return unexpected("resource handle");
  }
  static LogicalResult unexpected(const char *what) {
    ADD_FAILURE() << "properties read a " << what;
    return failure();
  }

  MLIRContext *context;
  std::deque<Attribute> pending;
};

//===----------------------------------------------------------------------===//
// Fixture
//===----------------------------------------------------------------------===//

class TestOpsTest : public ::testing::Test {
protected:
  TestOpsTest()
      : loc(FileLineColLoc::get(&context, "ops.mlir", 7, 3)),
        builder(&context) {
    context.loadDialect<MAVOTestDialect>();
    module = ModuleOp::create(UnknownLoc::get(&context));
    builder.setInsertionPointToEnd(module->getBody());
  }

  // Error callback for the static properties functions; what it reports ends
  // up in `messages`.
  std::function<InFlightDiagnostic()> errorAt(Location where) {
    return [where] { return mlir::emitError(where); };
  }

  NamedAttribute named(StringRef name, Attribute value) {
    return builder.getNamedAttr(name, value);
  }
  DictionaryAttr dict(ArrayRef<NamedAttribute> entries) {
    return builder.getDictionaryAttr(entries);
  }

  Value cpuConstant(uint64_t id) {
    return ConstantTestOp::create(builder, loc, CPUType::get(&context),
                                  CPUAttr::get(&context, id))
        .getResult();
  }

  MLIRContext context;
  Location loc;
  OpBuilder builder;
  OwningOpRef<ModuleOp> module;
  std::vector<std::string> messages;
  std::vector<Location> messageLocations;
  ScopedDiagnosticHandler handler{&context, [this](Diagnostic &diag) {
                                    messages.push_back(diag.str());
                                    messageLocations.push_back(
                                        diag.getLocation());
                                    return success();
                                  }};
};

using Strings = std::vector<std::string>;

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

// The dialect registers its operations through its own model; the traits and
// interfaces of each class must still reach the context.
TEST_F(TestOpsTest, RegisteredOperationsKeepTheirTraitsAndInterfaces) {
  Value cpu = cpuConstant(1);
  Operation *constant = cpu.getDefiningOp();
  Operation *hartId = GetHartIdOp::create(builder, loc, cpu);
  Operation *implicit = ImplicitConstraintTestOp::create(builder, loc, true);

  EXPECT_TRUE(constant->hasTrait<OpTrait::ConstantLike>());
  EXPECT_TRUE(isPure(constant));
  EXPECT_TRUE(isa<BytecodeOpInterface>(constant));

  EXPECT_TRUE(isPure(hartId));
  EXPECT_TRUE(isa<InferTypeOpInterface>(hartId));
  EXPECT_FALSE(isa<BytecodeOpInterface>(hartId));

  EXPECT_TRUE(isa<ImplicitConstraintOpInterface>(implicit));
  EXPECT_TRUE(isa<BytecodeOpInterface>(implicit));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(implicit));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(implicit));

  EXPECT_TRUE(succeeded(verify(*module)));
  EXPECT_EQ(messages, Strings{});
}

// Operations with properties convert through MLIR's functions, also when the
// caller gives no error callback (the generic builders do not): a refused
// attribute then fails without a word instead of calling the null callback.
TEST_F(TestOpsTest, RegisteredNameConvertsPropertiesWithOrWithoutCallback) {
  UnitAttr unit = builder.getUnitAttr();
  Attribute one = builder.getI32IntegerAttr(1);
  StringRef constant = ConstantTestOp::getOperationName();
  StringRef implicit = ImplicitConstraintTestOp::getOperationName();
  struct Case {
    StringRef op;
    Attribute attr;
    Attribute stored;    // what the properties hold once converted
    const char *message; // null when converted
  };
  Case cases[] = {
      {constant, dict({named("value", one)}), one, nullptr},
      {constant, one, {}, "expected DictionaryAttr to set properties"},
      {implicit, dict({named("implicitConstraint", unit)}), unit, nullptr},
      {implicit, unit, {}, "expected DictionaryAttr to set properties"},
      {implicit, dict({named("implicitConstraint", one)}), {},
       "Invalid attribute `implicitConstraint` in property conversion: 1 : "
       "i32"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.op.str());
    OperationName name(c.op, &context);
    std::optional<RegisteredOperationName> info = name.getRegisteredInfo();
    ASSERT_TRUE(info);
    for (bool withCallback : {true, false}) {
      messages.clear();
      ConstantTestOp::Properties constantProps;
      ImplicitConstraintTestOp::Properties implicitProps;
      OpaqueProperties props = c.op == constant ? OpaqueProperties(&constantProps)
                                                : OpaqueProperties(&implicitProps);
      LogicalResult converted =
          withCallback ? info->setOpPropertiesFromAttribute(name, props, c.attr,
                                                            errorAt(loc))
                       : info->setOpPropertiesFromAttribute(name, props, c.attr,
                                                            nullptr);
      EXPECT_EQ(succeeded(converted), !c.message);
      EXPECT_EQ(messages, c.message && withCallback ? Strings{c.message}
                                                    : Strings{});
      Attribute stored = c.op == constant
                             ? constantProps.value
                             : Attribute(implicitProps.implicitConstraint);
      if (!c.message) {
        EXPECT_EQ(stored, c.stored);
      }
    }
  }
}

//===----------------------------------------------------------------------===//
// ConstantTestOp
//===----------------------------------------------------------------------===//

TEST_F(TestOpsTest, ConstantBytecodeProperties) {
  Attribute value = CPUAttr::get(&context, 3);
  auto op = ConstantTestOp::create(builder, loc, CPUType::get(&context), value);

  // Written as an optional attribute, so that an unset value (only
  // unverified IR has one) is written too, instead of a null attribute that
  // the writer cannot number.
  RecordingWriter writer;
  op.writeProperties(writer);
  ASSERT_EQ(writer.written.size(), 1u);
  EXPECT_TRUE(writer.written[0].optional);
  EXPECT_EQ(writer.written[0].attr, value);

  OperationState unsetState(loc, ConstantTestOp::getOperationName());
  unsetState.addTypes(CPUType::get(&context));
  auto unset = cast<ConstantTestOp>(builder.create(unsetState));
  RecordingWriter unsetWriter;
  unset.writeProperties(unsetWriter);
  ASSERT_EQ(unsetWriter.written.size(), 1u);
  EXPECT_TRUE(unsetWriter.written[0].optional);
  EXPECT_EQ(unsetWriter.written[0].attr, Attribute());

  // A stream without a dialect version (written before the encoding had
  // one) holds `value` as a plain attribute. Reading creates the properties
  // in a state that has none yet.
  OperationState state(loc, ConstantTestOp::getOperationName());
  ASSERT_FALSE(state.getRawProperties());
  ReplayingReader reader(&context, {value});
  ASSERT_TRUE(succeeded(ConstantTestOp::readProperties(reader, state)));
  ASSERT_TRUE(state.getRawProperties());
  EXPECT_EQ(state.getOrAddProperties<ConstantTestOp::Properties>().value,
            value);
  EXPECT_EQ(reader.unread(), 0u);

  // `value` is required: a stream without it fails.
  OperationState missing(loc, ConstantTestOp::getOperationName());
  ReplayingReader emptyReader(&context, {Attribute()});
  EXPECT_TRUE(failed(ConstantTestOp::readProperties(emptyReader, missing)));
  EXPECT_EQ(messages, Strings{"required attribute missing"});
}

TEST_F(TestOpsTest, ConstantFoldsToItsValueWhateverTheResultType) {
  Attribute five = builder.getI32IntegerAttr(5);
  auto op = ConstantTestOp::create(builder, loc, builder.getI64Type(), five);
  EXPECT_TRUE(succeeded(verify(op)));
  OpFoldResult folded =
      op.fold(ConstantTestOp::FoldAdaptor(ArrayRef<Attribute>{}, op));
  EXPECT_EQ(dyn_cast<Attribute>(folded), five);
}

// Unverified IR may hold a constant without a value: it does not fold,
// neither through its folder nor through the operation's fold hook.
TEST_F(TestOpsTest, ConstantWithoutValueDoesNotFold) {
  OperationState state(loc, ConstantTestOp::getOperationName());
  state.addTypes(builder.getI32Type());
  auto op = cast<ConstantTestOp>(builder.create(state));
  EXPECT_TRUE(failed(verify(op)));
  OpFoldResult folded =
      op.fold(ConstantTestOp::FoldAdaptor(ArrayRef<Attribute>{}, op));
  EXPECT_TRUE(folded.isNull());
  SmallVector<OpFoldResult> results;
  EXPECT_TRUE(failed(op->fold(ArrayRef<Attribute>{}, results)));
  EXPECT_TRUE(results.empty());
  messages.clear();
}

// The generic builder moves the inherent attribute into the properties and
// keeps the rest as discardable attributes.
TEST_F(TestOpsTest, ConstantGenericBuilderConvertsAttributes) {
  Attribute value = builder.getI32IntegerAttr(5);
  auto op = ConstantTestOp::create(
      builder, loc, TypeRange{builder.getI32Type()}, ValueRange{},
      {named("value", value), named("tag", builder.getUnitAttr())});
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getProperties().value, value);
  EXPECT_FALSE(op->getDiscardableAttr("value"));
  EXPECT_TRUE(op->getDiscardableAttr("tag"));
}

//===----------------------------------------------------------------------===//
// GetHartIdOp
//===----------------------------------------------------------------------===//

// Through its registered name the operation refuses every properties
// attribute; without an error callback it still refuses, silently.
TEST_F(TestOpsTest, HartIdRegisteredNameRefusesProperties) {
  OperationName name(GetHartIdOp::getOperationName(), &context);
  std::optional<RegisteredOperationName> info = name.getRegisteredInfo();
  ASSERT_TRUE(info);
  EmptyProperties props;
  Attribute attrs[] = {dict({}), dict({named("cpu", builder.getUnitAttr())}),
                       builder.getI32IntegerAttr(5)};
  for (Attribute attr : attrs) {
    messages.clear();
    EXPECT_TRUE(failed(info->setOpPropertiesFromAttribute(name, &props, attr,
                                                          errorAt(loc))));
    EXPECT_EQ(messages, Strings{"this operation has empty properties"});
    EXPECT_TRUE(failed(
        info->setOpPropertiesFromAttribute(name, &props, attr, nullptr)));
    EXPECT_EQ(messages.size(), 1u);
  }
}

TEST_F(TestOpsTest, HartIdInfersExactlyOneIndex) {
  SmallVector<Type> inferred{builder.getI32Type(), builder.getI1Type()};
  EXPECT_TRUE(succeeded(GetHartIdOp::inferReturnTypes(
      &context, std::nullopt, ValueRange{}, DictionaryAttr(), nullptr,
      RegionRange(), inferred)));
  EXPECT_EQ(inferred, SmallVector<Type>{builder.getIndexType()});

  auto op = GetHartIdOp::create(builder, loc, cpuConstant(0));
  EXPECT_EQ(op.getResult().getType(), builder.getIndexType());
}

TEST_F(TestOpsTest, HartIdRefinesOnlyToASingleIndex) {
  Type index = builder.getIndexType(), i32 = builder.getI32Type();
  struct Case {
    SmallVector<Type> given;
    const char *message; // null when compatible
  };
  Case cases[] = {
      {{index}, nullptr},
      {{i32},
       "'mavotest.get_hartid' op inferred type(s) 'index' are incompatible "
       "with return type(s) of operation 'i32'"},
      {{index, index},
       "'mavotest.get_hartid' op inferred type(s) 'index' are incompatible "
       "with return type(s) of operation 'index', 'index'"},
      {{},
       "'mavotest.get_hartid' op inferred type(s) 'index' are incompatible "
       "with return type(s) of operation "},
  };
  for (Case &c : cases) {
    messages.clear();
    SmallVector<Type> types = c.given;
    LogicalResult refined = GetHartIdOp::refineReturnTypes(
        &context, loc, ValueRange{}, DictionaryAttr(), nullptr, RegionRange(),
        types);
    if (!c.message) {
      EXPECT_TRUE(succeeded(refined));
      EXPECT_EQ(messages, Strings{});
      continue;
    }
    EXPECT_TRUE(failed(refined));
    EXPECT_EQ(messages, Strings{c.message});

    // Without a location the refinement fails without a word.
    messages.clear();
    types = c.given;
    EXPECT_TRUE(failed(GetHartIdOp::refineReturnTypes(
        &context, std::nullopt, ValueRange{}, DictionaryAttr(), nullptr,
        RegionRange(), types)));
    EXPECT_EQ(messages, Strings{});
  }
}

//===----------------------------------------------------------------------===//
// ImplicitConstraintTestOp
//===----------------------------------------------------------------------===//

TEST_F(TestOpsTest, ImplicitBuildersAndFlag) {
  auto fromTrue = ImplicitConstraintTestOp::create(builder, loc, true);
  auto fromFalse = ImplicitConstraintTestOp::create(builder, loc, false);
  auto fromUnit =
      ImplicitConstraintTestOp::create(builder, loc, builder.getUnitAttr());
  auto fromNull = ImplicitConstraintTestOp::create(builder, loc, UnitAttr());
  EXPECT_TRUE(fromTrue.getImplicitConstraint());
  EXPECT_FALSE(fromFalse.getImplicitConstraint());
  EXPECT_TRUE(fromUnit.getImplicitConstraint());
  EXPECT_FALSE(fromNull.getImplicitConstraint());
  EXPECT_FALSE(fromTrue.isConstraintMaterialized());
  EXPECT_TRUE(fromFalse.isConstraintMaterialized());

  fromTrue.setImplicitConstraint(false);
  EXPECT_TRUE(fromTrue.isConstraintMaterialized());
  EXPECT_FALSE(fromTrue.getImplicitConstraintAttr());
  fromFalse.setImplicitConstraint(true);
  EXPECT_FALSE(fromFalse.isConstraintMaterialized());
  EXPECT_EQ(fromFalse.getImplicitConstraintAttr(), builder.getUnitAttr());

  auto generic = ImplicitConstraintTestOp::create(
      builder, loc, TypeRange{}, ValueRange{},
      {named("implicitConstraint", builder.getUnitAttr())});
  EXPECT_TRUE(generic.getImplicitConstraint());
  auto genericClear = ImplicitConstraintTestOp::create(
      builder, loc, TypeRange{}, ValueRange{}, ArrayRef<NamedAttribute>{});
  EXPECT_FALSE(genericClear.getImplicitConstraint());
}

// The generic builder converts without an error callback; a non-unit flag
// stops the process with the builder's own message, not a crash.
TEST_F(TestOpsTest, ImplicitGenericBuilderStopsOnANonUnitFlag) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  context.disableMultithreading();
  EXPECT_DEATH(ImplicitConstraintTestOp::create(
                   builder, loc, TypeRange{}, ValueRange{},
                   {named("implicitConstraint", builder.getI32IntegerAttr(1))}),
               "Property conversion failed\\.");
}

// Each call emits a host constant `true` and a host constraint on it where the
// caller put the builder, with the operation's location, and clears the flag;
// a second call on the cleared operation emits a second pair.
TEST_F(TestOpsTest, MaterializeConstraintTwiceEmitsTwoPairs) {
  Operation *before = ImplicitConstraintTestOp::create(builder, loc, false);
  auto op = ImplicitConstraintTestOp::create(builder, loc, true);
  Location opLoc = FileLineColLoc::get(&context, "implicit.mlir", 2, 5);
  op->setLoc(opLoc);
  auto iface = cast<ImplicitConstraintOpInterface>(op.getOperation());

  OpBuilder atOp(op);
  ASSERT_FALSE(iface.isConstraintMaterialized());
  EXPECT_EQ(iface.materializeConstraint(atOp), op.getOperation());
  EXPECT_TRUE(iface.isConstraintMaterialized());
  EXPECT_FALSE(op.getImplicitConstraintAttr());
  EXPECT_EQ(iface.materializeConstraint(atOp), op.getOperation());
  EXPECT_TRUE(iface.isConstraintMaterialized());
  EXPECT_FALSE(op.getImplicitConstraintAttr());

  std::vector<Operation *> body;
  for (Operation &each : *module->getBody())
    body.push_back(&each);
  ASSERT_EQ(body.size(), 6u);
  EXPECT_EQ(body.front(), before);
  EXPECT_EQ(body.back(), op.getOperation());
  for (size_t pair : {1, 3}) {
    auto constant = dyn_cast<vorlu::mavo::ConstantOp>(body[pair]);
    auto constraint = dyn_cast<vorlu::mavo::ConstraintOp>(body[pair + 1]);
    ASSERT_TRUE(constant && constraint) << pair;
    EXPECT_EQ(constant.getValueAttr(), builder.getBoolAttr(true));
    EXPECT_EQ(constant.getResult().getType(), builder.getI1Type());
    EXPECT_EQ(constraint.getCondition(), constant.getResult());
    EXPECT_EQ(constant.getLoc(), opLoc);
    EXPECT_EQ(constraint.getLoc(), opLoc);
  }
  EXPECT_TRUE(succeeded(verify(*module)));
}

} // namespace
