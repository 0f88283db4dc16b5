/*
 * Tests an in-process MIDI backend: a fixture registers two output and two input ports, and output
 * and input objects created from the backend list, open, send to and receive from them. Every
 * message sent to an open output port is kept in that port's record, read back with Received.
 * Inject hands a message to each open input object on a port that has a callback and returns how
 * many got it. The tests also cover the input filter set by IgnoreTypes, output observers that run
 * one call at a time outside the backend's lock, and failures switched on by SetFailures, which
 * come out as MidiPortError.
 */
#include "InProcessMidiBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using platform::InProcessMidiBackend;
using platform::MidiPortError;
using Message = std::vector<unsigned char>;

namespace {

// Builds a system-exclusive message of size bytes: 0xF0 first, 0xF7 last, fill between. size must
// be at least 2 for both markers to remain; with 1 the single byte ends as 0xF7.
Message SysEx(size_t size, unsigned char fill) {
  Message m(size, fill);
  m.front() = 0xF0;
  m.back() = 0xF7;
  return m;
}

// Collects what an input object's callback receives.
struct Inbox {
  std::vector<Message> messages;
  // Copies the message into messages; user must be the Inbox passed to SetCallback with this
  // function.
  static void Callback(double, std::vector<unsigned char>* message, void* user) {
    static_cast<Inbox*>(user)->messages.push_back(*message);
  }
};

// Each test gets a fresh backend. One name is both an output and an input port, so input and
// output tests can meet on "Virus TI Synth". Port indexes follow the order the ports were added.
class InProcessMidiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.AddOutputPort("Virus TI Synth");
    backend.AddOutputPort("USB MIDI Out");
    backend.AddInputPort("Virus TI Synth");
    backend.AddInputPort("USB MIDI In");
  }
  InProcessMidiBackend backend;
};

// Removing the port at index 0 moves "USB MIDI Out" to index 0, so index 1 is out of range:
// OpenPort(1) throws and leaves the object closed. A second removal of the same name returns
// false, and the input list keeps both its ports.
TEST_F(InProcessMidiTest, PortsAreListedInOrderAndRenumberedWhenOneGoes) {
  auto out = backend.CreateOut("RtMidi Output Client");
  ASSERT_EQ(out->GetPortCount(), 2u);
  EXPECT_EQ(out->GetPortName(0), "Virus TI Synth");
  EXPECT_EQ(out->GetPortName(1), "USB MIDI Out");
  EXPECT_THROW(out->GetPortName(2), MidiPortError);

  EXPECT_TRUE(backend.RemoveOutputPort("Virus TI Synth"));
  EXPECT_FALSE(backend.RemoveOutputPort("Virus TI Synth"));
  ASSERT_EQ(out->GetPortCount(), 1u);
  EXPECT_EQ(out->GetPortName(0), "USB MIDI Out");
  EXPECT_THROW(out->OpenPort(1, "RtMidi Output"), MidiPortError);
  EXPECT_FALSE(out->IsPortOpen());

  auto in = backend.CreateIn("RtMidi Input Client", 100);
  EXPECT_EQ(in->GetPortCount(), 2u);
  EXPECT_EQ(in->GetPortName(1), "USB MIDI In");
  EXPECT_EQ(backend.LastOutClientName(), "RtMidi Output Client");
  EXPECT_EQ(backend.LastInClientName(), "RtMidi Input Client");
  EXPECT_EQ(backend.LastInQueueSizeLimit(), 100u);
  EXPECT_EQ(backend.CreatedOutCount(), 1);
  EXPECT_EQ(backend.CreatedInCount(), 1);
}

