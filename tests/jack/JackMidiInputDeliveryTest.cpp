// The input port's own delivery thread, on a real JACK server: a callback that takes its
// time stalls neither the server nor later messages; a full queue drops and says so; closing waits
// for the callback in flight.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "JackTestSupport.h"
#include "LogCapture.h"

namespace {

using namespace std::chrono_literals;
using jacktest::FindPort;
using jacktest::Message;

// An inbox whose callback can be held on a chosen message until the test lets it go.
class HeldInbox {
 public:
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    auto* self = static_cast<HeldInbox*>(user);
    if (*message == jacktest::ConnectionProbe()) {
      self->probe = true;
      return;
    }
    std::unique_lock<std::mutex> lock(self->lock);
    self->inCallback = true;
    self->changed.notify_all();
    // Only the first real message is held.
    const bool hold = self->messages.empty() && self->holdFirst;
    self->messages.push_back(*message);
    if (hold) self->changed.wait_for(lock, std::chrono::milliseconds(self->holdMs), [&] { return self->released; });
    self->inCallback = false;
    self->changed.notify_all();
  }
  bool WaitFor(size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return messages.size() >= count; });
  }
  void Release() {
    std::lock_guard<std::mutex> l(lock);
    released = true;
    changed.notify_all();
  }
  std::vector<Message> Messages() {
    std::lock_guard<std::mutex> l(lock);
    return messages;
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Message> messages;  // without the probes
  bool holdFirst = true;
  bool released = false;
  bool inCallback = false;
  int holdMs = 1000;
  std::atomic<bool> probe{false};
};

// A second listener on the device's MIDI out, for this test process: the server hands every message
// to it in the same cycle as to the port under test. Made once and kept, as the device is.
class Watcher {
 public:
  static Watcher& Shared() {
    static Watcher watcher;
    return watcher;
  }
  // Connects to the device's MIDI out (once); false when no message came through.
  bool Connect(jacktest::VirtualDevice& device) {
    if (!mConnected) {
      for (unsigned i = 0; i < mIn->GetPortCount(); ++i)
        if (mIn->GetPortName(i) == device.OutPortName()) mIn->OpenPort(i, "Watch In");
      mConnected = jacktest::WaitForConnection([&](const Message& m) { device.Send(m); }, mInbox);
    }
    mInbox.Clear();
    return mConnected;
  }
  jacktest::Inbox& Received() { return mInbox; }

 private:
  Watcher()
      : mIn(platform::SystemMidiBackend(platform::MidiApi::Jack).CreateIn(jacktest::UniqueClientName("Watch"), 4096)) {
    mIn->IgnoreTypes(false, false, false);
    mIn->SetCallback(&jacktest::Inbox::Callback, &mInbox);
  }
  jacktest::Inbox mInbox;
  std::unique_ptr<platform::MidiInPort> mIn;
  bool mConnected = false;
};

class JackMidiInputDelivery : public jacktest::JackTest {
 protected:
  // An input port object on JACK listening to the device, with the inbox as its callback.
  std::unique_ptr<platform::MidiInPort> OpenInput(HeldInbox& inbox, unsigned queueLimit) {
    auto in = platform::GetMidiBackend().CreateIn("RtMidi Input Client", queueLimit);
    in->SetCallback(&HeldInbox::Callback, &inbox);
    in->IgnoreTypes(false, true, true);
    const int port = FindPort(*in, Device().OutPortName());
    if (port < 0) return nullptr;
    in->OpenPort(static_cast<unsigned>(port), "RtMidi Input");
    jacktest::RepeatUntil([&] { Device().Send(jacktest::ConnectionProbe()); }, [&] { return inbox.probe.load(); });
    return inbox.probe ? std::move(in) : nullptr;
  }
  static Message Change(int i) { return {0xB0, 0x10, static_cast<unsigned char>(i & 0x7F)}; }
};

