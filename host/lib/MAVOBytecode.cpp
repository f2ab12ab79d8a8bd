//===- MAVOBytecode.cpp - bytecode encodings of host attributes and types -===//
//
// Immediates, labels and the host types are written into MLIR bytecode in
// their own compact form (a kind code, then their parameters) instead of as
// text that the reader would parse again. Values read back are built through
// the verifying getters, so a file cannot make an attribute or a type that
// the textual form would refuse.
//
// The encoding has a version, written once per file. Files without one were
// written before the encoding existed; they hold our attributes and types as
// text, which MLIR's reader parses without asking this interface.
//
//===----------------------------------------------------------------------===//

#include "mavo/MAVOBytecode.h"
#include "mavo/MAVODialect.h"
#include "mavo/MAVOTypes.h"

#include "mlir/Bytecode/BytecodeImplementation.h"

using namespace mlir;
using namespace vorlu::mavo;

namespace {

/// Version 1 is the first encoding; a reader refuses versions newer than the
/// one it writes.
constexpr uint64_t kBytecodeVersion = 1;

// Kind codes: fixed once written; new kinds take new codes.
enum AttributeKind : uint64_t { kImmediateAttr = 0, kLabelAttr = 1 };
enum TypeKind : uint64_t { kImmediateType = 0, kLabelType = 1, kMemoryType = 2 };

/// Reads a bit width, which must fit in `unsigned` before any getter sees it.
LogicalResult readWidth(DialectBytecodeReader &reader, unsigned &width) {
  uint64_t encoded = 0;
  if (failed(reader.readVarInt(encoded)))
    return failure();
  if (encoded > std::numeric_limits<unsigned>::max())
    return reader.emitError() << "bit width " << encoded << " is out of range";
  width = static_cast<unsigned>(encoded);
  return success();
}

struct MAVOBytecodeInterface : BytecodeDialectInterface {
  explicit MAVOBytecodeInterface(Dialect *dialect) : BytecodeDialectInterface(dialect) {}

  Attribute readAttribute(DialectBytecodeReader &reader) const override {
    MLIRContext *context = reader.getContext();
    auto emitError = [&] { return reader.emitError(); };
    uint64_t kind = 0;
    if (failed(reader.readVarInt(kind)))
      return {};
    switch (kind) {
    case kImmediateAttr: {
      // The width is checked, as the immediate's type, before the value of
      // that many bits is read.
      unsigned width = 0;
      if (failed(readWidth(reader, width)) ||
          !ImmediateType::getChecked(emitError, context, width))
        return {};
      FailureOr<APInt> value = reader.readAPIntWithKnownWidth(width);
      if (failed(value))
        return {};
      return ImmediateAttr::get(context, *value);
    }
    case kLabelAttr: {
      StringRef name;
      if (failed(reader.readString(name)))
        return {};
      return LabelAttr::getChecked(emitError, context, name);
    }
    }
    reader.emitError() << "unknown mavo attribute kind " << kind;
    return {};
  }

  Type readType(DialectBytecodeReader &reader) const override {
    MLIRContext *context = reader.getContext();
    auto emitError = [&] { return reader.emitError(); };
    uint64_t kind = 0;
    if (failed(reader.readVarInt(kind)))
      return {};
    unsigned width = 0;
    switch (kind) {
    case kImmediateType:
      if (failed(readWidth(reader, width)))
        return {};
      return ImmediateType::getChecked(emitError, context, width);
    case kLabelType:
      return LabelType::get(context);
    case kMemoryType:
      if (failed(readWidth(reader, width)))
        return {};
      return MemoryType::getChecked(emitError, context, width);
    }
    reader.emitError() << "unknown mavo type kind " << kind;
    return {};
  }

  LogicalResult writeAttribute(Attribute attr,
                               DialectBytecodeWriter &writer) const override {
    if (auto immediate = dyn_cast<ImmediateAttr>(attr)) {
      writer.writeVarInt(kImmediateAttr);
      writer.writeVarInt(immediate.getValue().getBitWidth());
      writer.writeAPIntWithKnownWidth(immediate.getValue());
      return success();
    }
    if (auto label = dyn_cast<LabelAttr>(attr)) {
      writer.writeVarInt(kLabelAttr);
      writer.writeOwnedString(label.getName());
      return success();
    }
    return failure();
  }

  LogicalResult writeType(Type type,
                          DialectBytecodeWriter &writer) const override {
    if (auto immediate = dyn_cast<ImmediateType>(type)) {
      writer.writeVarInt(kImmediateType);
      writer.writeVarInt(immediate.getWidth());
      return success();
    }
    if (isa<LabelType>(type)) {
      writer.writeVarInt(kLabelType);
      return success();
    }
    if (auto memory = dyn_cast<MemoryType>(type)) {
      writer.writeVarInt(kMemoryType);
      writer.writeVarInt(memory.getAddressWidth());
      return success();
    }
    return failure();
  }

  void writeVersion(DialectBytecodeWriter &writer) const override {
    writeBytecodeEncodingVersion(writer, kBytecodeVersion);
  }

  std::unique_ptr<DialectVersion>
  readVersion(DialectBytecodeReader &reader) const override {
    return readBytecodeEncodingVersion(reader, "mavo", kBytecodeVersion);
  }
};

} // namespace

void vorlu::mavo::writeBytecodeEncodingVersion(DialectBytecodeWriter &writer,
                                               uint64_t version) {
  writer.writeVarInt(version);
}

std::unique_ptr<DialectVersion>
vorlu::mavo::readBytecodeEncodingVersion(DialectBytecodeReader &reader,
                                         StringRef dialect, uint64_t newest) {
  uint64_t version = 0;
  if (failed(reader.readVarInt(version)))
    return nullptr;
  if (version < 1 || version > newest) {
    reader.emitError() << dialect << " bytecode version " << version
                       << " is not one this reader knows (1 to " << newest
                       << ")";
    return nullptr;
  }
  return std::make_unique<BytecodeEncodingVersion>(version);
}

uint64_t
vorlu::mavo::getBytecodeEncodingVersion(const DialectBytecodeReader &reader,
                                        StringRef dialect) {
  FailureOr<const DialectVersion *> version =
      reader.getDialectVersion(dialect);
  if (failed(version))
    return 0;
  return static_cast<const BytecodeEncodingVersion *>(*version)->version;
}

void MAVODialect::registerBytecodeInterface() {
  addInterfaces<MAVOBytecodeInterface>();
}
