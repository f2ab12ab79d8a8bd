//===- DialectTest.cpp - loading, dispatch, CPU handles, constants --------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOTypes.h"

#include "mlir/AsmParser/AsmParser.h"
#include "mlir/AsmParser/CodeComplete.h"
#include "mlir/IR/AttributeSupport.h"
#include "mlir/IR/Builders.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/TypeSupport.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
namespace mavo = vorlu::mavo;
using Strings = std::vector<std::string>;

namespace {
//===----------------------------------------------------------------------===//
// Loading
//===----------------------------------------------------------------------===//

// What the context looked like each time the host dialect finished loading.
struct HostLoadRecord {
  // Incremented on each call of the probe, while the three flags below are overwritten each time
  // and so describe the latest call. The flags speak for the first load only when this count is 1,
  // which is why the tests check it as well.
  int loads = 0;
  bool mavotestWasComplete = false;
  bool mavotestHadTypes = false;
  bool mavotestHadAttributes = false;
};

// Runs right after the host dialect is constructed, before whoever asked for
// it continues.
class HostLoadProbe
    : public DialectExtension<HostLoadProbe, mavo::MAVODialect> {
public:
  // The probe borrows the record and writes to it whenever the host dialect loads, so the record
  // has to outlive the context that carries the extension. The tests declare the record before the
  // context, which destroys them in the right order.
  explicit HostLoadProbe(HostLoadRecord *record) : record(record) {}

  // The override is const, so what it sees can leave only through the record pointer and not
  // through members of its own.
  void apply(MLIRContext *context, mavo::MAVODialect *) const override {
    ++record->loads;
    // A dialect still inside its own constructor is not handed out as loaded, so this is false
    // when mavotest is what pulled the host in, and true if mavotest had finished first.
    record->mavotestWasComplete =
        context->getLoadedDialect<MAVOTestDialect>() != nullptr;
    // Looks the type up by name because asking for the type itself would need it to be registered
    // already. An unknown name gives an empty optional, not an error.
    record->mavotestHadTypes =
        AbstractType::lookup(CPUType::name, context).has_value();
    // Two attributes are sampled, the CPU handle and one register, and finding either of them sets
    // the flag.
    record->mavotestHadAttributes =
        AbstractAttribute::lookup(CPUAttr::name, context).has_value() ||
        AbstractAttribute::lookup(RegZeroAttr::name, context).has_value();
  }

private:
  HostLoadRecord *record;
};

// Builds a context whose only registry entry is the probe. No dialect is registered or loaded
// here, so the load order is left to the test.
std::unique_ptr<MLIRContext> contextWithProbe(HostLoadRecord &record) {
  // Only the address matters: it serves as the extension's TypeID key. Being static, it keeps one
  // address for the whole run, and no other object can share it.
  static const char probeId = 0;
  DialectRegistry registry;
  registry.addExtension(TypeID::getFromOpaquePointer(&probeId),
                        std::make_unique<HostLoadProbe>(&record));
  return std::make_unique<MLIRContext>(registry);
}

// Returns namespaces, not dialect pointers, so that a failed comparison prints readable names.
Strings loadedDialectNames(MLIRContext &context) {
  Strings names;
  for (Dialect *dialect : context.getLoadedDialects())
    names.push_back(dialect->getNamespace().str());
  return names;
}

TEST(DialectLoading, LoadsTheHostFirstIntoAnEmptyContext) {
  HostLoadRecord record;
  std::unique_ptr<MLIRContext> context = contextWithProbe(record);
  // Starting from builtin alone shows that adding the probe did not load the host by itself.
  // Otherwise the load counted below could not be put down to mavotest.
  ASSERT_EQ(loadedDialectNames(*context), Strings{"builtin"});

  auto *dialect = context->getOrLoadDialect<MAVOTestDialect>();
  ASSERT_TRUE(dialect);
  EXPECT_EQ(dialect->getNamespace(), "mavotest");
  // Sorted before comparing, so the test checks which dialects are loaded and not the order in
  // which the context lists them.
  Strings loaded = loadedDialectNames(*context);
  llvm::sort(loaded);
  EXPECT_EQ(loaded, (Strings{"builtin", "mavo", "mavotest"}));

  // The host came up while mavotest was being constructed, before any of its
  // types or attributes were registered.
  EXPECT_EQ(record.loads, 1);
  // With exactly one load, these flags describe the moment the host came up. A true value would
  // mean mavotest registered something before the dialect it depends on was there.
  EXPECT_FALSE(record.mavotestWasComplete);
  EXPECT_FALSE(record.mavotestHadTypes);
  EXPECT_FALSE(record.mavotestHadAttributes);
}

TEST(DialectLoading, LoadsNothingMoreWhenTheHostIsPresent) {
  HostLoadRecord record;
  std::unique_ptr<MLIRContext> context = contextWithProbe(record);
  auto *host = context->getOrLoadDialect<mavo::MAVODialect>();
  ASSERT_TRUE(host);
  // Taken after the host has loaded, so builtin and the host are already counted and the growth
  // measured below is due to mavotest alone.
  size_t loadedBefore = context->getLoadedDialects().size();

  context->loadDialect<MAVOTestDialect>();
  EXPECT_EQ(context->getLoadedDialects().size(), loadedBefore + 1);
  // The same pointer means the host was reused, not built a second time, and the probe's count
  // staying at 1 says the same from the other side.
  EXPECT_EQ(context->getLoadedDialect<mavo::MAVODialect>(), host);
  EXPECT_EQ(record.loads, 1);

  // Loading again changes nothing either.
  context->loadDialect<MAVOTestDialect>();
  EXPECT_EQ(context->getLoadedDialects().size(), loadedBefore + 1);
}

TEST(DialectLoading, RegistersEveryClassUnderItsName) {
  MLIRContext context;
  context.loadDialect<MAVOTestDialect>();
  // Both lambdas turn a lookup by name into an optional TypeID. A missing name becomes an empty
  // optional, so one EXPECT_EQ form serves for names that must exist and names that must not.
  auto typeId = [&](StringRef name) -> std::optional<TypeID> {
    if (auto type = AbstractType::lookup(name, &context))
      return type->get().getTypeID();
    return std::nullopt;
  };
  auto attrId = [&](StringRef name) -> std::optional<TypeID> {
    if (auto attr = AbstractAttribute::lookup(name, &context))
      return attr->get().getTypeID();
    return std::nullopt;
  };
  EXPECT_EQ(typeId("mavotest.cpu"), TypeID::get<CPUType>());
  EXPECT_EQ(typeId("mavotest.ireg"), TypeID::get<IntegerRegisterType>());
  EXPECT_EQ(typeId("mavotest.freg"), TypeID::get<FloatRegisterType>());
  EXPECT_EQ(attrId("mavotest.cpu"), TypeID::get<CPUAttr>());
  EXPECT_EQ(attrId("mavotest.zero"), TypeID::get<RegZeroAttr>());
  EXPECT_EQ(attrId("mavotest.f0"), TypeID::get<RegF0Attr>());
  // Types and attributes are looked up separately: "mavotest.cpu" is found as both, but "zero" is
  // only an attribute and "ireg" only a type.
  EXPECT_EQ(typeId("mavotest.zero"), std::nullopt);
  EXPECT_EQ(attrId("mavotest.ireg"), std::nullopt);
}

//===----------------------------------------------------------------------===//
// Textual dispatch
//===----------------------------------------------------------------------===//

class DialectTest : public ::testing::Test {
protected:
  DialectTest() {
    context.loadDialect<MAVOTestDialect>();
    // The context owns the dialect, so this pointer is valid for as long as the fixture's context
    // is.
    dialect = context.getLoadedDialect<MAVOTestDialect>();
  }

