// The simulator on the in-process ports: answers, silence, misbehaviour, records, virtual and real time.
#include "VirusSim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SimTestSupport.h"

namespace {

using simtest::ChecksumsHold;
using simtest::EditorPorts;
using simtest::Message;
using simtest::Param;
using simtest::Request;
using virussim::Behaviour;
using virussim::VirusSim;

// With a null clock the simulator runs in real time, as the SimInRealTime tests use it.
std::unique_ptr<VirusSim> MakeSim(platform::InProcessMidiBackend& backend, platform::VirtualClock* clock, int model = 0) {
  VirusSim::Options options;
  options.model = model;
  options.virtualClock = clock;
  return std::make_unique<VirusSim>(std::make_unique<virussim::InProcessSimPorts>(backend), options);
}

// The virtual clock starts at 1000 ms. Members are built in declaration order, so the clock is
// installed before the simulator and the editor's ports exist.
class SimInVirtualTime : public ::testing::Test {
 protected:
  platform::InProcessMidiBackend backend;
  platform::VirtualClock clock{1000};
  platform::ScopedClock scoped{clock};
  std::unique_ptr<VirusSim> sim = MakeSim(backend, &clock);
  EditorPorts editor{backend, *sim};

  // The device's own answer to a request, as it stands now.
  Message Proper(int bank, int program) {
    return sim->WithDevice([&](virussim::VirusDevice& d) { return d.SingleDump(bank, program); });
  }
};

// With the default 10 ms delay, the request is recorded at 1000 and answered at 1010. The answer
// is delivered during the Sleep that reaches 1010, on the sleeping test thread, never inside the
// send.
TEST_F(SimInVirtualTime, AnswersAtItsIdAfterItsDelayFromTheSleepingThread) {
  editor.Send(Request(0, 0x30, 0, 3));
  EXPECT_TRUE(editor.Got().empty()) << "answered inside the send";
  Sleep(5);
  EXPECT_TRUE(editor.Got().empty()) << "answered before its delay";
  Sleep(5);
  ASSERT_EQ(editor.Got().size(), 1u);
  const Message dump = editor.Got()[0];
  EXPECT_EQ(dump, Proper(0, 3));
  EXPECT_EQ(editor.Threads()[0], std::this_thread::get_id());
  EXPECT_FALSE(editor.DeliveredInsideSend());
  ASSERT_EQ(sim->Received().size(), 1u);
  EXPECT_EQ(sim->Received()[0].timeMs, 1000u);
  ASSERT_EQ(sim->Sent().size(), 1u);
  EXPECT_EQ(sim->Sent()[0].timeMs, 1010u);

  // Another ID: recorded, never answered.
  editor.Send(Request(1, 0x30, 0, 3));
  // Fifty sleeps of 200 ms are 10 seconds of virtual time, well past any delay, yet nothing more
  // arrives and no answer stays pending.
  for (int i = 0; i < 50; ++i) Sleep(200);
  EXPECT_EQ(editor.Got().size(), 1u);
  EXPECT_EQ(sim->ReceivedCount(), 2u);
  EXPECT_EQ(sim->Pending(), 0u);
}

// Each case asks for bank 0 program 2 and compares what arrives with the device's own dump of it,
// taken after the case ran.
TEST_F(SimInVirtualTime, MisbehavesAsToldInEveryAnswer) {
  using Got = std::vector<Message>;
  struct Case {
    const char* name;
    std::function<void(Behaviour&)> set;
    int model;
    int requestId;
    std::function<void(const Got& got, const Message& proper)> check;
  };
  const Case cases[] = {
      {"never", [](Behaviour& b) { b.answer = false; }, 0, 0, [](const Got& got, const Message&) { EXPECT_TRUE(got.empty()); }},
      {"twice", [](Behaviour& b) { b.copies = 2; }, 0, 0,
       [](const Got& got, const Message& proper) { EXPECT_EQ(got, (Got{proper, proper})); }},
      {"omni", [](Behaviour& b) { b.omni = true; }, 0, 9,
       [](const Got& got, const Message& proper) { EXPECT_EQ(got, (Got{proper})); }},
      {"at another ID", [](Behaviour& b) { b.answerId = 9; }, 0, 0,
       [](const Got& got, const Message&) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0][5], 9);
         EXPECT_TRUE(ChecksumsHold(got[0]));
       }},
      {"wrong checksum", [](Behaviour& b) { b.wrongChecksum = true; }, 0, 0,
       [](const Got& got, const Message& proper) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0][265], (proper[265] + 1) & 0x7F);
         EXPECT_TRUE(std::equal(proper.begin(), proper.begin() + 265, got[0].begin()));
       }},
      {"wrong checksums, TI", [](Behaviour& b) { b.wrongChecksum = true; }, 5, 0,
       [](const Got& got, const Message& proper) {
         ASSERT_EQ(got.size(), 1u);
         ASSERT_EQ(got[0].size(), 524u);
         EXPECT_NE(got[0][265], proper[265]);
         EXPECT_NE(got[0][522], simtest::Sum(got[0], 521));
       }},
      {"truncated", [](Behaviour& b) { b.truncateTo = 100; }, 0, 0,
       [](const Got& got, const Message& proper) {
         ASSERT_EQ(got.size(), 1u);
         ASSERT_EQ(got[0].size(), 100u);
         EXPECT_EQ(got[0].back(), 0xF7);
         EXPECT_TRUE(std::equal(proper.begin(), proper.begin() + 99, got[0].begin()));
       }},
      {"wrong command byte", [](Behaviour& b) { b.garbage = Behaviour::Garbage::WrongCommand; }, 0, 0,
       [](const Got& got, const Message&) {
         ASSERT_EQ(got.size(), 1u);
         EXPECT_EQ(got[0][6], 0x14);
         EXPECT_TRUE(ChecksumsHold(got[0]));
       }},
      {"an 11-byte message first", [](Behaviour& b) { b.garbage = Behaviour::Garbage::ElevenByteFirst; }, 0, 0,
       [](const Got& got, const Message& proper) {
         ASSERT_EQ(got.size(), 2u);
         EXPECT_EQ(got[0], Param(0, 0x70, 2, 0x28, proper[49]));  // part 2's cutoff, as it stands
         EXPECT_EQ(got[1], proper);
       }},
      {"clock bytes between", [](Behaviour& b) { b.clockBytes = 2; }, 0, 0,
       [](const Got& got, const Message& proper) { EXPECT_EQ(got, (Got{{0xF8}, {0xF8}, proper})); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Behaviour b;
    c.set(b);
    platform::InProcessMidiBackend caseBackend;  // fresh ports: nothing left over from the case before
    // Each case gets its own backend and simulator but shares the fixture's clock, so time keeps
    // moving on across the cases.
    auto caseSim = MakeSim(caseBackend, &clock, c.model);
    caseSim->SetBehaviour(b);
    EditorPorts caseEditor(caseBackend, *caseSim);
    caseEditor.Send(Request(c.requestId, 0x30, 0, 2));
    // 600 ms of virtual time, enough for the default delay and for every queued copy or extra
    // byte.
    for (int i = 0; i < 3; ++i) Sleep(200);
    c.check(caseEditor.Got(), caseSim->WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 2); }));
  }
}

