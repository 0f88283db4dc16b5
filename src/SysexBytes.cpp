// Shared message bytes: the block's reference count and the copy made on the first write.
#include "SysexBytes.h"

#include <algorithm>
#include <cstring>
#include <new>

SysexBytes::SysexBytes(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  mBlock = new Block();
  mBlock->bytes = std::move(bytes);
}

SysexBytes SysexBytes::newBlock(size_t size, uint8_t** bytes) {
  SysexBytes whole;
  *bytes = nullptr;
  if (size == 0 || size >= kWhole) return whole;
  // One allocation for the block and its bytes, which are left unset: a file read into them
  // writes each byte once.
  void* memory = ::operator new(sizeof(Block) + size);
  Block* block = new (memory) Block();
  block->raw = reinterpret_cast<uint8_t*>(block + 1);
  whole.mBlock = block;
  whole.mOffset = 0;
  whole.mSize = static_cast<uint32_t>(size);
  *bytes = block->raw;
  return whole;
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
    if (mBlock->raw) {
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

SysexBytes::operator const std::vector<uint8_t>&() const {
  static const std::vector<uint8_t> kNone;
  if (!mBlock) return kNone;
  if (mSize != kWhole) const_cast<SysexBytes*>(this)->writable();
  return mBlock->bytes;
}

bool operator==(const SysexBytes& a, const SysexBytes& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

bool operator==(const SysexBytes& a, const std::vector<uint8_t>& b) {
  return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}