TEST_F(InProcessMidiTest, SentMessagesReachOnlyTheOpenPortWholeAndNothingIsKeptForLater) {
  auto out = backend.CreateOut("RtMidi Output Client");
  out->SendMessage({0xC0, 0x05});  // no port open: lost, also for a port opened later
  out->OpenPort(1, "RtMidi Output");
  EXPECT_EQ(backend.OpenOutputCount("USB MIDI Out"), 1);
  EXPECT_EQ(backend.LastOutOpenName(), "RtMidi Output");

  const Message dump = SysEx(267, 0x11);
  out->SendMessage(dump);
  out->SendMessage({});  // empty: nothing
  out->SendMessage({0xB0, 0x07, 0x64});
  // Each send is one whole entry in send order: the 267-byte dump is a single message, and the
  // empty send and the send made before opening add nothing.
  EXPECT_EQ(backend.Received("USB MIDI Out"), (std::vector<Message>{dump, {0xB0, 0x07, 0x64}}));
  EXPECT_TRUE(backend.Received("Virus TI Synth").empty());

  out->ClosePort();
  EXPECT_EQ(backend.OpenOutputCount("USB MIDI Out"), 0);
  out->SendMessage({0xF8});
  // Reopening on port 0 gets no copy of the 0xF8 sent while closed, and "USB MIDI Out" still holds
  // only its 2 messages.
  out->OpenPort(0, "RtMidi Output");
  EXPECT_TRUE(backend.Received("Virus TI Synth").empty());
  EXPECT_EQ(backend.Received("USB MIDI Out").size(), 2u);

  backend.RemoveOutputPort("Virus TI Synth");  // the device goes while open: sends go nowhere
  out->SendMessage({0xFA});
  backend.AddOutputPort("Virus TI Synth");
  // Adding the port back does not bring back the 0xFA sent while it was gone.
  EXPECT_TRUE(backend.Received("Virus TI Synth").empty());
}

// In IgnoreTypes, true drops that kind of message. Each case uses a fresh input object, so
// Inject's return, 1 or 0, says whether that one object got the message. 0xF1 counts as timing
// like 0xF8, and channel messages and 0xFA pass with all three flags set.
TEST_F(InProcessMidiTest, InjectedMessagesHonourTheInputFilter) {
  struct Case {
    const char* what;
    bool sysex, time, sense;  // IgnoreTypes arguments
    Message message;
    bool delivered;
  };
  const Message dump = SysEx(267, 0x22);
  const std::vector<Case> cases = {
      {"sysex passes when allowed", false, true, true, dump, true},
      {"sysex dropped when ignored", true, false, false, dump, false},
      {"clock dropped", false, true, true, {0xF8}, false},
      {"clock passes when timing allowed", false, false, true, {0xF8}, true},
      {"time code quarter frame is timing", false, true, false, {0xF1, 0x20}, false},
      {"active sensing dropped", false, true, true, {0xFE}, false},
      {"active sensing passes when allowed", false, true, false, {0xFE}, true},
      {"note on always passes", true, true, true, {0x92, 0x3C, 0x64}, true},
      {"start always passes", true, true, true, {0xFA}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = backend.CreateIn("RtMidi Input Client", 100);
    Inbox inbox;
    in->SetCallback(&Inbox::Callback, &inbox);
    in->IgnoreTypes(c.sysex, c.time, c.sense);
    in->OpenPort(0, "RtMidi Input");
    EXPECT_EQ(backend.Inject("Virus TI Synth", c.message), c.delivered ? 1 : 0);
    EXPECT_EQ(inbox.messages, c.delivered ? std::vector<Message>{c.message} : std::vector<Message>{});
  }
}

// With no IgnoreTypes call, sysex, 0xF8 and 0xFE are dropped and only the program change 0xC0 is
// delivered.
TEST_F(InProcessMidiTest, DefaultFilterDropsSysexTimingAndSensingAsTheLibraryDoes) {
  auto in = backend.CreateIn("RtMidi Input Client", 100);
  Inbox inbox;
  in->SetCallback(&Inbox::Callback, &inbox);
  in->OpenPort(0, "RtMidi Input");
  EXPECT_EQ(backend.Inject("Virus TI Synth", SysEx(10, 1)), 0);
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0xF8}), 0);
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0xFE}), 0);
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0xC0, 0x01}), 1);
}

