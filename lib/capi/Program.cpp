//===- Program.cpp - C API of whole test programs -------------------------===//
//
// Registration, typed attributes, building, verification, emission and
// decoding. Running lives in Machine.cpp.
//
//===----------------------------------------------------------------------===//

#include "mavotest-c/Program.h"

#include "Placement.h"

#include "mavo/MAVOInterfaces.h"
#include "mavo/MAVOTypes.h"
#include "mavotest/Decoder.h"
#include "mavotest/MAVOTestDialect.h"
#include "mavotest/MAVOTestTypes.h"
#include "mavotest/Program/Emission.h"
#include "mavotest/Program/Passes.h"
#include "mavotest/Program/ProgramBuilder.h"
#include "mavotest/Program/SourceValueNames.h"

#include "mlir/CAPI/IR.h"
#include "mlir/CAPI/Support.h"
#include "mlir/IR/BuiltinOps.h"
#include "mlir/IR/DialectRegistry.h"
#include "mlir/Interfaces/InferTypeOpInterface.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdio>
#include <string>

using namespace mlir;
using namespace vorlu;
using namespace vorlu::mavotest;

// Exposes the program library through C handles: it makes attributes, builds a program into an
// MLIR module, stores its placement there, verifies it and emits it. Building goes through a
// builder handle that the caller creates over a module and destroys; verification, placement and
// emission take the module alone, which carries the program. Both emission calls share one helper
// that produces the whole output in memory before any of it is handed out. Decoding stands apart
// and needs only a context.
static program::ProgramBuilder *unwrap(MavotestProgramBuilder builder) {
  return static_cast<program::ProgramBuilder *>(builder.ptr);
}

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

void mavotestRegisterPasses(void) { program::registerProgramPasses(); }

void mavotestRegisterProgramDialects(MlirDialectRegistry registry) {
  program::registerProgramDialects(*unwrap(registry));
}

MlirContext mavotestContextCreate(void) {
  DialectRegistry registry;
  program::registerProgramDialects(registry);
  // The caller owns the context and frees it with mlirContextDestroy. The registered dialects are
  // loaded at once, because MLIR aborts when an operation or attribute of an unloaded dialect is
  // created.
  auto *context = new MLIRContext(registry);
  context->loadAllAvailableDialects();
  return wrap(context);
}

//===----------------------------------------------------------------------===//
// Typed attributes
//===----------------------------------------------------------------------===//

MlirAttribute mavotestRegisterAttrGet(MlirContext context, MlirStringRef name) {
  return wrap(
      program::ProgramBuilder::getRegisterAttr(unwrap(context), unwrap(name)));
}

MlirAttribute mavotestImmediateAttrGet(MlirContext context, unsigned width,
                                       int64_t value) {
  MLIRContext *ctx = unwrap(context);
  // The caller's context may not have parsed or built anything yet, so the dialect is loaded
  // before the attribute is made; if it is loaded already, this only looks it up.
  ctx->getOrLoadDialect<MAVOTestDialect>();
  return wrap(program::ProgramBuilder::getImmediateAttr(
      ctx, width, value, [&] { return emitError(UnknownLoc::get(ctx)); }));
}

MlirAttribute mavotestLabelAttrGet(MlirContext context, MlirStringRef name) {
  MLIRContext *ctx = unwrap(context);
  ctx->getOrLoadDialect<MAVOTestDialect>();
  // getChecked reports an invalid name through the lambda and returns a null attribute, where
  // plain get would assert, so callers have to test for null.
  return wrap(mavo::LabelAttr::getChecked(
      [&] { return emitError(UnknownLoc::get(ctx)); }, ctx, unwrap(name)));
}

int mavotestRegisterGetIndex(MlirContext context, MlirStringRef name) {
  auto reg = dyn_cast_or_null<mavo::RegisterAttrInterface>(
      program::ProgramBuilder::getRegisterAttr(unwrap(context), unwrap(name)));
  // The cast above lets a null attribute through as null. Registers of another class are turned
  // away as well, because their index would be taken for that of an integer register.
  if (!reg || !isa<IntegerRegisterType>(reg.getType()))
    return -1;
  return static_cast<int>(reg.getClassIndex());
}

//===----------------------------------------------------------------------===//
// Building programs
//===----------------------------------------------------------------------===//

MavotestOperand mavotestReg(const char *name) {
  // The name is borrowed, not copied: the C string must not be null and has to stay alive until
  // the operand has been appended. The same holds for labels and regions.
  return {MavotestOperandRegister, mlirStringRefCreateFromCString(name), 0};
}

MavotestOperand mavotestImm(int64_t value) {
  return {MavotestOperandImmediate, {nullptr, 0}, value};
}

MavotestOperand mavotestLabel(const char *name) {
  return {MavotestOperandLabel, mlirStringRefCreateFromCString(name), 0};
}

MavotestOperand mavotestRegion(const char *name) {
  return {MavotestOperandRegion, mlirStringRefCreateFromCString(name), 0};
}

MavotestProgramBuilder mavotestProgramBuilderCreate(MlirModule module) {
  return {new program::ProgramBuilder(unwrap(module))};
}

