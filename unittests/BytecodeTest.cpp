//===- BytecodeTest.cpp - bytecode encodings of both dialects -------------===//
//
// Drives the dialects' bytecode interfaces through a reader and a writer that
// keep the written items in a list, so that each test states exactly what a
// file holds: every attribute and type comes back as the same uniqued value,
// and every value a file could hold but the textual form refuses is refused
// with a diagnostic instead of becoming an attribute or a type.
//
//===----------------------------------------------------------------------===//

#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"

#include "mlir/Bytecode/BytecodeImplementation.h"
#include "mlir/IR/Diagnostics.h"
#include "mlir/IR/MLIRContext.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

using namespace mlir;
using namespace vorlu::mavotest;
namespace mavo = vorlu::mavo;

namespace {

// Prints an attribute or a type through its stream operator, for use in failure messages. The
// stream is a temporary that is gone when its statement ends, so the text is complete before it is
// returned.
template <typename T>
std::string show(T value) {
  std::string text;
  llvm::raw_string_ostream(text) << value;
  return text;
}

using Item = std::variant<uint64_t, std::string, APInt>;

/// Keeps what an interface writes, in order.
class ListWriter : public DialectBytecodeWriter {
public:
  // Public because the tests pass the finished list on to a ListReader. The variant's active
  // alternative is the only record of an item's kind, and the reader checks it.
  std::vector<Item> items;

  // Each item is made in place: moving a variant in makes GCC 12 warn of
  // its inactive members as maybe uninitialized.
  void writeVarInt(uint64_t value) override {
    items.emplace_back(std::in_place_type<uint64_t>, value);
  }
  void writeOwnedString(StringRef str) override {
    items.emplace_back(std::in_place_type<std::string>, str.str());
  }
  // The APInt carries its own width into the list, so the reader can compare it with the width it
  // is asked for.
  void writeAPIntWithKnownWidth(const APInt &value) override {
    items.emplace_back(std::in_place_type<APInt>, value);
  }

  // Our encodings use nothing else; anything else fails the test.
  void writeAttribute(Attribute) override { unexpected(); }
  void writeOptionalAttribute(Attribute) override { unexpected(); }
  void writeType(Type) override { unexpected(); }
  void writeResourceHandle(const AsmDialectResourceHandle &) override {
    unexpected();
  }
  void writeSignedVarInt(int64_t) override { unexpected(); }
  void writeAPFloatWithKnownSemantics(const APFloat &) override {
    unexpected();
  }
  void writeOwnedBlob(ArrayRef<char>) override { unexpected(); }
  void writeOwnedBool(bool) override { unexpected(); }
  // ListReader answers with the same number, so an encoding that asks for it is told the same when
  // writing and reading.
  int64_t getBytecodeVersion() const override { return 6; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

private:
  // ADD_FAILURE marks the test as failed but lets it run on, and the refused item is not added to
  // the list.
  static void unexpected() { ADD_FAILURE() << "unexpected kind of item"; }
};

/// Reads back a list of items; reading past its end or an item of another
/// kind fails, as a truncated or garbled file would.
class ListReader : public DialectBytecodeReader {
public:
  // Takes its own copy of the list, so a writer's items or a table row can be read without being
  // changed.
  ListReader(MLIRContext *context, std::vector<Item> items)
      : context(context), items(std::move(items)) {}

  // Lets a round trip notice a reader that consumes less than was written. In a file, such
  // leftovers would be taken for the start of whatever follows.
  bool atEnd() const { return next == items.size(); }

  // Reports through the context, which is how a ScopedDiagnosticHandler on that context sees the
  // message. There is no real file position to give, hence the unknown location.
  InFlightDiagnostic emitError(const Twine &msg = {}) const override {
    return mlir::emitError(UnknownLoc::get(context), msg);
  }
  MLIRContext *getContext() const override { return context; }
  uint64_t getBytecodeVersion() const override { return 6; }
  FailureOr<const DialectVersion *>
  getDialectVersion(StringRef) const override {
    return failure();
  }