// With no delay and afterPolls 3, the answer is released by the third sleep. The observer is told
// of every sleep, each lasting 200 ms.
TEST_F(SimInVirtualTime, AnswersAfterNPollsAndTheObserverSeesEverySleep) {
  Behaviour b;
  b.afterPolls = 3;
  b.delayMs = 0;
  sim->SetBehaviour(b);
  std::vector<uint32_t> polls;
  sim->SetPollObserver([&](uint32_t ms) { polls.push_back(ms); });
  editor.Send(Request(0, 0x31, 0, 0));
  int sleeps = 0;
  // The limit of 10 sleeps ends the loop if the answer never comes, so the count check fails
  // instead of hanging.
  while (editor.Got().empty() && sleeps < 10) {
    Sleep(200);
    ++sleeps;
  }
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(polls, (std::vector<uint32_t>{200, 200, 200}));
  ASSERT_EQ(editor.Got().size(), 1u);
  EXPECT_EQ(editor.Got()[0].size(), 267u);
}

// Channel messages are not echoed by default. Once echoChannel is set, control and program changes
// come back unchanged, but the clock byte F8 does not.
TEST_F(SimInVirtualTime, EchoesChannelMessagesOnlyWhenTold) {
  editor.Send({0xB0, 0x07, 0x64});
  Sleep(1);
  EXPECT_TRUE(editor.Got().empty());
  Behaviour b;
  b.echoChannel = true;
  sim->SetBehaviour(b);
  editor.Send({0xB1, 0x07, 0x64});
  editor.Send({0xC2, 0x03});
  editor.Send({0xF8});  // not a channel message
  Sleep(1);
  EXPECT_EQ(editor.Got(), (std::vector<Message>{{0xB1, 0x07, 0x64}, {0xC2, 0x03}}));
}