void mavotestProgramBuilderDestroy(MavotestProgramBuilder builder) {
  delete unwrap(builder);
}

MlirOperation mavotestProgramBuilderAppend(MavotestProgramBuilder builder,
                                           MlirStringRef mnemonic,
                                           intptr_t numOperands,
                                           const MavotestOperand *operands) {
  SmallVector<program::Operand, 3> converted;
  for (const MavotestOperand &operand : llvm::ArrayRef(operands, numOperands)) {
    // One of the two fields counts for each kind: the value for an immediate, the name for the
    // others. mavotestReg and its siblings fill the unused one with 0 or an empty name.
    switch (operand.kind) {
    case MavotestOperandRegister:
      converted.push_back(program::Operand::reg(unwrap(operand.name)));
      break;
    case MavotestOperandImmediate:
      converted.push_back(program::Operand::imm(operand.value));
      break;
    case MavotestOperandLabel:
      converted.push_back(program::Operand::label(unwrap(operand.name)));
      break;
    case MavotestOperandRegion:
      converted.push_back(program::Operand::region(unwrap(operand.name)));
      break;
    }
  }
  return wrap(unwrap(builder)->create(unwrap(mnemonic),
                                      ArrayRef<program::Operand>(converted)));
}

MlirOperation mavotestProgramBuilderPlaceLabel(MavotestProgramBuilder builder,
                                               MlirStringRef name) {
  return wrap(unwrap(builder)->placeLabel(unwrap(name)));
}

MlirValue mavotestProgramBuilderAddMemoryRegion(
    MavotestProgramBuilder builder, MlirStringRef name, uint64_t size,
    uint64_t alignment, MlirStringRef initialBytes, intptr_t numLabels,
    const MavotestRegionLabel *labels, bool isGlobal, const uint64_t *address) {
  program::MemoryRegion region;
  region.name = unwrap(name).str();
  region.size = size;
  // Zero stands for no demand on the alignment and becomes 1, which every address is a multiple
  // of.
  region.alignment = alignment ? alignment : 1;
  // The address comes as a pointer so that a region wanted at address 0 can be told from one with
  // no address of its own, for which the pointer is null.
  if (address)
    region.address = *address;
  llvm::StringRef bytes = unwrap(initialBytes);
  region.initialBytes.assign(bytes.bytes_begin(), bytes.bytes_end());
  for (const MavotestRegionLabel &label : llvm::ArrayRef(labels, numLabels))
    region.labels.emplace_back(unwrap(label.name).str(), label.offset);
  region.isGlobal = isGlobal;
  return wrap(unwrap(builder)->addRegion(region));
}

/// Sets the parts of the placement that `placement` gives on `module`.
static MlirLogicalResult setPlacement(MlirModule module,
                                      const program::PlacementFlags &placement) {
  // A short-lived builder is enough, since the placement is kept on the module and not in the
  // builder.
  program::ProgramBuilder builder(unwrap(module));
  return wrap(success(builder.setPlacement(placement)));
}

MlirLogicalResult mavotestProgramSetTextAddress(MlirModule module,
                                                uint64_t address) {
  // Only the text address is filled in, so the other parts of the placement stay as they are. It
  // wins over the address passed to emission or a run: after setting 8192, emitting with text
  // address 0 still lays the program out at 8192.
  program::PlacementFlags placement;
  placement.textAddress = address;
  return setPlacement(module, placement);
}

MlirLogicalResult mavotestProgramSetDataAddress(MlirModule module,
                                                uint64_t address) {
  program::PlacementFlags placement;
  placement.dataAddress = address;
  return setPlacement(module, placement);
}

MlirLogicalResult mavotestProgramSetEntry(MlirModule module,
                                          MlirStringRef name) {
  program::PlacementFlags placement;
  placement.entry = unwrap(name).str();
  return setPlacement(module, placement);
}

MlirLogicalResult mavotestProgramVerify(MlirModule module) {
  return wrap(program::ProgramBuilder::verify(*unwrap(module).getBody()));
}

//===----------------------------------------------------------------------===//
// Emission
//===----------------------------------------------------------------------===//

/// Emits into `text`, which holds the whole output on success.
static LogicalResult emitToString(MlirModule module,
                                  MavotestOutputFormat format,
                                  uint64_t textAddress, std::string &text) {
  ModuleOp op = unwrap(module);
  std::optional<program::LayoutOptions> layout =
      capi::getLayoutOptions(op, textAddress);
  if (!layout)
    return failure();
  program::EmissionOptions options;
  options.layout = std::move(*layout);
  switch (format) {
  case MavotestOutputStandardAssembly:
    options.format = program::OutputFormat::Assembly;
    options.syntax = program::AssemblySyntax::Standard;
    break;
  case MavotestOutputDialectAssembly:
    options.format = program::OutputFormat::Assembly;
    options.syntax = program::AssemblySyntax::Default;
    break;
  case MavotestOutputBinary:
    options.format = program::OutputFormat::Binary;
    break;
  case MavotestOutputListing:
    options.format = program::OutputFormat::Listing;
    break;
  case MavotestOutputObject:
    options.format = program::OutputFormat::Object;
    break;
  case MavotestOutputExecutable:
    options.format = program::OutputFormat::Executable;
    break;
  }
  // A program built in memory has no text to name its values from.
  llvm::SourceMgr noSource;
  program::SourceValueNames names(noSource);
  llvm::raw_string_ostream os(text);
  return program::emitProgram(op.getContext(), *op.getBody(), options, names,
                              os);
}

