// The input ports' delivery thread without a MIDI system: the test's thread plays the system's input
// thread. The timing rules with a real server are in tests/jack/JackMidiInputDeliveryTest.cpp.
#include "MidiInputQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Message = std::vector<unsigned char>;
using platform::MidiInputQueue;

// Keeps what the callback got; holds the callback on the first message until released.
struct Inbox {
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<Inbox*>(user);
    std::unique_lock<std::mutex> lock(self->lock);
    self->got.push_back(*message);
    self->changed.notify_all();
    if (self->got.size() == 1) self->changed.wait(lock, [&] { return self->released; });
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, std::chrono::seconds(5), [&] { return got.size() >= count; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(lock);
    released = true;
    changed.notify_all();
  }
  std::vector<Message> Got() {
    std::lock_guard<std::mutex> l(lock);
    return got;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Message> got;
  bool released = false;
};

void Push(MidiInputQueue& queue, const Message& m) { queue.Push(m.data(), m.size(), 0); }

TEST(MidiInputQueue, WhatWaitsAtACloseIsNeverDeliveredWhatComesAfterTheReopenIs) {
  Inbox inbox;
  MidiInputQueue queue(10);
  queue.SetCallback(&Inbox::Callback, &inbox);
  queue.Open();
  Push(queue, {0xB0, 1, 1});
  ASSERT_TRUE(inbox.WaitFor(1));  // held in the callback
  Push(queue, {0xB0, 1, 2});      // waits
  queue.Close();                  // returns although the callback is held
  Push(queue, {0xB0, 1, 3});      // closed: not taken
  queue.Open();
  Push(queue, {0xB0, 1, 4});
  inbox.Release();
  ASSERT_TRUE(inbox.WaitFor(2));
  queue.SetCallback(nullptr, nullptr);  // waits for the delivery in flight: nothing comes after
  EXPECT_EQ(inbox.Got(), (std::vector<Message>{{0xB0, 1, 1}, {0xB0, 1, 4}}));
}

// A callback may delete the object that owns the queue (the port object). The delivery thread then
// ends on its own without touching the freed object; under AddressSanitizer a use after the free
// would be reported.
TEST(MidiInputQueue, ACallbackThatDeletesItsQueueEndsTheDeliveryThreadCleanly) {
  struct Owner {
    std::unique_ptr<MidiInputQueue> queue = std::make_unique<MidiInputQueue>(10);
    std::mutex lock;
    std::condition_variable changed;
    bool deleted = false;
    static void Callback(double, std::vector<unsigned char>*, void* user) {
      auto* self = static_cast<Owner*>(user);
      self->queue.reset();
      std::lock_guard<std::mutex> l(self->lock);
      self->deleted = true;
      self->changed.notify_all();
    }
  } owner;
  owner.queue->SetCallback(&Owner::Callback, &owner);
  owner.queue->Open();
  Push(*owner.queue, {0x90, 60, 100});
  std::unique_lock<std::mutex> l(owner.lock);
  ASSERT_TRUE(owner.changed.wait_for(l, std::chrono::seconds(5), [&] { return owner.deleted; }));
  l.unlock();
  // The detached thread finishes within microseconds; give it the time to show a fault.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace
