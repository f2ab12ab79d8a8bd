//===- mavotest-instruction-table.cpp - the registered instructions -------===//
//
// Prints every registered instruction operation of the dialect, one JSON
// object per line, as its instruction facts give it: mnemonic, format,
// fixed fields, operand kinds, register roles, assembly syntax and semantic
// family; then every integer register, by number. Test and bench generators
// read their instruction and register lists from here (through
// test/support/mavotest_isa.py), so that an instruction added to the `.td`
// is in every list without an edit.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/MachineInstruction.h"

#include "mlir/IR/Location.h"
#include "mlir/IR/MLIRContext.h"
#include "mlir/IR/Operation.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

#include <optional>
#include <vector>
#include <string>

using namespace mlir;
using namespace vorlu::mavotest;

static StringRef formatName(InstructionFormat format) {
  switch (format) {
  case InstructionFormat::R:
    return "R";
  case InstructionFormat::I:
    return "I";
  case InstructionFormat::IShift:
    return "IShift";
  case InstructionFormat::S:
    return "S";
  case InstructionFormat::B:
    return "B";
  case InstructionFormat::U:
    return "U";
  case InstructionFormat::J:
    return "J";
  case InstructionFormat::System:
    return "System";
  case InstructionFormat::Pseudo:
    return "Pseudo";
  }
  return "?";
}

static StringRef labelFixupName(LabelFixup fixup) {
  switch (fixup) {
  case LabelFixup::None:
    return "None";
  case LabelFixup::BranchOffset:
    return "BranchOffset";
  case LabelFixup::JumpOffset:
    return "JumpOffset";
  case LabelFixup::PcRelativeHigh:
    return "PcRelativeHigh";
  case LabelFixup::AbsoluteHigh:
    return "AbsoluteHigh";
  case LabelFixup::LoadAddress:
    return "LoadAddress";
  }
  return "?";
}

static llvm::json::Value optionalField(std::optional<uint32_t> value) {
  if (!value)
    return nullptr;
  return int64_t(*value);
}

int main() {
  MLIRContext context;
  context.loadDialect<vorlu::mavo::MAVODialect, MAVOTestDialect>();
  Location loc = UnknownLoc::get(&context);
  // By name, so that the table reads the same from run to run.
  std::vector<RegisteredOperationName> names(
      context.getRegisteredOperationsByDialect("mavotest").begin(),
      context.getRegisteredOperationsByDialect("mavotest").end());
  llvm::sort(names, [](RegisteredOperationName a, RegisteredOperationName b) {
    return a.getStringRef() < b.getStringRef();
  });
  for (RegisteredOperationName name : names) {
    const auto *facts = name.getInterface<MachineInstructionOpInterface>();
    const auto *emitters = name.getInterface<vorlu::mavo::InstructionOpInterface>();
    if (!facts || !emitters)
      continue;

    llvm::json::Array operands;
    std::vector<Attribute> sample;
    for (OperandKind kind : facts->getOperandKinds()) {
      llvm::json::Object operand;
      operand["class"] = kind.isRegister()                            ? "register"
                         : kind.operandClass == OperandClass::Target ? "target"
                                                                     : "immediate";
      if (!kind.isRegister()) {
        operand["width"] = int64_t(kind.immediateWidth);
        operand["form"] =
            kind.form == ImmediateForm::Signed ? "signed" : "unsigned";
      }
      operands.push_back(std::move(operand));
      sample.push_back(kind.isRegister()
                           ? Attribute(RegA0Attr::get(&context))
                           : Attribute(vorlu::mavo::ImmediateAttr::get(
                                 &context, APInt(kind.immediateWidth, 0))));
    }

    // The register roles look at positions only; an operation without
    // operands answers them.
    Operation *probe = Operation::create(OperationState(loc, name));
    auto roles = cast<vorlu::mavo::RegisterAllocationOpInterface>(probe);
    llvm::json::Array sources, destinations;
    for (uint32_t index = 0; index < facts->getOperandKinds().size(); ++index) {
      if (roles.isSourceRegister(index))
        sources.push_back(int64_t(index));
      if (roles.isDestinationRegister(index))
        destinations.push_back(int64_t(index));
    }
    probe->destroy();

    // The assembly syntax, as the emitter writes sample operands.
    std::string text;
    llvm::raw_string_ostream os(text);
    emitters->printInstructionAssembly(os, sample);

    llvm::json::Object row{
        {"kind", "instruction"},
        {"name", name.getStringRef()},
        {"mnemonic", name.getStringRef().drop_front(name.getDialectNamespace().size() + 1)},
        {"extension", facts->getExtension()},
        {"machineWord", facts->hasMachineWord()},
        {"size", int64_t(facts->getSizeInBytes())},
        {"labelFixup", labelFixupName(facts->getLabelFixup())},
        {"format", formatName(facts->getFormat())},
        {"opcode", optionalField(facts->getOpcode())},
        {"funct3", optionalField(facts->getFunct3())},
        {"funct7", optionalField(facts->getFunct7())},
        {"funct12", optionalField(facts->getFunct12())},
        {"operands", std::move(operands)},
        {"sources", std::move(sources)},
        {"destinations", std::move(destinations)},
        {"offsetAndBase", StringRef(text).contains('(')},
        {"execFamily", stringifyExecFamily(facts->getExecFamily())},
        {"execVariant", int64_t(facts->getExecVariant())},
    };
    llvm::outs() << llvm::json::Value(std::move(row)) << "\n";
  }

  // The integer registers, as the register class enumerates them.
  for (unsigned index = 0, e = IntegerRegisterType::getRegisterClassSize();
       index < e; ++index) {
    vorlu::mavo::RegisterAttrInterface reg =
        IntegerRegisterType::getRegisterAttrForClassIndex(&context, index);
    llvm::json::Object row{{"kind", "register"},
                           {"class", "ireg"},
                           {"index", int64_t(index)},
                           {"name", reg.getRegisterAssembly()}};
    llvm::outs() << llvm::json::Value(std::move(row)) << "\n";
  }
  return 0;
}