  LogicalResult readVarInt(uint64_t &result) override {
    const uint64_t *value = take<uint64_t>();
    if (!value)
      return failure();
    result = *value;
    return success();
  }
  // The result points into the string held by this reader's list, so it is valid only while the
  // reader lives. Nothing changes the list after construction, so later reads do not disturb it.
  LogicalResult readString(StringRef &result) override {
    const std::string *value = take<std::string>();
    if (!value)
      return failure();
    result = *value;
    return success();
  }
  FailureOr<APInt> readAPIntWithKnownWidth(unsigned bitWidth) override {
    const APInt *value = take<APInt>();
    // A stored value of another width counts as garbled: an APInt of 12 bits fails when 64 are
    // asked for.
    if (!value || value->getBitWidth() != bitWidth)
      return failure();
    return *value;
  }

  // The kinds ListWriter never records are refused outright, without consuming an item or emitting
  // a diagnostic.
  LogicalResult readAttribute(Attribute &) override { return failure(); }
  LogicalResult readOptionalAttribute(Attribute &) override {
    return failure();
  }
  LogicalResult readType(Type &) override { return failure(); }
  LogicalResult readSignedVarInt(int64_t &) override { return failure(); }
  FailureOr<APFloat>
  readAPFloatWithKnownSemantics(const llvm::fltSemantics &) override {
    return failure();
  }
  LogicalResult readBlob(ArrayRef<char> &) override { return failure(); }
  LogicalResult readBool(bool &) override { return failure(); }
  FailureOr<AsmDialectResourceHandle> readResourceHandle() override {
    return failure();
  }

private:
  // Hands out the next item if it holds a T, and null at the end of the list or on another kind.
  // The position moves on even when the kind is wrong, so a mismatched item is not offered again.
  // The read methods turn null into a plain failure with no message, so any diagnostic a test sees
  // comes from elsewhere.
  template <typename T>
  const T *take() {
    if (next == items.size())
      return nullptr;
    return std::get_if<T>(&items[next++]);
  }

  MLIRContext *context;
  std::vector<Item> items;
  size_t next = 0;
};

class BytecodeTest : public ::testing::Test {
protected:
  BytecodeTest() {
    // Only one dialect is loaded by name. getLoadedDialect looks a dialect up without loading it,
    // so `host` is set only if loading MAVOTestDialect also brings in MAVODialect.
    context.loadDialect<MAVOTestDialect>();
    host = context.getLoadedDialect<mavo::MAVODialect>();
    target = context.getLoadedDialect<MAVOTestDialect>();
  }

  static const BytecodeDialectInterface &interfaceOf(Dialect *dialect) {
    auto *interface = dialect->getRegisteredInterface<BytecodeDialectInterface>();
    EXPECT_NE(interface, nullptr) << dialect->getNamespace().str();
    return *interface;
  }

  /// Writes `attr` with its dialect's encoding and reads it back.
  Attribute roundTrip(Attribute attr) {
    // The attribute itself says which dialect encodes it, so one helper serves both dialects.
    const BytecodeDialectInterface &interface = interfaceOf(&attr.getDialect());
    ListWriter writer;
    // A null result never equals the attribute that was passed in, so the caller's comparison
    // reports a failed write.
    if (failed(interface.writeAttribute(attr, writer)))
      return {};
    ListReader reader(&context, writer.items);
    Attribute read = interface.readAttribute(reader);
    EXPECT_TRUE(reader.atEnd()) << "items left over after reading";
    return read;
  }

  Type roundTrip(Type type) {
    const BytecodeDialectInterface &interface = interfaceOf(&type.getDialect());
    ListWriter writer;
    if (failed(interface.writeType(type, writer)))
      return {};
    ListReader reader(&context, writer.items);
    Type read = interface.readType(reader);
    EXPECT_TRUE(reader.atEnd()) << "items left over after reading";
    return read;
  }

