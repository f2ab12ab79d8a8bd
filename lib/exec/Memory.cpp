//===- Memory.cpp - sparse little-endian byte memory ----------------------===//

#include "mavotest/Exec/Machine.h"

#include <algorithm>
#include <cstring>

using namespace vorlu::mavotest::exec;

// Stores guest memory as a two-level table of pages that come into being on first write. Reads of
// a page that was never written give zero and allocate nothing, while writes fail once a new page
// would exceed the page limit. Accesses that fit in one page also record that page and its number,
// which compiled regions read to reach the bytes directly.
Memory::Memory()
    : tables(std::make_unique<
             std::array<std::unique_ptr<Table>, 1u << kTableBits>>()) {}
Memory::~Memory() = default;
Memory::Memory(Memory &&) noexcept = default;
Memory &Memory::operator=(Memory &&) noexcept = default;

const uint8_t *Memory::findPage(uint32_t address) const {
  const std::unique_ptr<Table> &table =
      (*tables)[address >> (kPageBits + kTableBits)];
  if (!table)
    return nullptr;
  const std::unique_ptr<Page> &page =
      (*table)[(address >> kPageBits) & ((1u << kTableBits) - 1)];
  return page ? page->data() : nullptr;
}

uint8_t *Memory::getOrCreatePage(uint32_t address) {
  std::unique_ptr<Table> &table =
      (*tables)[address >> (kPageBits + kTableBits)];
  if (!table)
    table = std::make_unique<Table>();
  std::unique_ptr<Page> &page =
      (*table)[(address >> kPageBits) & ((1u << kTableBits) - 1)];
  if (!page) {
    // The limit stops new pages only; pages that already exist stay writable once it is reached.
    if (pageCount >= pageLimit)
      return nullptr;
    // Each page is its own allocation, so a pointer held in `lastPage` stays valid while other
    // pages are added.
    page = std::make_unique<Page>();
    page->fill(0);
    ++pageCount;
  }
  return page->data();
}

uint8_t Memory::readByte(uint32_t address) const {
  const uint8_t *page = findPage(address);
  return page ? page[address & (kPageSize - 1)] : 0;
}

bool Memory::writeByte(uint32_t address, uint8_t value) {
  uint8_t *page = getOrCreatePage(address);
  if (!page)
    return false;
  page[address & (kPageSize - 1)] = value;
  return true;
}

uint32_t Memory::readUncached(uint32_t address, unsigned width) const {
  uint32_t offset = address & (kPageSize - 1);
  // With 4096-byte pages, four bytes at offset 4092 end exactly at 4096 and fit; at offset 4094
  // they end at 4098 and go byte by byte.
  if (offset + width <= kPageSize) {
    const uint8_t *page = findPage(address);
    // An absent page must not be recorded as the last page, since compiled stores write through
    // that pointer without a null test.
    if (!page)
      return 0;
    // Only this class writes through the pointer, and only in `write`.
    lastPage = const_cast<uint8_t *>(page);
    lastPageNumber = address >> kPageBits;
    return readLittleEndian(page + offset, width);
  }
  // Across a page boundary (or the end of the address space).
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i)
    value |= uint32_t(readByte(address + i)) << (8 * i);
  return value;
}

bool Memory::writeUncached(uint32_t address, unsigned width,
                           uint32_t value) {
  uint32_t offset = address & (kPageSize - 1);
  if (offset + width <= kPageSize) {
    uint8_t *page = getOrCreatePage(address);
    if (!page)
      return false;
    lastPage = page;
    lastPageNumber = address >> kPageBits;
    writeLittleEndian(page + offset, width, value);
    return true;
  }
  // Not atomic: if the second page cannot be created, the bytes already written to the first stay.
  // Running the same store again writes them unchanged.
  for (unsigned i = 0; i < width; ++i)
    if (!writeByte(address + i, static_cast<uint8_t>(value >> (8 * i))))
      return false;
  return true;
}

bool Memory::writeBytes(uint32_t address, llvm::ArrayRef<uint8_t> bytes) {
  // Page by page; the address wraps around at 4 GiB.
  size_t done = 0;
  while (done < bytes.size()) {
    uint32_t at = address + static_cast<uint32_t>(done);
    uint32_t offset = at & (kPageSize - 1);
    // Stops at the page end: 10 bytes from offset 4090 are copied as 6, then 4 at offset 0 of the
    // next page.
    size_t chunk = std::min<size_t>(kPageSize - offset, bytes.size() - done);
    uint8_t *page = getOrCreatePage(at);
    if (!page)
      return false;
    std::memcpy(page + offset, bytes.data() + done, chunk);
    done += chunk;
  }
  return true;
}

void Memory::readBytes(uint32_t address,
                       llvm::MutableArrayRef<uint8_t> out) const {
  size_t done = 0;
  while (done < out.size()) {
    uint32_t at = address + static_cast<uint32_t>(done);
    uint32_t offset = at & (kPageSize - 1);
    size_t chunk = std::min<size_t>(kPageSize - offset, out.size() - done);
    if (const uint8_t *page = findPage(at))
      std::memcpy(out.data() + done, page + offset, chunk);
    else
      std::memset(out.data() + done, 0, chunk);
    done += chunk;
  }
}
