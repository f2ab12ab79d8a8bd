//===- MAVOMemoryOps.cpp - data memory of a program -----------------------===//

#include "mavo/MAVODialect.h"
#include "mavo/MAVOOps.h"
#include "mavo/MAVOProgram.h"

#include "mlir/IR/BuiltinOps.h"
#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/StringMap.h"
#include "llvm/ADT/StringSet.h"
#include "llvm/Support/MathExtras.h"

#include <tuple>

using namespace mlir;
using namespace vorlu::mavo;

//===----------------------------------------------------------------------===//
// MemoryRegionOp
//===----------------------------------------------------------------------===//

/// Whether `count` bytes fit in the address space of `width` bits.
static bool fitsAddressSpace(uint64_t count, unsigned width) {
  // Shifting a 64-bit one by 64 or more is undefined, so wide spaces are answered first; every
  // 64-bit count fits them. The bound is inclusive: with 8 bits, 256 bytes fill the space exactly
  // and 257 do not fit.
  return width >= 64 || count <= (uint64_t(1) << width);
}

// The result points into the attribute's own bytes and copies nothing. It is empty both when the
// attribute is missing and when it holds an empty string, so callers cannot tell the two apart.
ArrayRef<uint8_t> MemoryRegionOp::getInitialContents() {
  std::optional<StringRef> bytes = getInitialBytes();
  if (!bytes)
    return {};
  return ArrayRef(reinterpret_cast<const uint8_t *>(bytes->data()),
                  bytes->size());
}

// The hard cast of each offset relies on `verify`, which refuses labels that are not i64 values
// from 0 to the region's size.
SmallVector<MemoryRegionOp::RegionLabel> MemoryRegionOp::getRegionLabels() {
  SmallVector<RegionLabel> labels;
  if (DictionaryAttr dictionary = getLabelsAttr())
    for (NamedAttribute label : dictionary)
      labels.push_back(
          {label.getName().getValue(),
           cast<IntegerAttr>(label.getValue()).getValue().getZExtValue(),
           isGlobalName(label.getName().getValue())});
  // Labels at one offset in the dictionary's order, which is by name.
  llvm::sort(labels, [](const RegionLabel &a, const RegionLabel &b) {
    // `llvm::sort` is not stable, so the name has to break ties. Dictionary keys are unique, which
    // makes the order total: a = 4, b = 4, c = 0 comes out as c, a, b.
    return std::tie(a.offset, a.name) < std::tie(b.offset, b.name);
  });
  return labels;
}

// Gives false when the op has no list of global names. The list is scanned on each call, and
// `getRegionLabels` calls this once per label.
bool MemoryRegionOp::isGlobalName(StringRef name) {
  ArrayAttr globals = getGlobalLabelsAttr();
  return globals && llvm::any_of(globals, [&](Attribute global) {
           return cast<StringAttr>(global).getValue() == name;
         });
}

bool MemoryRegionOp::isRegionNameGlobal() {
  return isGlobalName(getRegionName());
}

/// Reports a second region of one name in the block of `region`. Only the
/// block's first region looks, and it looks at all of them at once, so that
/// verifying a block of regions costs its length, not its square.
static LogicalResult verifyUniqueRegionNames(MemoryRegionOp region) {
  Block *block = region->getBlock();
  // A region that is not in a block has no siblings to clash with.
  if (!block)
    return success();
  for (Operation &op : *block) {
    if (!isa<MemoryRegionOp>(op))
      continue;
    // The first region found is another one, whose own verification covers the whole block.
    if (&op != region.getOperation())
      return success();
    break;
  }
  llvm::StringMap<MemoryRegionOp> seen;
  for (auto other : block->getOps<MemoryRegionOp>()) {
    // `try_emplace` keeps an entry that is already there, so `first` stays the earliest region of
    // that name. For regions a, b, a the error lands on the third and its note on the first.
    auto [first, inserted] = seen.try_emplace(other.getRegionName(), other);
    if (inserted)
      continue;
    InFlightDiagnostic diagnostic =
        other.emitOpError() << "declares the region \"" << other.getRegionName()
                            << "\" a second time";
    diagnostic.attachNote(first->second.getLoc()) << "first declared here";
    return diagnostic;
  }
  return success();
}

