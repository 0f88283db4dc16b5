// Shared message bytes: the block's reference count and the copy made on the first write.
#include "SysexBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

SysexBytes::SysexBytes(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  mBlock = new Block();
  mBlock->bytes = std::move(bytes);
}

SysexBytes SysexBytes::newBlock(size_t size, uint8_t** bytes) {
  *bytes = nullptr;
  if (size == 0 || size >= kWhole) return SysexBytes();
  // One allocation for the block and its bytes, which are left unset: a file read into them
  // writes each byte once.
  return rawBlock(::operator new(sizeof(Block) + size), nullptr, size, bytes);
}

SysexBytes SysexBytes::rawBlock(void* memory, Arena::Area* area, size_t size, uint8_t** bytes) {
  Block* block = new (memory) Block();
  block->raw = reinterpret_cast<uint8_t*>(block + 1);
  block->area = area;
  SysexBytes whole;
  whole.mBlock = block;
  whole.mOffset = 0;
  whole.mSize = static_cast<uint32_t>(size);
  *bytes = block->raw;
  return whole;
}

// ---- Arena

struct SysexBytes::Arena::Area {
  std::atomic<uint32_t> refs{1};  // the arena while it fills the area, and each block in it
  void* mapping = nullptr;        // the whole mapping, given back when the last hold ends
  size_t mappingSize = 0;
  size_t size = 0;                // usable bytes from the area's start
};

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
constexpr size_t kAreaSize = size_t(32) << 20;
constexpr size_t kBlockAlignment = 16;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

SysexBytes::Arena::Area* SysexBytes::Arena::mapArea(size_t size) {
  // Mapped with room to start on a huge page; the bytes before the start and after the end are
  // never touched, so they take no memory.
  const size_t usable = roundUp(size, kHugePage);
  const size_t length = usable + kHugePage;
  void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  void* start = reinterpret_cast<void*>(roundUp(reinterpret_cast<uintptr_t>(mapping), kHugePage));
#ifdef MADV_HUGEPAGE
  ::madvise(start, usable, MADV_HUGEPAGE);  // a hint: without huge pages the area works the same
#endif
  Area* area = new (start) Area();
  area->mapping = mapping;
  area->mappingSize = length;
  area->size = usable;
  return area;
}

void SysexBytes::Arena::releaseArea(Area* area) {
  if (area->refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  void* mapping = area->mapping;
  const size_t length = area->mappingSize;
  area->~Area();
  ::munmap(mapping, length);
}

SysexBytes::Arena::~Arena() {
  if (mArea) releaseArea(mArea);
}

SysexBytes SysexBytes::Arena::newBlock(size_t size, uint8_t** bytes) {
  *bytes = nullptr;
  if (size == 0 || size >= kWhole) return SysexBytes();
  const size_t needed = roundUp(sizeof(Block) + size, kBlockAlignment);
  std::lock_guard<std::mutex> lock(mLock);  // guards mArea, mUsed
  if (mArea == nullptr || mUsed + needed > mArea->size) {
    if (mArea) releaseArea(mArea);
    mArea = mapArea(std::max(kAreaSize, roundUp(sizeof(Area), kBlockAlignment) + needed));
    mUsed = roundUp(sizeof(Area), kBlockAlignment);
    if (mArea == nullptr) return SysexBytes::newBlock(size, bytes);
  }
  void* memory = reinterpret_cast<uint8_t*>(mArea) + mUsed;
  mUsed += needed;
  mArea->refs.fetch_add(1, std::memory_order_relaxed);
  return rawBlock(memory, mArea, size, bytes);
}

SysexBytes::SysexBytes(const SysexBytes& other) noexcept
    : mBlock(other.mBlock), mOffset(other.mOffset), mSize(other.mSize) {
  if (mBlock) mBlock->refs.fetch_add(1, std::memory_order_relaxed);
}

SysexBytes::SysexBytes(SysexBytes&& other) noexcept
    : mBlock(other.mBlock), mOffset(other.mOffset), mSize(other.mSize) {
  other.mBlock = nullptr;
  other.mOffset = 0;
  other.mSize = kWhole;
}

SysexBytes& SysexBytes::operator=(const SysexBytes& other) noexcept {
  if (this != &other) {
    if (other.mBlock) other.mBlock->refs.fetch_add(1, std::memory_order_relaxed);
    release();
    mBlock = other.mBlock;
    mOffset = other.mOffset;
    mSize = other.mSize;
  }
  return *this;
}

SysexBytes& SysexBytes::operator=(SysexBytes&& other) noexcept {
  if (this != &other) {
    release();
    mBlock = other.mBlock;
    mOffset = other.mOffset;
    mSize = other.mSize;
    other.mBlock = nullptr;
    other.mOffset = 0;
    other.mSize = kWhole;
  }
  return *this;
}

SysexBytes::~SysexBytes() { release(); }

void SysexBytes::release() noexcept {
  // The last owner frees the block; acquire makes the other owners' last reads happen before it.
  if (mBlock && mBlock->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    if (mBlock->area) {
      Arena::Area* area = mBlock->area;
      mBlock->~Block();
      Arena::releaseArea(area);
    } else if (mBlock->raw) {
      mBlock->~Block();
      ::operator delete(mBlock);
    } else {
      delete mBlock;
    }
  }
  mBlock = nullptr;
}

SysexBytes SysexBytes::slice(size_t offset, size_t size) const {
  SysexBytes part;
  if (!mBlock || size == 0 || offset > this->size() || size > this->size() - offset || size >= kWhole) return part;
  part.mBlock = mBlock;
  part.mOffset = mOffset + static_cast<uint32_t>(offset);
  part.mSize = static_cast<uint32_t>(size);
  mBlock->refs.fetch_add(1, std::memory_order_relaxed);
  return part;
}

std::vector<uint8_t>& SysexBytes::writable() {
  if (!mBlock) {
    mBlock = new Block();
    mOffset = 0;
    mSize = kWhole;
  } else if (mSize != kWhole || mBlock->refs.load(std::memory_order_acquire) != 1) {
    const SysexBytes& shared = *this;
    Block* own = new Block();
    own->bytes.assign(shared.begin(), shared.end());
    release();
    mBlock = own;
    mOffset = 0;
    mSize = kWhole;
  }
  return mBlock->bytes;
}

bool operator==(const SysexBytes& a, const SysexBytes& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const SysexBytes& a, const std::vector<uint8_t>& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