  MLIRContext context;
  // Both dialects are owned by `context`; these are plain pointers into it.
  Dialect *host = nullptr;
  Dialect *target = nullptr;
};

// Attributes are uniqued within a context, so equality here means the very same object, and the
// reader has to use the context that made the original.
TEST_F(BytecodeTest, EveryAttributeComesBackAsTheSameAttribute) {
  std::vector<Attribute> attributes;
  for (uint32_t index = 0; index < 32; ++index)
    attributes.push_back(
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index));
  attributes.push_back(RegF0Attr::get(&context));
  attributes.push_back(CPUAttr::get(&context, 0));
  // All 64 bits set, the largest value the parameter can take, which shows that nothing is
  // narrowed on the way.
  attributes.push_back(CPUAttr::get(&context, ~uint64_t(0)));
  // 1 and 4096 are the ends of the accepted range, and 64 and 65 lie on either side of the point
  // where an APInt needs a second word. Each width is tried with no bits, all bits and only the
  // top bit set: 0, 31 and 16 for width 5.
  for (unsigned width : {1u, 5u, 12u, 32u, 64u, 65u, 4096u}) {
    attributes.push_back(mavo::ImmediateAttr::get(&context, APInt(width, 0)));
    attributes.push_back(
        mavo::ImmediateAttr::get(&context, APInt::getAllOnes(width)));
    attributes.push_back(
        mavo::ImmediateAttr::get(&context, APInt::getSignedMinValue(width)));
  }
  attributes.push_back(mavo::LabelAttr::get(&context, "x"));
  // Covers an underscore, a dot and a digit that is not in first place.
  attributes.push_back(mavo::LabelAttr::get(&context, "loop_body.2"));
  for (Attribute attr : attributes)
    EXPECT_EQ(roundTrip(attr), attr) << "for " << show(attr);
}

TEST_F(BytecodeTest, EveryTypeComesBackAsTheSameType) {
  std::vector<Type> types = {
      IntegerRegisterType::get(&context), FloatRegisterType::get(&context),
      CPUType::get(&context), mavo::LabelType::get(&context)};
  for (unsigned width : {1u, 12u, 64u, 65u, 4096u}) {
    types.push_back(mavo::ImmediateType::get(&context, width));
    types.push_back(mavo::MemoryType::get(&context, width));
  }
  for (Type type : types)
    EXPECT_EQ(roundTrip(type), type) << "for " << show(type);
}

/// What a file holds for one attribute or type of a dialect, and the message
/// that refuses it.
struct Refusal {
  const char *dialect;
  bool isType;
  // The first item is the kind number, and the parameters of that kind follow.
  std::vector<Item> items;
  // The whole text of the only diagnostic expected, not a fragment of it.
  const char *message;
};

TEST_F(BytecodeTest, ValuesTheTextRefusesAreRefused) {
  // 4294967308, which cut to 32 bits becomes 12, a valid width. The width therefore has to be
  // checked before it is narrowed. The immediate row also supplies a matching 12-bit value, so a
  // reader that narrowed first would succeed and fail the test.
  const uint64_t wrapsToTwelve = (uint64_t(1) << 32) + 12;
  // The row of width 4097 holds no value after the width. Asking for the value would fail without
  // a message, so the width has to be refused before the value is read.
  const std::vector<Refusal> refusals = {
      {"mavotest", false, {uint64_t(0), uint64_t(32)},
       "register class mavotest.ireg has no register of index 32"},
      // An index that would wrap to a valid one in 32 bits.
      {"mavotest", false, {uint64_t(0), uint64_t(1) << 32},
       "register class mavotest.ireg has no register of index 4294967296"},
      {"mavotest", false, {uint64_t(1), uint64_t(1)},
       "register class mavotest.freg has no register of index 1"},
      {"mavotest", false, {uint64_t(3)}, "unknown mavotest attribute kind 3"},
      {"mavotest", true, {uint64_t(3)}, "unknown mavotest type kind 3"},
      {"mavo", false, {uint64_t(0), uint64_t(0), APInt()},
       "immediate width must be between 1 and 4096 bits, but got 0"},
      {"mavo", false, {uint64_t(0), uint64_t(4097)},
       "immediate width must be between 1 and 4096 bits, but got 4097"},
      {"mavo", false, {uint64_t(0), wrapsToTwelve, APInt(12, 0)},
       "bit width 4294967308 is out of range"},
      {"mavo", false, {uint64_t(1), std::string("two words")},
       "label name \"two words\" is not a symbol name: expected letters, "
       "digits, '_', '.' and '$', not starting with a digit"},
      {"mavo", false, {uint64_t(2)}, "unknown mavo attribute kind 2"},
      {"mavo", true, {uint64_t(0), uint64_t(0)},
       "immediate width must be between 1 and 4096 bits, but got 0"},
      {"mavo", true, {uint64_t(0), wrapsToTwelve},
       "bit width 4294967308 is out of range"},
      {"mavo", true, {uint64_t(2), uint64_t(5000)},
       "address width must be between 1 and 4096 bits, but got 5000"},
      {"mavo", true, {uint64_t(3)}, "unknown mavo type kind 3"},
  };
  for (const Refusal &refusal : refusals) {
    std::vector<std::string> messages;
    // Registered anew for each row and removed at the end of the iteration, so `messages` holds
    // only what this row caused.
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
      messages.push_back(diagnostic.str());
    });
    const BytecodeDialectInterface &interface =
        interfaceOf(context.getLoadedDialect(refusal.dialect));
    ListReader reader(&context, refusal.items);
    // A null attribute or type converts to false, which is how the interface signals a refusal.
    bool read = refusal.isType ? bool(interface.readType(reader))
                               : bool(interface.readAttribute(reader));
    EXPECT_FALSE(read) << refusal.message;
    // Comparing whole lists also catches a refusal that is silent or that reports twice.
    EXPECT_EQ(messages, std::vector<std::string>{refusal.message});
  }
}

