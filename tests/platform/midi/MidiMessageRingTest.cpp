// The lock-free message ring between a sender and JACK's process thread: whole messages or none,
// across the buffer's end, and in order between two threads.
#include "MidiMessageRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using platform::MidiMessageRing;
using Message = std::vector<unsigned char>;

// A message of the given size whose bytes tell its number, so that a torn one shows.
Message Numbered(uint32_t n, size_t size) {
  Message m(size);
  for (size_t i = 0; i < size; ++i) m[i] = static_cast<unsigned char>((n * 31 + i) & 0xFF);
  return m;
}

Message TakeFront(MidiMessageRing& ring, MidiMessageRing::Head* headOut = nullptr) {
  MidiMessageRing::Head head;
  if (!ring.Front(head)) return {};
  Message m(head.size);
  ring.CopyFront(0, head.size, m.data());
  ring.Pop();
  if (headOut) *headOut = head;
  return m;
}

TEST(MidiMessageRing, AMessageGoesInWholeOrNotAtAll) {
  MidiMessageRing ring(1024);
  const size_t each = 300;  // with its head, three fit in 1024 bytes, a fourth does not
  for (uint32_t n = 0; n < 3; ++n) ASSERT_TRUE(ring.Push(Numbered(n, each).data(), each, n)) << n;
  EXPECT_FALSE(ring.Push(Numbered(3, each).data(), each));
  EXPECT_FALSE(ring.Push(Numbered(9, 5000).data(), 5000));  // longer than the whole ring
  MidiMessageRing::Head head;
  EXPECT_EQ(TakeFront(ring, &head), Numbered(0, each));
  EXPECT_EQ(head.tag, 0u);
  ASSERT_TRUE(ring.Push(Numbered(3, each).data(), each, 3));  // room again; it goes over the end
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(TakeFront(ring, &head), Numbered(n, each));
    EXPECT_EQ(head.tag, n);
  }
  EXPECT_FALSE(ring.Front(head));
}

TEST(MidiMessageRing, ClearThrowsAwayWhatWaitsAndTheRingIsWholeAfter) {
  MidiMessageRing ring(256);
  ASSERT_TRUE(ring.Push(Numbered(1, 100).data(), 100));
  ring.Clear();
  MidiMessageRing::Head head;
  EXPECT_FALSE(ring.Front(head));
  EXPECT_TRUE(ring.Push(Numbered(2, ring.MaxMessageSize()).data(), ring.MaxMessageSize()));
  EXPECT_EQ(TakeFront(ring), Numbered(2, ring.MaxMessageSize()));
}

// One writing and one reading thread, as a sender and JACK's process thread: every message comes out
// once, whole and in order (under ThreadSanitizer this also checks that the bytes are handed over).
TEST(MidiMessageRing, TwoThreadsHandOverEveryMessageWholeAndInOrder) {
  MidiMessageRing ring(16384);
  constexpr uint32_t kCount = 5000;
  const auto sizeOf = [](uint32_t n) { return static_cast<size_t>(1 + (n * 7) % 600); };
  std::thread writer([&] {
    for (uint32_t n = 0; n < kCount; ++n) {
      const Message m = Numbered(n, sizeOf(n));
      while (!ring.Push(m.data(), m.size(), n)) std::this_thread::yield();
    }
  });
  uint32_t next = 0;
  bool whole = true;
  while (next < kCount) {
    MidiMessageRing::Head head;
    const Message m = TakeFront(ring, &head);
    if (m.empty()) {
      std::this_thread::yield();
      continue;
    }
    whole = whole && head.tag == next && m == Numbered(next, sizeOf(next));
    ++next;
  }
  writer.join();
  EXPECT_TRUE(whole);
}

}  // namespace
