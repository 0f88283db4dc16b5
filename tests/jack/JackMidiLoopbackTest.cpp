// The system backend on a real JACK server: the plug-in's port objects talk to a virtual device.
#include <algorithm>
#include <atomic>
#include <thread>

#include "JackTestSupport.h"

namespace {

using jacktest::Dump;
using jacktest::FindPort;
using jacktest::Message;
using jacktest::VirtualDevice;

class JackMidiLoopback : public jacktest::JackTest {};

TEST_F(JackMidiLoopback, DumpsAndProgramChangeReachTheDeviceWhole) {
  VirtualDevice& device = Device();
  platform::SetMidiBackend(nullptr);  // the default backend, following RAVAZED_MIDI_API=jack
  auto out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
  const int port = FindPort(*out, device.InPortName());
  ASSERT_GE(port, 0) << "device port not listed";
  out->OpenPort(static_cast<unsigned>(port), "RtMidi Output");
  ASSERT_TRUE(out->IsPortOpen());
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.Received()));

  const Message classic = Dump(267, 1), ti = Dump(524, 2), program = {0xC0, 0x05};
  out->SendMessage(classic);
  out->SendMessage(ti);
  out->SendMessage(program);
  EXPECT_EQ(device.WaitFor(3), (std::vector<Message>{classic, ti, program}));
}

TEST_F(JackMidiLoopback, InputReceivesDumpsWholeWithClockAndSensingFiltered) {
  VirtualDevice& device = Device();
  jacktest::Inbox inbox;  // outlives the input object, whose callback runs on JACK's thread
  auto in = platform::GetMidiBackend().CreateIn("RtMidi Input Client", 100);
  in->SetCallback(&jacktest::Inbox::Callback, &inbox);
  in->IgnoreTypes(false, true, true);
  const int port = FindPort(*in, device.OutPortName());
  ASSERT_GE(port, 0) << "device port not listed";
  in->OpenPort(static_cast<unsigned>(port), "RtMidi Input");
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { device.Send(m); }, inbox));

  const Message classic = Dump(267, 3), ti = Dump(524, 4), program = {0xC0, 0x05};
  for (const Message& m : {Message{0xF8}, classic, Message{0xF8}, Message{0xFE}, ti, Message{0xF8}, program}) {
    device.Send(m);
  }
  EXPECT_EQ(inbox.WaitFor(3), (std::vector<Message>{classic, ti, program}));
}

// The JACK output's ring takes one writer at a time; the port's send lock lets the main, render,
// input and worker threads send dumps at the same time.
TEST_F(JackMidiLoopback, DumpsFromSeveralThreadsArriveWhole) {
  VirtualDevice& device = Device();
  auto out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
  const int port = FindPort(*out, device.InPortName());
  ASSERT_GE(port, 0);
  out->OpenPort(static_cast<unsigned>(port), "RtMidi Output");
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.Received()));

  constexpr int kThreads = 8, kPerThread = 3;
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&out, &ready, t] {
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();  // start together
      for (int i = 0; i < kPerThread; ++i) out->SendMessage(Dump(t % 2 ? 524 : 267, static_cast<unsigned char>(t * 16 + i)));
    });
  }
  for (auto& th : threads) th.join();

  std::vector<Message> got = device.WaitFor(kThreads * kPerThread);
  ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kPerThread));
  std::vector<Message> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPerThread; ++i) expected.push_back(Dump(t % 2 ? 524 : 267, static_cast<unsigned char>(t * 16 + i)));
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(got, expected);
}

// A JACK cycle's MIDI buffer holds about 32 KB. A hundred TI dumps sent at once (52 KB) fill more than
// one cycle: a dump that no longer fits waits whole for the next. A SysEx longer than a whole cycle's
// buffer goes in pieces over several cycles, and the input port object joins them up to its F7.
TEST_F(JackMidiLoopback, MoreThanACycleHoldsArrivesWholeAndInOrder) {
  VirtualDevice& device = Device();
  auto out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
  const int port = FindPort(*out, device.SparePortName());
  ASSERT_GE(port, 0);
  out->OpenPort(static_cast<unsigned>(port), "RtMidi Output");
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.SpareReceived()));

  std::vector<Message> sent;
  for (int i = 0; i < 100; ++i) sent.push_back(Dump(524, static_cast<unsigned char>(i)));
  sent.push_back(Dump(40000, 0x55));  // longer than a cycle's buffer
  sent.push_back({0xC0, 0x05});
  for (int i = 0; i < 20; ++i) sent.push_back(Dump(267, static_cast<unsigned char>(i)));
  for (const Message& m : sent) out->SendMessage(m);
  EXPECT_EQ(device.SpareReceived().WaitFor(sent.size(), 5000), sent);
}

TEST_F(JackMidiLoopback, NothingSentWhileClosedArrivesLater) {
  VirtualDevice& device = Device();
  auto out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
  out->SendMessage(Dump(267, 9));  // no port open: must not wait in the library's buffer
  const int port = FindPort(*out, device.InPortName());
  ASSERT_GE(port, 0);
  out->OpenPort(static_cast<unsigned>(port), "RtMidi Output");
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.Received()));
  out->SendMessage({0xFA});
  EXPECT_EQ(device.WaitFor(1), (std::vector<Message>{{0xFA}}));
  EXPECT_EQ(device.WaitFor(2, 100).size(), 1u);
}

// Opening while a port is open keeps the first connection only: connecting the port to the second
// destination as well would send every message to two devices.
TEST_F(JackMidiLoopback, SecondOpenWhileOpenKeepsTheFirstConnectionOnly) {
  VirtualDevice& device = Device();
  auto out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
  const int port = FindPort(*out, device.InPortName());
  const int spare = FindPort(*out, device.SparePortName());
  ASSERT_GE(port, 0);
  ASSERT_GE(spare, 0);
  out->OpenPort(static_cast<unsigned>(port), "RtMidi Output");
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.Received()));
  out->OpenPort(static_cast<unsigned>(spare), "RtMidi Output");
  for (int i = 0; i < 10; ++i) out->SendMessage(jacktest::ConnectionProbe());  // would open the way, if any
  out->SendMessage({0xC0, 0x07});
  EXPECT_EQ(device.WaitFor(1), (std::vector<Message>{{0xC0, 0x07}}));
  EXPECT_TRUE(device.SpareReceived().WaitFor(1, 100).empty());
  EXPECT_FALSE(device.SpareReceived().WaitForProbe(0));
}

}  // namespace