TEST_F(JackMidiInputDelivery, ACallbackHeldForASecondStopsNoLaterMessage) {
  HeldInbox inbox;  // outlives the port object
  auto in = OpenInput(inbox, 100);
  ASSERT_TRUE(in) << "no connection to the device";
  std::vector<Message> sent;
  for (int i = 0; i < 40; ++i) {
    sent.push_back(i == 20 ? jacktest::Dump(524, 7) : Change(i));
    Device().Send(sent.back());
    if (i == 0) std::this_thread::sleep_for(50ms);  // the first is held while the rest arrive
  }
  ASSERT_TRUE(inbox.WaitFor(sent.size(), jacktest::kHung)) << "got " << inbox.Messages().size();
  EXPECT_EQ(inbox.Messages(), sent);
}

TEST_F(JackMidiInputDelivery, AFullQueueDropsAndLogsIt) {
  testsupport::LogCapture log;
  HeldInbox inbox;
  inbox.holdMs = jacktest::kHung;  // held until the test lets it go
  auto in = OpenInput(inbox, 4);
  ASSERT_TRUE(in) << "no connection to the device";
  Watcher& watcher = Watcher::Shared();
  ASSERT_TRUE(watcher.Connect(Device())) << "the watcher has no connection to the device";
  Device().Send(Change(0));
  ASSERT_TRUE(inbox.WaitFor(1, jacktest::kHung));  // held in the callback
  for (int i = 1; i <= 10; ++i) Device().Send(Change(i));
  // All ten have reached the port, queued or dropped, before the callback is let go: the watcher
  // got them in some cycle, and then a clock byte that the device sent only after that (the port
  // ignores clock bytes). The synchronous server begins a cycle only when every client has ended
  // the one before.
  ASSERT_EQ(watcher.Received().WaitFor(11).size(), 11u);
  Device().Send({0xF8});
  ASSERT_EQ(watcher.Received().WaitFor(12).size(), 12u) << "the clock byte never came";
  inbox.Release();
  ASSERT_TRUE(inbox.WaitFor(5, jacktest::kHung));
  std::this_thread::sleep_for(100ms);
  // The held one, then the four that found room, in order.
  EXPECT_EQ(inbox.Messages(), (std::vector<Message>{Change(0), Change(1), Change(2), Change(3), Change(4)}));
  EXPECT_TRUE(log.Contains("MIDI input: the input queue was full (4 messages waiting); 6 message(s) dropped"));
}

// Picking another port happens under the plug-in's lock, which the callback in flight may be
// waiting for: the close must not wait for it, and nothing queued before it is delivered.
TEST_F(JackMidiInputDelivery, ClosingWhileTheCallbackWaitsForTheClosersLockReturnsAndDeliversNothingQueued) {
  static std::mutex pluginLock;  // stands in for the plug-in's lock
  struct Blocking {
    static void Callback(double, std::vector<unsigned char>* message, void* user) {
      if (*message == jacktest::ConnectionProbe()) {
        static_cast<HeldInbox*>(user)->probe = true;
        return;
      }
      auto* inbox = static_cast<HeldInbox*>(user);
      {
        std::lock_guard<std::mutex> l(inbox->lock);
        inbox->messages.push_back(*message);
        inbox->changed.notify_all();
      }
      std::lock_guard<std::mutex> wait(pluginLock);
    }
  };
  HeldInbox inbox;
  auto in = OpenInput(inbox, 100);
  ASSERT_TRUE(in) << "no connection to the device";
  in->SetCallback(&Blocking::Callback, &inbox);
  std::unique_lock<std::mutex> held(pluginLock);
  Device().Send(Change(1));
  Device().Send(Change(2));
  ASSERT_TRUE(inbox.WaitFor(1, jacktest::kHung));
  ASSERT_TRUE(Device().Sim().WaitForCommands(jacktest::kHung));
  std::this_thread::sleep_for(100ms);  // the second waits in the queue
  in->ClosePort();                     // returns although the callback waits for our lock
  held.unlock();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(inbox.Messages(), (std::vector<Message>{Change(1)}));
}

TEST_F(JackMidiInputDelivery, DeletingThePortWaitsForTheCallbackInFlight) {
  HeldInbox inbox;
  inbox.holdMs = 300;
  auto in = OpenInput(inbox, 100);
  ASSERT_TRUE(in) << "no connection to the device";
  Device().Send(Change(1));
  ASSERT_TRUE(inbox.WaitFor(1, jacktest::kHung));
  in.reset();
  std::lock_guard<std::mutex> l(inbox.lock);
  EXPECT_FALSE(inbox.inCallback);
}

}  // namespace