// a and c are open on "Virus TI Synth", so OpenInputCount counts 2, yet Inject delivers to 1
// because c has no callback. b alone listens on "USB MIDI In".
TEST_F(InProcessMidiTest, InjectReachesOnlyOpenObjectsOfThatPortWithACallback) {
  auto a = backend.CreateIn("A", 100);
  auto b = backend.CreateIn("B", 100);
  auto c = backend.CreateIn("C", 100);
  Inbox ia, ib, ic;
  a->SetCallback(&Inbox::Callback, &ia);
  b->SetCallback(&Inbox::Callback, &ib);
  a->OpenPort(0, "RtMidi Input");
  b->OpenPort(1, "RtMidi Input");
  c->OpenPort(0, "RtMidi Input");  // no callback
  EXPECT_EQ(backend.OpenInputCount("Virus TI Synth"), 2);

  EXPECT_EQ(backend.Inject("Virus TI Synth", {0x90, 0x40, 0x7F}), 1);
  EXPECT_EQ(ia.messages.size(), 1u);
  EXPECT_TRUE(ib.messages.empty());

  // Clearing the callback stops delivery to an open object, and closing stops it even after the
  // callback is set again.
  a->SetCallback(nullptr, nullptr);
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0x80, 0x40, 0x00}), 0);
  a->SetCallback(&Inbox::Callback, &ia);
  a->ClosePort();
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0x80, 0x40, 0x00}), 0);
  // Destroying b while open takes it off its port: the count drops to 0 and nothing is delivered
  // there.
  b.reset();  // destroyed while open
  EXPECT_EQ(backend.Inject("USB MIDI In", {0x80, 0x40, 0x00}), 0);
  EXPECT_EQ(backend.OpenInputCount("USB MIDI In"), 0);
  EXPECT_EQ(backend.Inject("No Such Port", {0xFA}), 0);
}

// The plug-in answers a device message from inside its input callback: the callback runs on the
// injecting thread and may send at once.
TEST_F(InProcessMidiTest, CallbackMaySendAndCloseItsOwnPort) {
  // The callback sends and then closes its own input object during delivery. The test passes only
  // if Inject holds nothing that SendMessage or ClosePort waits on.
  struct Echo {
    platform::MidiOutPort* out;
    platform::MidiInPort* in;
    static void Callback(double, std::vector<unsigned char>* message, void* user) {
      auto* self = static_cast<Echo*>(user);
      self->out->SendMessage(*message);
      self->in->ClosePort();
    }
  };
  auto out = backend.CreateOut("RtMidi Output Client");
  auto in = backend.CreateIn("RtMidi Input Client", 100);
  Echo echo{out.get(), in.get()};
  out->OpenPort(0, "RtMidi Output");
  in->SetCallback(&Echo::Callback, &echo);
  in->OpenPort(0, "RtMidi Input");
  EXPECT_EQ(backend.Inject("Virus TI Synth", {0xB0, 0x01, 0x02}), 1);
  EXPECT_FALSE(in->IsPortOpen());
  EXPECT_EQ(backend.Received("Virus TI Synth"), (std::vector<Message>{{0xB0, 0x01, 0x02}}));
}

// A simulated device listens on a system output port: it sees every message in order, may call the
// backend from its observer (the backend's lock is not held), and after removal sees nothing.
TEST_F(InProcessMidiTest, OutputObserverSeesMessagesInOrderOutsideTheBackendLock) {
  std::vector<Message> seen;
  std::vector<size_t> keptWhenSeen;
  // Returns false for a name that is not an output port.
  EXPECT_FALSE(backend.SetOutputObserver("No Such Port", [](const Message&) {}));
  ASSERT_TRUE(backend.SetOutputObserver("Virus TI Synth", [&](const Message& m) {
    seen.push_back(m);
    keptWhenSeen.push_back(backend.Received("Virus TI Synth").size());  // would deadlock under the lock
  }));
  auto out = backend.CreateOut("RtMidi Output Client");
  auto other = backend.CreateOut("RtMidi Output Client");
  out->OpenPort(0, "RtMidi Output");
  other->OpenPort(1, "RtMidi Output");
  out->SendMessage({0xB0, 0x01, 0x02});
  other->SendMessage({0xC0, 0x05});  // another port: not seen
  out->SendMessage(SysEx(267, 0x11));
  EXPECT_EQ(seen, (std::vector<Message>{{0xB0, 0x01, 0x02}, SysEx(267, 0x11)}));
  // Sizes 1 and 2 show that each message is added to Received before the observer is called with
  // it.
  EXPECT_EQ(keptWhenSeen, (std::vector<size_t>{1, 2}));

  // nullptr removes the observer: the 0xFA is still kept, making 3, but seen stays at 2.
  ASSERT_TRUE(backend.SetOutputObserver("Virus TI Synth", nullptr));
  out->SendMessage({0xFA});
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(backend.Received("Virus TI Synth").size(), 3u);
}