// Each record keeps the whole message and the clock time at its arrival: 1000, then 1100 and 1250
// after the advances.
TEST_F(SimInVirtualTime, RecordsEveryMessageWholeInOrderWithTheClockTime) {
  const Message dump = Proper(1, 4);
  editor.Send({0xF8});
  clock.Advance(100);
  editor.Send(dump);
  clock.Advance(150);
  editor.Send({0x90, 0x3C, 0x40});
  // Recording happens inside the send, so the third record is there without any wait. A fourth
  // never comes.
  ASSERT_TRUE(sim->WaitForReceived(3, 0));
  EXPECT_FALSE(sim->WaitForReceived(4, 20));
  const std::vector<VirusSim::Record> got = sim->Received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].bytes, Message{0xF8});
  EXPECT_EQ(got[1].bytes, dump);
  EXPECT_EQ(got[1].timeMs, 1100u);
  EXPECT_EQ(got[2].timeMs, 1250u);

  // From two threads at once: all of them, each thread's in its order.
  sim->ClearReceived();
  constexpr int kEach = 200;
  auto second = backend.CreateOut("second editor");
  // A second output on the device's input port, so that two threads send at once.
  second->OpenPort(0, sim->InPortName());
  std::thread other([&] {
    for (int i = 0; i < kEach; ++i) second->SendMessage({0xB1, 0x01, static_cast<unsigned char>(i & 0x7F)});
  });
  for (int i = 0; i < kEach; ++i) editor.Send({0xB0, 0x01, static_cast<unsigned char>(i & 0x7F)});
  other.join();
  ASSERT_TRUE(sim->WaitForReceived(2 * kEach, 2000));
  int next[2] = {0, 0};
  // The status low nibble tells the threads apart: channel 0 is the editor, channel 1 is the other
  // thread. Each thread's values must appear as 0, 1, 2 and so on, modulo 128, in its own order.
  for (const Message& m : sim->ReceivedMessages()) {
    const int t = m[0] & 0x0F;
    EXPECT_EQ(m[2], next[t]++ & 0x7F);
  }
}

// A transfer job's wait loop: request, then sleep and poll until the reply has come or the limit.
// The same script gives the same records every time.
struct RunResult {
  // For each request, the number of sleeps until a reply came, or 30 when none did.
  std::vector<int> sleepsToReply;
  std::vector<uint64_t> receivedAt, sentAt;
  uint64_t endMs;
  bool operator==(const RunResult& o) const {
    return sleepsToReply == o.sleepsToReply && receivedAt == o.receivedAt && sentAt == o.sentAt && endMs == o.endMs;
  }
};

