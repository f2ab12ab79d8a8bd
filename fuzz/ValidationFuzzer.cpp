//===- ValidationFuzzer.cpp - register content parsing against a reference ===//
//
// IntegerRegisterType::parseContentValue on any text, for immediate widths 1
// to 128 (and now and then a content type that is not an immediate). The
// reference: the text is accepted exactly when StringRef::getAsInteger at
// radix 0 accepts it and its value is below 2^W; the result is then a W-bit
// immediate of that value. A content type other than an immediate is never
// accepted. The Spike label hook is checked on the same text alongside, and
// its result must be a label name exactly when the text is made of label
// characters.
//
//===----------------------------------------------------------------------===//

#include "FuzzContext.h"

#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/IR/BuiltinTypes.h"
#include "llvm/ADT/APInt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace mlir;
using mavotest_fuzz::fail;
namespace mavo = vorlu::mavo;
using vorlu::mavotest::IntegerRegisterType;

namespace {

// Parsed values are uniqued in the context; a fresh one now and then keeps
// them from piling up over millions of inputs.
constexpr unsigned kInputsPerContext = 50000;

MLIRContext *getContext() {
  static std::unique_ptr<mavotest_fuzz::FuzzContext> fuzz;
  static unsigned inputs = 0;
  if (!fuzz || ++inputs % kInputsPerContext == 0) {
    fuzz.reset();
    fuzz = std::make_unique<mavotest_fuzz::FuzzContext>();
  }
  return &fuzz->context;
}

// Below 2^width, compared at a width that holds both numbers.
bool isBelowPowerOfTwo(const APInt &value, unsigned width) {
  unsigned common = std::max(value.getBitWidth(), width) + 1;
  return value.zext(common).ult(APInt::getOneBitSet(common, width));
}

std::string describe(StringRef text, unsigned width, Attribute result) {
  std::string out;
  llvm::raw_string_ostream os(out);
  os << "text: \"";
  os.write_escaped(text);
  os << "\"\nwidth: " << width << "\nresult: ";
  if (result)
    os << result;
  else
    os << "<null>";
  return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
  MLIRContext *context = getContext();
  FuzzedDataProvider data(bytes, size);
  unsigned width = data.ConsumeIntegralInRange<unsigned>(1, 128);
  unsigned typeChoice = data.ConsumeIntegralInRange<unsigned>(0, 15);
  unsigned registerIndex = data.ConsumeIntegralInRange<unsigned>(0, 32);
  std::string text = data.ConsumeRemainingBytesAsString();

  auto registerType = IntegerRegisterType::get(context);
  Type contentType;
  switch (typeChoice) {
  case 0:
    contentType = IntegerType::get(context, width);
    break;
  case 1:
    contentType = mavo::MemoryType::get(context, width);
    break;
  default:
    contentType = mavo::ImmediateType::get(context, width);
    break;
  }

  // The Spike label of any register names its class index; the text serves
  // as the identifier.
  mavo::RegisterAttrInterface reg =
      registerIndex == 32
          ? cast<mavo::RegisterAttrInterface>(
                vorlu::mavotest::RegF0Attr::get(context))
          : IntegerRegisterType::getRegisterAttrForClassIndex(context,
                                                              registerIndex);
  std::string label = registerType.getIntrinsicLabel(reg, text);
  std::string expectedLabel = "spike.pre.printreg.x" +
                              std::to_string(registerIndex % 32) + "." + text;
  if (label != expectedLabel)
    fail("intrinsic label differs from the reference",
         describe(text, width, reg) + "\nlabel: " + label);
  // It is a name a label can have exactly when the identifier is made of
  // label characters; the prefix starts with a letter.
  bool identifierOfLabelCharacters = llvm::all_of(text, [](char c) {
    return llvm::isAlnum(c) || c == '_' || c == '.' || c == '$';
  });
  if (mavo::LabelAttr::isValidName(label) != identifierOfLabelCharacters)
    fail("intrinsic label is a label name for an identifier of other "
         "characters, or is none for one of label characters",
         describe(text, width, reg) + "\nlabel: " + label);

  TypedAttr result = registerType.parseContentValue(text, contentType);
  bool isImmediate = isa<mavo::ImmediateType>(contentType);
  if (registerType.isValidContentType(contentType) != isImmediate)
    fail("isValidContentType disagrees with the content type's class",
         describe(text, width, result));

  APInt expected;
  bool accepted = isImmediate &&
                  !StringRef(text).getAsInteger(/*Radix=*/0, expected) &&
                  isBelowPowerOfTwo(expected, width);
  if (!accepted) {
    if (result)
      fail("text accepted that the reference refuses",
           describe(text, width, result));
    return 0;
  }
  auto immediate = dyn_cast_if_present<mavo::ImmediateAttr>(result);
  if (!immediate)
    fail("text refused that the reference accepts",
         describe(text, width, result));
  if (immediate.getType() != contentType ||
      immediate.getValue().getBitWidth() != width)
    fail("result is not an immediate of the content type's width",
         describe(text, width, result));
  if (immediate.getValue() != expected.zextOrTrunc(width))
    fail("result value differs from the reference",
         describe(text, width, result));
  return 0;
}
