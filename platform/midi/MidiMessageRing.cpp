/*
 * Keeps whole messages in one power-of-two buffer, indexed by two positions that only grow. Push
 * copies a head and the bytes at the write position, then publishes the new write position. Front,
 * CopyFront and Pop read at the read position, and Pop publishes the advanced one. Write and Read
 * split a copy that crosses the buffer's end into two memcpy calls. The space in use is always
 * write minus read.
 */
#include "MidiMessageRing.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
// Doubles from 1: for 100 it gives 128, for 128 it gives 128, and for 0 or 1 it gives 1.
size_t PowerOfTwoAtLeast(size_t n) {
  size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}
}  // namespace

MidiMessageRing::MidiMessageRing(size_t capacity)
    : mSize(PowerOfTwoAtLeast(std::max(capacity, 2 * sizeof(Head)))),
      mBuffer(new unsigned char[mSize]) {}

void MidiMessageRing::Write(uint64_t pos, const void* src, size_t len) {
  const size_t at = static_cast<size_t>(pos & (mSize - 1));
  // With mSize 16, at 14 and len 5: first is 2 bytes at the end, and the other 3 go to the start.
  const size_t first = std::min(len, mSize - at);
  std::memcpy(&mBuffer[at], src, first);
  if (len > first) std::memcpy(&mBuffer[0], static_cast<const unsigned char*>(src) + first, len - first);
}

void MidiMessageRing::Read(uint64_t pos, void* dst, size_t len) const {
  const size_t at = static_cast<size_t>(pos & (mSize - 1));
  const size_t first = std::min(len, mSize - at);
  std::memcpy(dst, &mBuffer[at], first);
  if (len > first) std::memcpy(static_cast<unsigned char*>(dst) + first, &mBuffer[0], len - first);
}

bool MidiMessageRing::Push(const unsigned char* bytes, size_t size, uint64_t tag, double timeStamp) {
  if (size > MaxMessageSize()) return false;
  const uint64_t w = mWritePos.load(std::memory_order_relaxed);
  const uint64_t r = mReadPos.load(std::memory_order_acquire);  // the reader is done with what it freed
  // w - r is the bytes in use, exact because the positions never wrap. The head and the bytes must
  // both fit, or nothing is written.
  if (mSize - (w - r) < sizeof(Head) + size) return false;
  Head head;
  head.size = static_cast<uint32_t>(size);
  head.tag = tag;
  head.timeStamp = timeStamp;
  Write(w, &head, sizeof head);
  if (size > 0) Write(w + sizeof head, bytes, size);
  // Release makes the head and bytes visible to the reader before the new position is.
  mWritePos.store(w + sizeof head + size, std::memory_order_release);
  return true;
}

bool MidiMessageRing::Front(Head& head) const {
  // Acquire on both: the read position may have been moved by Clear.
  const uint64_t r = mReadPos.load(std::memory_order_acquire);
  if (mWritePos.load(std::memory_order_acquire) == r) return false;
  Read(r, &head, sizeof head);
  return true;
}

void MidiMessageRing::CopyFront(size_t offset, size_t len, unsigned char* dst) const {
  if (len == 0) return;
  Read(mReadPos.load(std::memory_order_acquire) + sizeof(Head) + offset, dst, len);
}

void MidiMessageRing::Pop() {
  Head head;
  if (!Front(head)) return;
  const uint64_t r = mReadPos.load(std::memory_order_relaxed);
  // Advances by the same amount Push added to the write position: the head plus the message's
  // bytes.
  mReadPos.store(r + sizeof head + head.size, std::memory_order_release);
}

void MidiMessageRing::Clear() {
  // The load orders the reader's last reads before the writes that will reuse the space.
  mReadPos.load(std::memory_order_acquire);
  mReadPos.store(mWritePos.load(std::memory_order_relaxed), std::memory_order_release);
}

}  // namespace platform