  // Messages of every diagnostic emitted while `fn` runs, in order.
  template <typename Fn>
  Strings diagnosticsOf(Fn &&fn) {
    Strings messages;
    // Returning success marks the diagnostic as handled, so it is recorded here and goes no
    // further. The handler is removed when this function returns, which limits the capture to what
    // `fn` emits.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
      messages.push_back(diag.str());
      return success();
    });
    fn();
    return messages;
  }

  MLIRContext context;
  MAVOTestDialect *dialect = nullptr;
};

TEST_F(DialectTest, TypesParseToTheirSingletons) {
  // Types are uniqued in their context, so equality here is identity. A failed parse returns a
  // null type, which would not match.
  EXPECT_EQ(parseType("!mavotest.cpu", &context), CPUType::get(&context));
  EXPECT_EQ(parseType("!mavotest.ireg", &context),
            IntegerRegisterType::get(&context));
  EXPECT_EQ(parseType("!mavotest.freg", &context),
            FloatRegisterType::get(&context));
}

// Records what the parser offers at the completion point.
class CompletionRecorder : public AsmParserCodeCompleteContext {
public:
  explicit CompletionRecorder(SMLoc at) : AsmParserCodeCompleteContext(at) {}

  Strings tokens;

  // Appends instead of replacing, so tokens from several calls add up in the order the parser
  // offered them.
  void completeExpectedTokens(ArrayRef<StringRef> expected, bool) override {
    for (StringRef token : expected)
      tokens.push_back(token.str());
  }
  // The base class requires these hooks. They stay empty so that `tokens` holds expected keywords
  // only, without dialect, operation or alias names mixed in.
  void completeDialectName(StringRef) override {}
  void completeOperationName(StringRef) override {}
  void appendSSAValueCompletion(StringRef, std::string) override {}
  void appendBlockCompletion(StringRef) override {}
  void completeAttribute(const llvm::StringMap<Attribute> &) override {}
  void completeDialectAttributeOrAlias(
      const llvm::StringMap<Attribute> &) override {}
  void completeType(const llvm::StringMap<Type> &) override {}
  void completeDialectTypeOrAlias(const llvm::StringMap<Type> &) override {}
};

