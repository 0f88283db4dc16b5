#pragma once
// A queue of whole MIDI messages between one writing thread and one reading thread, on a buffer
// allocated once. Neither side waits, locks or allocates, so either side may be a real-time thread
// (JACK's process callback). A message goes in whole or not at all, and comes out once. The buffer
// is not cleared: a byte is read only after it was written, and a port that never sends (one made
// to list the ports) never touches its memory.
//
// "One writing thread" means one at a time: several threads may write when a lock of the caller's
// serializes them (the output port's send lock). The same holds for reading.
//
// Each message carries a head for the reader: a tag (the input queue's generation) and a time stamp.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class MidiMessageRing {
 public:
  struct Head {
    uint32_t size = 0;  // bytes of the message
    uint64_t tag = 0;
    double timeStamp = 0;
  };

  // capacity: bytes, rounded up to a power of two; each message takes sizeof(Head) bytes more.
  explicit MidiMessageRing(size_t capacity);

  // The longest message that fits in the empty ring.
  size_t MaxMessageSize() const { return mSize - sizeof(Head); }

  // ---- The writing thread
  // False, and nothing written, when the message does not fit in the free space.
  bool Push(const unsigned char* bytes, size_t size, uint64_t tag = 0, double timeStamp = 0);

  // ---- The reading thread
  // The head of the oldest message; false when the ring is empty.
  bool Front(Head& head) const;
  // Copies len bytes of the oldest message from offset on into dst (within the message's size).
  void CopyFront(size_t offset, size_t len, unsigned char* dst) const;
  // Drops the oldest message (there must be one).
  void Pop();

  // ---- The writing thread, while no reader runs (the reader has stopped, and its last step is
  // ordered before this call)
  // Throws away every message.
  void Clear();

 private:
  void Write(uint64_t pos, const void* src, size_t len);
  void Read(uint64_t pos, void* dst, size_t len) const;

  size_t mSize;  // a power of two
  std::unique_ptr<unsigned char[]> mBuffer;
  // Positions count bytes from the start and never wrap; the buffer index is pos & (mSize - 1).
  std::atomic<uint64_t> mWritePos{0};  // stored by the writer (release), after the bytes
  std::atomic<uint64_t> mReadPos{0};   // stored by the reader (release), after it has read the bytes
};

}  // namespace platform