// The simulator answers after two polls. Even parts sleep 200 ms and odd parts 300 ms, so both
// lengths of sleep are tried.
RunResult RunScript() {
  platform::InProcessMidiBackend backend;
  platform::VirtualClock clock(0);
  platform::ScopedClock scoped(clock);
  auto sim = MakeSim(backend, &clock, 5);
  Behaviour b;
  b.afterPolls = 2;
  sim->SetBehaviour(b);
  EditorPorts editor(backend, *sim);
  std::atomic<size_t> replies{0};
  editor.onMessage = [&](const Message&) { ++replies; };
  RunResult r;
  std::thread job([&] {
    for (int part = 0; part < 6; ++part) {
      const size_t before = replies;
      // Part 4 goes to ID 7, which the device at ID 0 ignores. Its loop runs all 30 sleeps.
      editor.Send(Request(part == 4 ? 7 : 0, 0x30, 0, part));  // part 4: another ID, times out
      int sleeps = 0;
      while (replies == before && sleeps < 30) {
        Sleep(part % 2 ? 300 : 200);
        ++sleeps;
      }
      r.sleepsToReply.push_back(sleeps);
    }
  });
  job.join();
  for (const auto& rec : sim->Received()) r.receivedAt.push_back(rec.timeMs);
  for (const auto& rec : sim->Sent()) r.sentAt.push_back(rec.timeMs);
  r.endMs = clock.NowMs();
  return r;
}

TEST(SimDeterminism, RunsInVirtualTimeAreTheSameEveryTime) {
  const RunResult first = RunScript();
  // Every addressed request takes two sleeps, and part 4 takes the full 30. Only five of the six
  // requests are answered.
  EXPECT_EQ(first.sleepsToReply, (std::vector<int>{2, 2, 2, 2, 30, 2}));
  EXPECT_EQ(first.sentAt.size(), 5u);
  // Three more runs must match the first in every sleep count, record time and end time.
  for (int run = 0; run < 3; ++run) EXPECT_TRUE(RunScript() == first) << "run " << run;
}

// Each case checks Got without any sleep, so the command must have delivered its message before it
// returned.
TEST_F(SimInVirtualTime, CommandsSendTheDevicesOwnMessagesAtOnce) {
  struct Case {
    const char* name;
    int model;
    std::function<void(VirusSim&)> command;
    std::function<Message(VirusSim&)> expected;
  };
  auto fixed = [](Message m) { return [m](VirusSim&) { return m; }; };
  const Case cases[] = {
      {"parameter change", 0, [](VirusSim& s) { s.SendParameterChange(0x70, 1, 0x28, 0x40); }, fixed(Param(0, 0x70, 1, 0x28, 0x40))},
      {"control change", 0, [](VirusSim& s) { s.SendControlChange(2, 74, 10); }, fixed({0xB2, 0x4A, 0x0A})},
      {"program change notification", 0, [](VirusSim& s) { s.SendProgramChangeNotification(3, 9); },
       fixed(Param(0, 0x72, 3, 0x21, 9))},
      {"part select, classic", 0, [](VirusSim& s) { s.SendPartSelect(5); }, fixed(Param(0, 0x72, 0x40, 0x7B, 5))},
      {"part select, TI", 5, [](VirusSim& s) { s.SendPartSelect(5); }, fixed(Param(0, 0x72, 0x40, 0x1D, 5))},
      {"single dump", 5, [](VirusSim& s) { EXPECT_TRUE(s.SendSingleDump(2, 7)); },
       [](VirusSim& s) { return s.WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(2, 7); }); }},
      {"multi dump", 0, [](VirusSim& s) { EXPECT_TRUE(s.SendMultiDump(1, 1)); },
       [](VirusSim& s) { return s.WithDevice([](virussim::VirusDevice& d) { return d.MultiDump(1, 1); }); }},
      {"global dump", 0, [](VirusSim& s) { s.SendGlobalDump(); },
       [](VirusSim& s) { return s.WithDevice([](virussim::VirusDevice& d) { return d.GlobalDump(); }); }},
      {"raw bytes", 0, [](VirusSim& s) { s.SendRaw({0xFA}); }, fixed({0xFA})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::InProcessMidiBackend caseBackend;
    auto caseSim = MakeSim(caseBackend, &clock, c.model);
    EditorPorts caseEditor(caseBackend, *caseSim);
    c.command(*caseSim);
    EXPECT_EQ(caseEditor.Got(), std::vector<Message>{c.expected(*caseSim)});
  }
  // What its own controls send, the device has done itself.
  sim->SendParameterChange(0x70, 1, 0x28, 0x40);
  sim->SendProgramChangeNotification(3, 9);
  sim->WithDevice([](virussim::VirusDevice& d) {
    EXPECT_EQ(d.EditBufferValue(1, 0x70, 0x28), 0x40);
    EXPECT_EQ(d.SingleName(0, 3), "Bnk01-009 ");
  });
  // Bank 0 has no program 16, so the dump is not sent and the call returns false.
  EXPECT_FALSE(sim->SendSingleDump(0, 16));
}