// Parses `source` with the completion point at its end; returns the offered
// tokens and the diagnostics.
std::pair<Strings, Strings>
completeAtEnd(MLIRContext &context, StringRef source) {
  llvm::SourceMgr sourceMgr;
  auto buffer = llvm::MemoryBuffer::getMemBufferCopy(source);
  // The completion point is a raw pointer into the buffer, so it is taken from the copy that will
  // be parsed, before ownership moves to the source manager. The move hands over the buffer
  // without relocating its bytes.
  SMLoc end = SMLoc::getFromPointer(buffer->getBufferEnd());
  sourceMgr.AddNewSourceBuffer(std::move(buffer), SMLoc());
  CompletionRecorder recorder(end);
  Strings messages;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) {
    messages.push_back(diag.str());
    return success();
  });
  // Receives whatever operations get parsed and destroys them on return. The parse result is
  // ignored because the source breaks off at the completion point and is expected to fail.
  Block block;
  ParserConfig config(&context);
  (void)parseAsmSourceFile(sourceMgr, &block, config, /*asmState=*/nullptr,
                           &recorder);
  return {recorder.tokens, messages};
}

TEST_F(DialectTest, CompletionOffersEveryAttributeMnemonicInOrder) {
  auto [tokens, messages] =
      completeAtEnd(context, "%0 = mavo.constant #mavotest.");
  EXPECT_EQ(tokens,
              (Strings{"cpu", "zero", "ra",  "sp",  "gp", "tp", "t0",
                                "t1",  "t2",   "s0",  "s1",  "a0", "a1", "a2",
                                "a3",  "a4",   "a5",  "a6",  "a7", "s2", "s3",
                                "s4",  "s5",   "s6",  "s7",  "s8", "s9", "s10",
                                "s11", "t3",   "t4",  "t5",  "t6", "f0"}));
  // Once the tokens are offered, parsing goes on with an empty mnemonic, which is why the name
  // between the backquotes is empty.
  EXPECT_EQ(messages, Strings{"unknown attribute `` in dialect `mavotest`"});
}

TEST_F(DialectTest, CompletionOffersEveryTypeMnemonicInOrder) {
  // The generic form spells out the result type, which gives a place to stop inside a type. The
  // attribute before it must be valid, or the parser would not get that far.
  auto [tokens, messages] =
      completeAtEnd(context, "%0 = \"mavo.constant\"() <{value = "
                             "#mavotest.zero}> : () -> !mavotest.");
  EXPECT_EQ(tokens, (Strings{"cpu", "ireg", "freg"}));
  EXPECT_EQ(messages, Strings{"unknown  type `` in dialect `mavotest`"});
}

TEST_F(DialectTest, CompletionOffersNoKeywordsForACPUId) {
  auto [tokens, messages] =
      completeAtEnd(context, "%0 = mavo.constant #mavotest.cpu<");
  EXPECT_EQ(tokens, Strings{});
}

//===----------------------------------------------------------------------===//
// CPU handles
//===----------------------------------------------------------------------===//

TEST_F(DialectTest, CPUAttrsAreUniquedByTheirId) {
  // The ends of the 64-bit range are included to catch narrowing: an id cut to 32 bits would turn
  // UINT64_MAX into 4294967295 and fail the getId check.
  const uint64_t ids[] = {0, 1, 7, 16, UINT64_MAX};
  for (uint64_t id : ids) {
    SCOPED_TRACE(id);
    CPUAttr cpu = CPUAttr::get(&context, id);
    EXPECT_EQ(cpu, CPUAttr::get(&context, id));
    EXPECT_EQ(cpu.getId(), id);
    EXPECT_EQ(cpu.getType(), CPUType::get(&context));
    // The type is asked for again through the TypedAttr interface, since code that knows only the
    // interface must get the same answer as code that knows the class.
    EXPECT_EQ(cast<TypedAttr>(cpu).getType(), CPUType::get(&context));
    // Braced: EXPECT_NE is itself an if-else.
    for (uint64_t other : ids) {
      if (other != id) {
        EXPECT_NE(cpu, CPUAttr::get(&context, other));
      }
    }
  }
}