MlirLogicalResult mavotestProgramEmit(MlirModule module,
                                      MavotestOutputFormat format,
                                      uint64_t textAddress,
                                      MlirStringCallback callback,
                                      void *userData) {
  std::string text;
  if (failed(emitToString(module, format, textAddress, text)))
    return mlirLogicalResultFailure();
  // Called once with the whole output, and not at all when emission fails. The text dies on
  // return, so the callback has to copy what it keeps, going by the length, as an object may
  // contain zero bytes.
  callback(mlirStringRefCreate(text.data(), text.size()), userData);
  return mlirLogicalResultSuccess();
}

MlirLogicalResult mavotestProgramEmitToFile(MlirModule module,
                                            MavotestOutputFormat format,
                                            uint64_t textAddress,
                                            MlirStringRef path) {
  std::string text;
  // The program is emitted in full before the path is opened, so one that cannot be emitted leaves
  // an existing file untouched.
  if (failed(emitToString(module, format, textAddress, text)))
    return mlirLogicalResultFailure();
  // What C's stdio holds for standard output goes before the program.
  if (unwrap(path) == "-")
    fflush(stdout);
  bool isBinary =
      format == MavotestOutputObject || format == MavotestOutputExecutable;
  std::error_code error;
  // Opening truncates an existing file, and unless keep() is called the file is removed when this
  // object goes out of scope. The path "-" means standard output.
  llvm::ToolOutputFile file(unwrap(path), error,
                            isBinary ? llvm::sys::fs::OF_None
                                     : llvm::sys::fs::OF_Text);
  if (!error) {
    file.os() << text;
    // Writes are buffered, so a full disk may show only now; the error is therefore asked for
    // after the flush.
    file.os().flush();
    error = file.os().error();
  }
  if (error) {
    emitError(unwrap(module).getLoc())
        << "cannot write '" << unwrap(path) << "': " << error.message();
    return mlirLogicalResultFailure();
  }
  file.keep();
  // An executable may be run by whoever may read it.
  if (format == MavotestOutputExecutable && unwrap(path) != "-") {
    // Each read bit grants the execute bit of the same class, two places to the right: 0644 has
    // the read bits 0444, which shift to 0111 and give 0755, while 0640 gives 0750. If the
    // permissions cannot be read or set, the call still succeeds with the file in place.
    llvm::ErrorOr<llvm::sys::fs::perms> made =
        llvm::sys::fs::getPermissions(unwrap(path));
    if (made)
      (void)llvm::sys::fs::setPermissions(
          unwrap(path),
          *made | llvm::sys::fs::perms((*made & llvm::sys::fs::all_read) >> 2));
  }
  return mlirLogicalResultSuccess();
}

//===----------------------------------------------------------------------===//
// Decoding
//===----------------------------------------------------------------------===//

MlirLogicalResult mavotestDecodeWord(MlirContext context, uint32_t word,
                                     MavotestDecodedInstruction *result) {
  std::optional<DecodedInstruction> decoded =
      decodeInstruction(unwrap(context), word);
  // More operands than the C struct's array holds would be written past its end, so such a word
  // fails like one that does not decode. The temporary struct only serves to measure the array.
  if (!decoded ||
      decoded->operands.size() > std::size(MavotestDecodedInstruction{}.operands))
    return mlirLogicalResultFailure();
  // The name points into the context's storage, so the result is valid only as long as the context
  // lives.
  result->name = wrap(decoded->name.getStringRef());
  result->numOperands = static_cast<intptr_t>(decoded->operands.size());
  for (auto [index, operand] : llvm::enumerate(decoded->operands))
    result->operands[index] = wrap(operand);
  return mlirLogicalResultSuccess();
}

void mavotestDecodedInstructionPrint(
    MlirContext context, const MavotestDecodedInstruction *instruction,
    MlirStringCallback callback, void *userData) {
  // The context has to be the one the word was decoded in, since the operands belong to it too. A
  // name not registered there ends the call without the callback, which is the only sign.
  std::optional<RegisteredOperationName> name = RegisteredOperationName::lookup(
      unwrap(instruction->name), unwrap(context));
  if (!name)
    return;
  SmallVector<Attribute, 3> operands;
  for (intptr_t index = 0; index < instruction->numOperands; ++index)
    operands.push_back(unwrap(instruction->operands[index]));
  std::string text;
  llvm::raw_string_ostream os(text);
  // The printer is reached through the operation's name, so no operation has to be built. The name
  // must be that of an instruction, as mavotestDecodeWord fills it in.
  name->getInterface<mavo::InstructionOpInterface>()->printInstructionAssembly(
      os, operands);
  callback(mlirStringRefCreate(text.data(), text.size()), userData);
}