TEST_F(SimInVirtualTime, RefusalsAreKeptWithTheirReason) {
  Message dump = Proper(1, 0);
  // Changing the bank byte without fixing the checksum makes the device refuse the dump.
  dump[7] = 2;  // bank changed, checksum not
  editor.Send(dump);
  const std::vector<std::string> refusals = sim->Refusals();
  ASSERT_EQ(refusals.size(), 1u);
  // A refusal gives the message's first nine bytes in hex, its length and the reason.
  EXPECT_NE(refusals[0].find("F0 00 20 33 01 00 10 02 00 (267 bytes): refused: checksum"), std::string::npos)
      << refusals[0];
  // Clearing the received records also clears the refusals.
  sim->ClearReceived();
  EXPECT_TRUE(sim->Refusals().empty());
}

// Real time: the simulator's own thread answers, never the sender inside its send; the editor may send
// to the device from inside the delivery.
TEST(SimInRealTime, AnswersComeFromItsOwnThreadAndTheEditorMaySendWhileTakingThem) {
  // A null clock means real time, so answers come from the simulator's own thread.
  platform::InProcessMidiBackend backend;
  auto sim = MakeSim(backend, nullptr);
  EditorPorts editor(backend, *sim);
  std::atomic<bool> askedForGlobal{false};
  editor.onMessage = [&](const Message& m) {
    // The exchange makes sure the global request is sent only once, from inside the delivery of
    // the first single dump.
    if (m.size() == 267 && m[6] == 0x10 && !askedForGlobal.exchange(true)) editor.Send(simtest::GlobalRequest(0));
  };
  editor.Send(Request(0, 0x30, 0, 1));
  ASSERT_TRUE(editor.WaitFor(2));
  const std::vector<Message> got = editor.Got();
  EXPECT_EQ(got[0][6], 0x10);
  EXPECT_EQ(got[1][6], 0x12);
  // No delivery ran on the test thread, and none came inside a Send.
  for (std::thread::id t : editor.Threads()) EXPECT_NE(t, std::this_thread::get_id());
  EXPECT_FALSE(editor.DeliveredInsideSend());
  EXPECT_TRUE(sim->WaitForReceived(2, 0));
}

TEST(SimInRealTime, GoesAwayWithAnswersStillWaiting) {
  platform::InProcessMidiBackend backend;
  auto sim = MakeSim(backend, nullptr);
  EditorPorts editor(backend, *sim);
  Behaviour b;
  // A delay of a minute keeps the answer waiting while the simulator is destroyed.
  b.delayMs = 60000;
  sim->SetBehaviour(b);
  editor.Send(Request(0, 0x30, 0, 1));
  EXPECT_EQ(sim->Pending(), 1u);
  sim.reset();
  // With the simulator gone, a send to its port neither answers nor delivers anything.
  editor.Send(Request(0, 0x30, 0, 1));  // the device's port is gone: nothing happens
  EXPECT_TRUE(editor.Got().empty());
}

}  // namespace