TEST_F(DialectTest, CPUHandlesAreContextResources) {
  EXPECT_TRUE(isa<mavo::ContextResourceTypeInterface>(CPUType::get(&context)));
  EXPECT_TRUE(
      isa<mavo::ContextResourceAttrInterface>(CPUAttr::get(&context, 3)));
  // The register type and attribute are the counterexample: without them, an interface attached to
  // everything in the dialect would pass too.
  EXPECT_FALSE(isa<mavo::ContextResourceTypeInterface>(
      IntegerRegisterType::get(&context)));
  EXPECT_FALSE(
      isa<mavo::ContextResourceAttrInterface>(RegA0Attr::get(&context)));
}

//===----------------------------------------------------------------------===//
// Constant materialisation
//===----------------------------------------------------------------------===//

TEST_F(DialectTest, MaterializesTypedAttributesOfTheRequestedType) {
  OpBuilder builder(&context);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  // Gives the builder a place to insert. The module owns what is created there, so the constants
  // are freed along with it.
  builder.setInsertionPointToEnd(module->getBody());

  struct Case {
    const char *what;
    Attribute value;
    Type type;
  };
  // In each row the attribute's own type equals the requested one, and the rows mix this dialect's
  // attributes with a builtin and a host one. The immediate pairs a 12-bit value with the 12-bit
  // type.
  const Case cases[] = {
      {"CPU", CPUAttr::get(&context, 5), CPUType::get(&context)},
      {"index", builder.getIndexAttr(3), builder.getIndexType()},
      {"register", RegA0Attr::get(&context), IntegerRegisterType::get(&context)},
      {"float register", RegF0Attr::get(&context),
       FloatRegisterType::get(&context)},
      {"immediate", mavo::ImmediateAttr::get(&context, APInt(12, 5)),
       mavo::ImmediateType::get(&context, 12)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Operation *op = nullptr;
    // Runs inside the capture so that success is also shown to be silent. The operation comes out
    // through the reference to `op`.
    EXPECT_EQ(diagnosticsOf([&] {
                op = dialect->materializeConstant(builder, c.value, c.type,
                                                  loc);
              }),
              Strings{});
    // Accepts a null operation, so a refusal ends in the assertion below and not in a crash inside
    // the cast.
    auto constant = dyn_cast_if_present<mavo::ConstantOp>(op);
    ASSERT_TRUE(constant);
    EXPECT_EQ(constant.getValueAttr(), c.value);
    EXPECT_EQ(constant.getType(), c.type);
    EXPECT_EQ(constant->getBlock(), module->getBody());
    EXPECT_EQ(constant.getLoc(), loc);
  }
}

TEST_F(DialectTest, RefusesOtherTypesAndUntypedAttributes) {
  OpBuilder builder(&context);
  Location loc = builder.getUnknownLoc();
  OwningOpRef<ModuleOp> module = ModuleOp::create(loc);
  builder.setInsertionPointToEnd(module->getBody());

  struct Case {
    const char *what;
    Attribute value;
    Type type;
  };
  // The first rows have a typed attribute and a different requested type, down to a 12-bit
  // immediate asked for as 13 bits. The others have no type to compare: unit, array and a null
  // attribute, which must be refused without being dereferenced.
  const Case cases[] = {
      {"CPU as register", CPUAttr::get(&context, 5),
       IntegerRegisterType::get(&context)},
      {"zero as float register", RegZeroAttr::get(&context),
       FloatRegisterType::get(&context)},
      {"i32 as index", builder.getI32IntegerAttr(3), builder.getIndexType()},
      {"immediate of another width",
       mavo::ImmediateAttr::get(&context, APInt(12, 5)),
       mavo::ImmediateType::get(&context, 13)},
      {"untyped unit", builder.getUnitAttr(), builder.getNoneType()},
      {"untyped array", builder.getArrayAttr({}), CPUType::get(&context)},
      {"no attribute", Attribute(), CPUType::get(&context)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Operation *op = nullptr;
    // A refusal is a null result with no diagnostic. MLIR's callers of this hook take null to mean
    // that no constant could be built, so it is not an error to report.
    EXPECT_EQ(diagnosticsOf([&] {
                op = dialect->materializeConstant(builder, c.value, c.type,
                                                  loc);
              }),
              Strings{});
    EXPECT_EQ(op, nullptr);
  }
  // Checked once after all cases: an operation that was inserted and then abandoned would still be
  // in the block, even though null was returned.
  EXPECT_TRUE(module->getBody()->empty());
}
} // namespace