// The order matters: size and alignment are known to be positive before they are converted to
// unsigned, used as a divisor or added to the address.
LogicalResult MemoryRegionOp::verify() {
  unsigned width = getMemoryType().getAddressWidth();
  auto emitNameError = [&] { return emitOpError(); };
  if (failed(LabelAttr::verify(emitNameError, getRegionName())))
    return failure();

  int64_t size = getSize();
  if (size < 1)
    return emitOpError() << "size must be at least 1 byte, but is " << size;
  if (!fitsAddressSpace(size, width))
    return emitOpError() << "size " << size
                         << " does not fit in the address space of " << width
                         << " bits";

  int64_t alignment = getAlignment();
  // The sign is tested first because the power-of-two test sees the value as unsigned, where the
  // most negative int64_t is 2^63 and would pass.
  if (alignment < 1 || !llvm::isPowerOf2_64(alignment))
    return emitOpError() << "alignment " << alignment
                         << " is not a power of two";
  // Stricter than the size check: with 8-bit addresses an alignment of 128 is accepted and 256 is
  // refused, though a size of 256 is allowed.
  if (width < 64 && uint64_t(alignment) >= (uint64_t(1) << width))
    return emitOpError() << "alignment " << alignment
                         << " does not fit in the address space of " << width
                         << " bits";

  if (std::optional<int64_t> address = getAddress()) {
    if (*address < 0)
      return emitOpError() << "address must not be negative, but is "
                           << *address;
    if (*address % alignment != 0)
      return emitOpError() << "address " << *address
                           << " is not a multiple of its alignment "
                           << alignment;
    // Neither operand is negative here, so the unsigned sum stays below 2^64 and cannot wrap. The
    // end is exclusive: with 8 bits, 16 bytes at 240 end at 256 and fit, while 17 bytes do not.
    if (!fitsAddressSpace(uint64_t(*address) + uint64_t(size), width))
      return emitOpError() << "region of " << size << " bytes at address "
                           << *address << " ends past the address space of "
                           << width << " bits";
  }

  size_t initialBytes = getInitialContents().size();
  // Fewer initial bytes than the size are accepted, as are none.
  if (initialBytes > uint64_t(size))
    return emitOpError() << "has " << initialBytes
                         << " initial bytes, which do not fit in its size of "
                         << size << " bytes";

  if (DictionaryAttr labels = getLabelsAttr()) {
    for (NamedAttribute label : labels) {
      StringRef name = label.getName().getValue();
      if (failed(LabelAttr::verify(emitNameError, name)))
        return failure();
      if (name == getRegionName())
        return emitOpError()
               << "label \"" << name << "\" repeats the region's own name";
      auto offset = dyn_cast<IntegerAttr>(label.getValue());
      // `getInt` below and the cast in `getRegionLabels` both depend on this check.
      if (!offset || !offset.getType().isSignlessInteger(64))
        return emitOpError() << "label \"" << name
                             << "\" must have an offset of type i64, but has "
                             << label.getValue();
      // An offset equal to the size is allowed, so a label can mark the end of the region: for 16
      // bytes, offsets 0 to 16 pass and 17 does not.
      if (offset.getInt() < 0 || offset.getInt() > size)
        return emitOpError()
               << "label \"" << name << "\" at offset " << offset.getInt()
               << " lies outside the region of " << size << " bytes";
    }
  }

  if (ArrayAttr globals = getGlobalLabelsAttr()) {
    llvm::StringSet<> seen;
    for (Attribute global : globals) {
      StringRef name = cast<StringAttr>(global).getValue();
      if (!seen.insert(name).second)
        return emitOpError() << "names \"" << name << "\" global twice";
      // The region's own name needs its own test, since the label loop above keeps it out of the
      // dictionary.
      if (name != getRegionName() &&
          !(getLabelsAttr() && getLabelsAttr().contains(name)))
        return emitOpError() << "global name \"" << name
                             << "\" is neither the region's name nor one of "
                                "its labels";
    }
  }
  // Comes last, so a region's own errors are reported before a clash with its siblings.
  return verifyUniqueRegionNames(*this);
}

