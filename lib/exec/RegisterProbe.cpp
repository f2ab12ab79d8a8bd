//===- RegisterProbe.cpp - labels that report a register's value ----------===//

#include "mavotest/Exec/RegisterProbe.h"

#include "mavotest/Exec/Machine.h"
#include "mavotest/MAVOTestTypes.h"

#include "llvm/ADT/StringExtras.h"

using namespace mlir;
using namespace vorlu::mavotest;
using namespace vorlu::mavotest::exec;

// The hook is asked for each register's label with an empty identifier, the
// part every label of that register starts with; the label that matches is
// then made again from the rest, so that only names the hook itself writes
// are taken.
std::optional<RegisterProbe>
vorlu::mavotest::exec::matchRegisterProbe(MLIRContext *context,
                                          StringRef labelName) {
  auto type = IntegerRegisterType::get(context);
  for (unsigned index = 0; index < kNumRegisters; ++index) {
    Attribute reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(context, index);
    std::string prefix = type.getIntrinsicLabel(reg, "");
    if (prefix.empty() || !labelName.starts_with(prefix))
      continue;
    StringRef identifier = labelName.drop_front(prefix.size());
    if (type.getIntrinsicLabel(reg, identifier) == labelName)
      return RegisterProbe{index, identifier.str()};
  }
  return std::nullopt;
}

std::string vorlu::mavotest::exec::formatRegisterValue(uint32_t value) {
  return "0x" + llvm::utohexstr(value, /*LowerCase=*/true);
}
