//===- Validation.cpp - register content validation hooks -----------------===//

#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVOTypes.h"
#include "llvm/ADT/APInt.h"

using namespace mlir;
using namespace vorlu::mavotest;
namespace mavo = vorlu::mavo;

bool IntegerRegisterType::isValidContentType(Type type) const {
  return isa_and_present<mavo::ImmediateType>(type);
}

// Reads an unsigned number (radix from its prefix) into exactly the
// immediate's width; a value of 2^W or more is refused rather than wrapped.
TypedAttr IntegerRegisterType::parseContentValue(StringRef text,
                                                 Type type) const {
  auto immediateType = dyn_cast_if_present<mavo::ImmediateType>(type);
  if (!immediateType)
    return {};
  unsigned width = immediateType.getWidth();
  APInt value;
  if (text.getAsInteger(/*Radix=*/0, value))
    return {};
  if (value.getBitWidth() < width)
    value = value.zext(width);
  else if (value.getActiveBits() > width)
    return {};
  else
    value = value.trunc(width);
  return mavo::ImmediateAttr::get(getContext(), value);
}

// Any register contributes its class index, whatever its class. An attribute
// that is not a register has no label: the result is empty rather than a
// crash on a caller's mistake.
std::string IntegerRegisterType::getIntrinsicLabel(Attribute reg,
                                                   StringRef identifier) const {
  auto registerAttr = dyn_cast_if_present<mavo::RegisterAttrInterface>(reg);
  if (!registerAttr)
    return {};
  return ("spike.pre.printreg.x" + Twine(registerAttr.getClassIndex()) + "." +
          identifier)
      .str();
}