//===----------------------------------------------------------------------===//
// Placement of a program, in its module's attributes
//===----------------------------------------------------------------------===//

LogicalResult MAVODialect::verifyOperationAttribute(Operation *op,
                                                    NamedAttribute attribute) {
  StringRef name = attribute.getName().getValue();
  bool isAddress = name == kTextAddressAttrName || name == kDataAddressAttrName;
  if (!isAddress && name != kEntryAttrName)
    return op->emitError() << "'" << name
                           << "' is not an attribute of the host dialect";
  if (!isa<ModuleOp>(op))
    return op->emitError() << "'" << name << "' belongs on a module, not on '"
                           << op->getName() << "'";
  if (isAddress) {
    auto address = dyn_cast<IntegerAttr>(attribute.getValue());
    // An IntegerAttr can also have type `index`, which is refused here because it has no fixed
    // width.
    if (!address || !isa<IntegerType>(address.getType()))
      return op->emitError() << "'" << name
                             << "' must be an address, an integer such as "
                                "0x10000 : ui32, but is "
                             << attribute.getValue();
    // The limit is on the value, not on its type: 0x10000 : ui128 passes, since it needs only 17
    // bits.
    if (address.getValue().getActiveBits() > 64)
      return op->emitError() << "'" << name << "' is wider than 64 bits";
    return success();
  }
  auto entry = dyn_cast<StringAttr>(attribute.getValue());
  if (!entry)
    return op->emitError() << "'" << name
                           << "' must be a label name such as \"_start\", "
                              "but is "
                           << attribute.getValue();
  // `LabelAttr::verify` words the problem with the name; this puts the attribute's name in front
  // of it.
  auto emitEntryError = [&]() -> InFlightDiagnostic {
    InFlightDiagnostic diagnostic = op->emitError();
    diagnostic << "'" << name << "': ";
    return diagnostic;
  };
  return LabelAttr::verify(emitEntryError, entry.getValue());
}

ProgramPlacement vorlu::mavo::getProgramPlacement(Operation *module) {
  ProgramPlacement placement;
  // The width is tested again because `getZExtValue` requires a value of at most 64 active bits.
  // An address that is absent, too wide or not an integer attribute reads as missing.
  auto readAddress = [&](StringRef name) -> std::optional<uint64_t> {
    if (auto address = module->getAttrOfType<IntegerAttr>(name))
      if (address.getValue().getActiveBits() <= 64)
        return address.getValue().getZExtValue();
    return std::nullopt;
  };
  placement.textAddress = readAddress(kTextAddressAttrName);
  placement.dataAddress = readAddress(kDataAddressAttrName);
  // `LabelAttr::get` has no way to report a bad name, so the name must already have passed
  // `verifyOperationAttribute`.
  if (auto entry = module->getAttrOfType<StringAttr>(kEntryAttrName))
    placement.entry = LabelAttr::get(module->getContext(), entry.getValue());
  return placement;
}

void vorlu::mavo::setProgramPlacement(Operation *module,
                                      const ProgramPlacement &placement,
                                      unsigned addressWidth) {
  MLIRContext *context = module->getContext();
  // A missing address leaves the attribute the module already has untouched; it does not remove
  // it. With a width of 32, 0x10000 is stored as 65536 : ui32.
  auto setAddress = [&](StringRef name, std::optional<uint64_t> address) {
    if (address)
      module->setAttr(name,
                      IntegerAttr::get(IntegerType::get(context, addressWidth,
                                                        IntegerType::Unsigned),
                                       llvm::APInt(addressWidth, *address)));
  };
  setAddress(kTextAddressAttrName, placement.textAddress);
  setAddress(kDataAddressAttrName, placement.dataAddress);
  // Stored as a plain string, the form that both the verifier and `getProgramPlacement` look for.
  if (placement.entry)
    module->setAttr(kEntryAttrName,
                    StringAttr::get(context, placement.entry.getName()));
}