TEST_F(BytecodeTest, EncodingsCutShortAfterTheirKindFail) {
  // The kinds that have parameters: registers, CPU handles, immediates and
  // labels; immediate and memory types.
  struct Cut {
    Dialect *dialect;
    bool isType;
    uint64_t kind;
  };
  for (const Cut &cut : std::vector<Cut>{{target, false, 0},
                                         {target, false, 1},
                                         {target, false, 2},
                                         {host, false, 0},
                                         {host, false, 1},
                                         {host, true, 0},
                                         {host, true, 2}}) {
    const BytecodeDialectInterface &interface = interfaceOf(cut.dialect);
    // The list holds the kind alone, so the first parameter read runs off its end. A kind without
    // parameters would already be complete here, which is why none is listed.
    ListReader reader(&context, {cut.kind});
    bool read = cut.isType ? bool(interface.readType(reader))
                           : bool(interface.readAttribute(reader));
    EXPECT_FALSE(read) << cut.dialect->getNamespace().str()
                       << (cut.isType ? " type" : " attribute") << " kind "
                       << cut.kind;
  }
}

TEST_F(BytecodeTest, VersionsNewerThanTheReaderAreRefused) {
  for (Dialect *dialect : {host, target}) {
    const BytecodeDialectInterface &interface = interfaceOf(dialect);
    ListWriter writer;
    interface.writeVersion(writer);
    // Stops the test on a mismatch, because the first item is accessed below.
    ASSERT_EQ(writer.items.size(), 1u);
    ListReader current(&context, writer.items);
    EXPECT_NE(interface.readVersion(current), nullptr);

    // The version each dialect writes is the newest its reader knows.
    uint64_t newest = std::get<uint64_t>(writer.items[0]);
    // The values just outside the accepted range at both ends. If a dialect writes 1, then 0 and 2
    // are tried and both messages end in "(1 to 1)".
    for (uint64_t version : {uint64_t(0), newest + 1}) {
      std::vector<std::string> messages;
      ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diagnostic) {
        messages.push_back(diagnostic.str());
      });
      ListReader reader(&context, {version});
      EXPECT_EQ(interface.readVersion(reader), nullptr);
      // The concatenation is a Twine that refers to temporaries such as the std::to_string
      // results, so it is turned into a string within the same expression.
      EXPECT_EQ(messages,
                std::vector<std::string>{
                    (dialect->getNamespace() + " bytecode version " +
                     std::to_string(version) +
                     " is not one this reader knows (1 to " +
                     std::to_string(newest) + ")")
                        .str()});
    }
  }
}

} // namespace
