//===- Bytecode.cpp - bytecode encodings of registers and CPU handles -----===//
//
// Registers are written into MLIR bytecode as their register class and class
// index, CPU handles as their number, and the three types as a kind code
// alone, instead of as text that the reader would parse again. A register is
// read back through its class's lookup by index, so an index the class does
// not have is refused, never turned into an attribute.
//
// The encoding has a version, written once per file. Files without one were
// written before the encoding existed; they hold our attributes and types as
// text, which MLIR's reader parses without asking this interface.
//
//===----------------------------------------------------------------------===//

#include "BytecodeVersion.h"
#include "mavo/MAVOBytecode.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"

#include "mlir/Bytecode/BytecodeImplementation.h"

using namespace mlir;
using namespace vorlu::mavotest;
using vorlu::mavo::RegisterAttrInterface;

namespace {

// Kind codes: fixed once written; new kinds take new codes.
enum AttributeKind : uint64_t {
  kIntegerRegister = 0,
  kFloatRegister = 1,
  kCPUAttr = 2,
};
enum TypeKind : uint64_t {
  kIntegerRegisterType = 0,
  kFloatRegisterType = 1,
  kCPUType = 2,
};

/// The register of class `RegisterType` with the index the reader reads next.
template <typename RegisterType>
Attribute readRegister(DialectBytecodeReader &reader) {
  uint64_t index = 0;
  if (failed(reader.readVarInt(index)))
    return {};
  if (index < RegisterType::getRegisterClassSize())
    if (RegisterAttrInterface reg = RegisterType::getRegisterAttrForClassIndex(
            reader.getContext(), static_cast<uint32_t>(index)))
      return reg;
  reader.emitError() << "register class " << RegisterType::name
                     << " has no register of index " << index;
  return {};
}

struct MAVOTestBytecodeInterface : BytecodeDialectInterface {
  explicit MAVOTestBytecodeInterface(Dialect *dialect) : BytecodeDialectInterface(dialect) {}

  Attribute readAttribute(DialectBytecodeReader &reader) const override {
    uint64_t kind = 0;
    if (failed(reader.readVarInt(kind)))
      return {};
    switch (kind) {
    case kIntegerRegister:
      return readRegister<IntegerRegisterType>(reader);
    case kFloatRegister:
      return readRegister<FloatRegisterType>(reader);
    case kCPUAttr: {
      uint64_t id = 0;
      if (failed(reader.readVarInt(id)))
        return {};
      return CPUAttr::get(reader.getContext(), id);
    }
    }
    reader.emitError() << "unknown mavotest attribute kind " << kind;
    return {};
  }

  Type readType(DialectBytecodeReader &reader) const override {
    MLIRContext *context = reader.getContext();
    uint64_t kind = 0;
    if (failed(reader.readVarInt(kind)))
      return {};
    switch (kind) {
    case kIntegerRegisterType:
      return IntegerRegisterType::get(context);
    case kFloatRegisterType:
      return FloatRegisterType::get(context);
    case kCPUType:
      return CPUType::get(context);
    }
    reader.emitError() << "unknown mavotest type kind " << kind;
    return {};
  }

  LogicalResult writeAttribute(Attribute attr,
                               DialectBytecodeWriter &writer) const override {
    if (auto reg = dyn_cast<RegisterAttrInterface>(attr)) {
      Type registerClass = reg.getType();
      if (isa<IntegerRegisterType>(registerClass))
        writer.writeVarInt(kIntegerRegister);
      else if (isa<FloatRegisterType>(registerClass))
        writer.writeVarInt(kFloatRegister);
      else
        return failure();
      writer.writeVarInt(reg.getClassIndex());
      return success();
    }
    if (auto cpu = dyn_cast<CPUAttr>(attr)) {
      writer.writeVarInt(kCPUAttr);
      writer.writeVarInt(cpu.getId());
      return success();
    }
    return failure();
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    if (isa<IntegerRegisterType>(type))
      writer.writeVarInt(kIntegerRegisterType);
    else if (isa<FloatRegisterType>(type))
      writer.writeVarInt(kFloatRegisterType);
    else if (isa<CPUType>(type))
      writer.writeVarInt(kCPUType);
    else
      return failure();
    return success();
  }

  // A reader refuses versions newer than the one it writes (kBytecodeVersion,
  // BytecodeVersion.h).
  void writeVersion(DialectBytecodeWriter &writer) const override {
    vorlu::mavo::writeBytecodeEncodingVersion(writer, kBytecodeVersion);
  }

  std::unique_ptr<DialectVersion>
  readVersion(DialectBytecodeReader &reader) const override {
    return vorlu::mavo::readBytecodeEncodingVersion(
        reader, MAVOTestDialect::getDialectNamespace(), kBytecodeVersion);
  }
};

} // namespace

uint64_t
vorlu::mavotest::getBytecodeVersion(const DialectBytecodeReader &reader) {
  return vorlu::mavo::getBytecodeEncodingVersion(
      reader, MAVOTestDialect::getDialectNamespace());
}

void MAVOTestDialect::registerBytecodeInterface() {
  addInterfaces<MAVOTestBytecodeInterface>();
}