// Many senders at once: the observer is never entered twice at a time and misses nothing, and
// removing it returns only when the call in flight has ended.
TEST_F(InProcessMidiTest, OutputObserverRunsOneCallAtATimeAndRemovalWaitsForIt) {
  // inside counts the observer calls in progress. A fetch_add that returns non-zero means another
  // call was already inside, which counts as an overlap.
  std::atomic<int> inside{0}, overlaps{0}, calls{0};
  std::atomic<bool> removed{false}, calledAfterRemoval{false};
  backend.SetOutputObserver("Virus TI Synth", [&](const Message&) {
    if (removed) calledAfterRemoval = true;
    if (inside.fetch_add(1) != 0) ++overlaps;
    std::this_thread::yield();
    ++calls;
    --inside;
  });
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::unique_ptr<platform::MidiOutPort>> outs;
  for (int t = 0; t < kThreads; ++t) {
    outs.push_back(backend.CreateOut("RtMidi Output Client"));
    outs.back()->OpenPort(0, "RtMidi Output");
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) outs[t]->SendMessage({0x90, 0x3C, 0x40});
    });
  }
  for (auto& th : threads) th.join();
  // 4 threads each sending 200 messages make 800 observer calls, none of them missed.
  EXPECT_EQ(calls.load(), kThreads * kPerThread);
  EXPECT_EQ(overlaps.load(), 0);

  std::thread sender([&] {
    for (int i = 0; i < 200; ++i) outs[0]->SendMessage({0x90, 0x3C, 0x40});
  });
  // Removal races the sender. removed is set only after SetOutputObserver returns, so an observer
  // call that sees it true started after removal had returned.
  backend.SetOutputObserver("Virus TI Synth", nullptr);
  removed = true;
  sender.join();
  EXPECT_FALSE(calledAfterRemoval.load());
}

TEST_F(InProcessMidiTest, SimulatedFailuresComeOutAsMidiPortError) {
  auto out = backend.CreateOut("RtMidi Output Client");
  auto in = backend.CreateIn("RtMidi Input Client", 100);

  // out and in are created before any flag is set, so the later groups still have objects to fail
  // on. SetFailures takes four flags in the order create, enumerate, open, send.
  backend.SetFailures({/*create*/ true, false, false, false});
  EXPECT_THROW(backend.CreateOut("x"), MidiPortError);
  EXPECT_THROW(backend.CreateIn("x", 100), MidiPortError);

  backend.SetFailures({false, /*enumerate*/ true, false, false});
  EXPECT_THROW(out->GetPortCount(), MidiPortError);
  EXPECT_THROW(in->GetPortName(0), MidiPortError);

  backend.SetFailures({false, false, /*open*/ true, false});
  EXPECT_THROW(out->OpenPort(0, "RtMidi Output"), MidiPortError);
  EXPECT_THROW(in->OpenPort(0, "RtMidi Input"), MidiPortError);
  // A failed open leaves the object closed.
  EXPECT_FALSE(out->IsPortOpen());

  backend.SetFailures({false, false, false, /*send*/ true});
  out->OpenPort(0, "RtMidi Output");
  EXPECT_THROW(out->SendMessage({0xFA}), MidiPortError);
  // An empty list clears all four flags.
  backend.SetFailures({});
  out->SendMessage({0xFC});  // the send lock was released by the failed send
  EXPECT_EQ(backend.Received("Virus TI Synth"), (std::vector<Message>{{0xFC}}));
}

}  // namespace
