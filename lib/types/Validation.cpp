//===- Validation.cpp - register content validation hooks -----------------===//

#include "mavotest/MAVOTestTypes.h"

#include "mavo/MAVOTypes.h"
#include "llvm/ADT/APInt.h"

using namespace mlir;
using namespace vorlu::mavotest;
namespace mavo = vorlu::mavo;

bool IntegerRegisterType::isValidContentType(Type type) const {
  return isa<mavo::ImmediateType>(type);
}

// Reads an unsigned number (radix from its prefix) into exactly the
// immediate's width; a value of 2^W or more is refused rather than wrapped.
TypedAttr IntegerRegisterType::parseContentValue(StringRef text,
                                                 Type type) const {
  auto immediateType = dyn_cast<mavo::ImmediateType>(type);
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

std::string IntegerRegisterType::getIntrinsicLabel(Attribute reg,
                                                   StringRef identifier) const {
  auto registerAttr = cast<mavo::RegisterAttrInterface>(reg);
  return ("spike.pre.printreg.x" + Twine(registerAttr.getClassIndex()) + "." +
          identifier)
      .str();
}
