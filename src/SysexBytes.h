#pragma once
// The bytes of one SysEx message in the library, shared until written.
//
// A bank file is read into one block and each of its records holds a slice of that block; the
// category banks, the writers' bank copies and the transfer jobs' record copies share the same
// bytes. Copying a SysexBytes shares its bytes; the first change made through a copy gives that
// copy bytes of its own (copy on write), so no other record ever sees the change.
//
// Threads: the reference count is atomic, so copies of one message may be made and dropped on any
// thread. Changing a message while another thread reads or copies the same object is a data race,
// as it is for any std::vector.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SysexBytes {
 public:
  using value_type = uint8_t;
  using size_type = size_t;
  using iterator = uint8_t*;
  using const_iterator = const uint8_t*;

  SysexBytes() = default;
  // Takes the bytes as its own. Not explicit: a message is made from a byte vector wherever one
  // is at hand (`PatchSysexMessage{bytes}`).
  SysexBytes(std::vector<uint8_t> bytes);
  SysexBytes(const uint8_t* first, const uint8_t* last) : SysexBytes(std::vector<uint8_t>(first, last)) {}
  SysexBytes(const SysexBytes& other) noexcept;
  SysexBytes(SysexBytes&& other) noexcept;
  SysexBytes& operator=(const SysexBytes& other) noexcept;
  SysexBytes& operator=(SysexBytes&& other) noexcept;
  ~SysexBytes();

  // A new block of size bytes, not set: the caller fills them through *bytes. The result is a slice
  // of the whole block. The bank-file reader reads a file into it and takes the file's records as
  // slices; it goes on writing through *bytes only into bytes that no slice holds yet. An empty
  // result (and a null *bytes) for size 0 or 4 GB and more.
  static SysexBytes newBlock(size_t size, uint8_t** bytes);

  // Blocks for the files of one scan, laid one after another in large areas of memory that the
  // system may back with huge pages. A scan keeps some 50 MB of new memory for a library of 1,000
  // banks; taken a small page at a time, that memory costs several times the reading of the files.
  // An area is given back when no block in it is held any more; the arena itself holds only the
  // area it is filling. Where no area can be mapped, blocks come from newBlock. Blocks may be taken
  // on several threads at once (the reading threads of a scan share one arena, so that no area is
  // left partly filled per thread).
  class Arena {
   public:
    Arena() = default;
    ~Arena();
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    // As newBlock, from the arena.
    SysexBytes newBlock(size_t size, uint8_t** bytes);

   private:
    friend class SysexBytes;
    struct Area;
    static Area* mapArea(size_t size);
    static void releaseArea(Area* area);
    std::mutex mLock;  // guards mArea and mUsed
    Area* mArea = nullptr;
    size_t mUsed = 0;  // bytes of the area given out, its header included
  };
  // A message sharing the bytes [offset, offset + size) of this one; empty when the range does not
  // lie inside it.
  SysexBytes slice(size_t offset, size_t size) const;

  // Reading never copies.
  size_t size() const { return !mBlock ? 0 : mSize == kWhole ? mBlock->bytes.size() : mSize; }
  bool empty() const { return size() == 0; }
  const uint8_t* data() const { return mBlock ? mBlock->base() + mOffset : nullptr; }
  const uint8_t* begin() const { return data(); }
  const uint8_t* end() const { return data() + size(); }
  const uint8_t& operator[](size_t i) const { return data()[i]; }
  const uint8_t& front() const { return data()[0]; }
  const uint8_t& back() const { return data()[size() - 1]; }
  // True when both share one block: no copy was made between them.
  bool sharesBytesWith(const SysexBytes& other) const { return mBlock != nullptr && mBlock == other.mBlock; }

  // Writing: each of these first gives the message bytes of its own when it shares them.
  std::vector<uint8_t>& writable();
  uint8_t* data() { return writable().data(); }
  uint8_t* begin() { return data(); }
  uint8_t* end() { return data() + size(); }
  uint8_t& operator[](size_t i) { return writable()[i]; }
  uint8_t& front() { return writable().front(); }
  uint8_t& back() { return writable().back(); }
  void resize(size_t n) { writable().resize(n); }
  void resize(size_t n, uint8_t value) { writable().resize(n, value); }
  void reserve(size_t n) { writable().reserve(n); }
  void push_back(uint8_t b) { writable().push_back(b); }
  void pop_back() { writable().pop_back(); }
  void clear() { *this = SysexBytes(); }
  template <class It>
  void assign(It first, It last) {
    *this = SysexBytes(std::vector<uint8_t>(first, last));
  }
  template <class It>
  void insert(const uint8_t* at, It first, It last) {
    const size_t offset = static_cast<size_t>(at - data());
    std::vector<uint8_t>& bytes = writable();
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(offset), first, last);
  }

  friend bool operator==(const SysexBytes& a, const SysexBytes& b);
  friend bool operator==(const SysexBytes& a, const std::vector<uint8_t>& b);
  friend bool operator==(const std::vector<uint8_t>& a, const SysexBytes& b) { return b == a; }
  friend bool operator!=(const SysexBytes& a, const SysexBytes& b) { return !(a == b); }
  friend bool operator!=(const SysexBytes& a, const std::vector<uint8_t>& b) { return !(a == b); }
  friend bool operator!=(const std::vector<uint8_t>& a, const SysexBytes& b) { return !(b == a); }

 private:
  // The bytes are either the vector or, for a block made by newBlock, the raw bytes that follow the
  // block in its allocation (read once and never resized).
  struct Block {
    std::atomic<uint32_t> refs{1};
    uint8_t* raw = nullptr;
    Arena::Area* area = nullptr;  // the area that holds a raw block made by an arena
    std::vector<uint8_t> bytes;
    const uint8_t* base() const { return raw ? raw : bytes.data(); }
  };
  static SysexBytes rawBlock(void* memory, Arena::Area* area, size_t size, uint8_t** bytes);
  static constexpr uint32_t kWhole = UINT32_MAX;  // mSize: the block's whole vector

  void release() noexcept;

  // Null: no bytes. Otherwise the block, and either its whole vector (mSize kWhole, mOffset 0) or
  // the slice [mOffset, mOffset + mSize) of it.
  Block* mBlock = nullptr;
  uint32_t mOffset = 0;
  uint32_t mSize = kWhole;
};
