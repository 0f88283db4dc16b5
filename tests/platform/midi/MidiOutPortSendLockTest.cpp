// Sends come from the main, render, MIDI-input and worker threads at once, while a MIDI library's
// output takes one writer at a time. The port's send lock must keep every message whole on the wire.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "InProcessMidiBackend.h"
#include "MidiPorts.h"

namespace {

using Message = std::vector<unsigned char>;

// An output whose writes go byte by byte onto one wire, as a driver's buffer does, and which counts
// writers that overlap.
class ByteWireOut : public platform::MidiOutPort {
 public:
  unsigned GetPortCount() override { return 1; }
  std::string GetPortName(unsigned) override { return "wire"; }
  void OpenPort(unsigned, const std::string&) override { mOpen = true; }
  void OpenVirtualPort(const std::string&) override { mOpen = true; }
  void ClosePort() override { mOpen = false; }
  bool IsPortOpen() const override { return mOpen; }

  std::vector<unsigned char> wire;  // only appended while a writer is inside
  std::atomic<int> overlaps{0};

 protected:
  void WriteMessage(const Message& message) override {
    if (mWriters.fetch_add(1) != 0) ++overlaps;
    // Other writers get a turn in the middle of every message. One turn, not one after each byte:
    // on busy cores each yield waits for another process's turn.
    for (size_t i = 0; i < message.size(); ++i) {
      mWireLock.lock();
      wire.push_back(message[i]);
      mWireLock.unlock();
      if (i == message.size() / 2) std::this_thread::yield();
    }
    mWriters.fetch_sub(1);
  }

 private:
  std::atomic<bool> mOpen{false};
  std::atomic<int> mWriters{0};
  std::mutex mWireLock;
};

Message Dump(size_t size, unsigned char fill) {
  Message m(size, fill);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

TEST(MidiOutPortSendLock, LongSysexFromManyThreadsNeverInterleaves) {
  ByteWireOut out;
  out.OpenPort(0, "RtMidi Output");
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&out, t] {
      const Message m = Dump(t % 2 ? 524 : 267, static_cast<unsigned char>(0x10 + t));
      for (int i = 0; i < kPerThread; ++i) out.SendMessage(m);
    });
  }
  for (auto& th : threads) th.join();

  EXPECT_EQ(out.overlaps.load(), 0);
  // Cut the wire at F0 and check that every piece is one thread's whole dump.
  int messages = 0;
  size_t pos = 0;
  while (pos < out.wire.size()) {
    ASSERT_EQ(out.wire[pos], 0xF0) << "at byte " << pos;
    const unsigned char fill = out.wire[pos + 1];
    const int t = fill - 0x10;
    ASSERT_GE(t, 0);
    ASSERT_LT(t, kThreads);
    const Message expected = Dump(t % 2 ? 524 : 267, fill);
    ASSERT_LE(pos + expected.size(), out.wire.size());
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out.wire.begin() + pos)) << "message at byte " << pos;
    pos += expected.size();
    ++messages;
  }
  EXPECT_EQ(messages, kThreads * kPerThread);
}

TEST(MidiOutPortSendLock, ClosedPortAndEmptyMessageWriteNothing) {
  ByteWireOut out;
  out.SendMessage({0xC0, 0x01});
  out.OpenPort(0, "RtMidi Output");
  out.SendMessage({});
  EXPECT_TRUE(out.wire.empty());
}

}  // namespace
