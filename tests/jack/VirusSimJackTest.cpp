// The simulated synthesizer over a real JACK server, on the system clock: in this process behind the
// plug-in's port objects, and as the virus-sim program driven through its command line.
#include <iterator>
#include <sstream>
#include <thread>

#include "ChildProcess.h"
#include "JackTestSupport.h"

namespace {

using jacktest::FindPort;
using jacktest::Inbox;
using jacktest::Message;

Message SingleRequest(int id, int bank, int program) {
  return {0xF0, 0x00, 0x20, 0x33, 0x01, static_cast<unsigned char>(id), 0x30, static_cast<unsigned char>(bank),
          static_cast<unsigned char>(program), 0xF7};
}

unsigned char Sum(const Message& m, size_t last) {
  unsigned s = 0;
  for (size_t i = 5; i <= last; ++i) s += m[i];
  return static_cast<unsigned char>(s & 0x7F);
}

// The plug-in's side: an output object on the device's MIDI in, an input object on its MIDI out that
// filters clock and sensing as the plug-in does.
class JackVirusSim : public jacktest::JackTest {
 protected:
  void Connect(const std::string& deviceIn, const std::string& deviceOut) {
    out = platform::GetMidiBackend().CreateOut("RtMidi Output Client");
    in = platform::GetMidiBackend().CreateIn("RtMidi Input Client", 100);
    in->SetCallback(&Inbox::Callback, &inbox);
    in->IgnoreTypes(false, true, true);
    const int outPort = FindPort(*out, deviceIn), inPort = FindPort(*in, deviceOut);
    ASSERT_GE(outPort, 0) << deviceIn << " not listed";
    ASSERT_GE(inPort, 0) << deviceOut << " not listed";
    out->OpenPort(static_cast<unsigned>(outPort), "RtMidi Output");
    in->OpenPort(static_cast<unsigned>(inPort), "RtMidi Input");
  }
  void TearDown() override {
    in.reset();  // its callback runs on JACK's thread until it is gone
    out.reset();
    jacktest::JackTest::TearDown();
  }
  Inbox inbox;
  std::unique_ptr<platform::MidiOutPort> out;
  std::unique_ptr<platform::MidiInPort> in;
};

TEST_F(JackVirusSim, ARequestIsAnsweredWithTheDumpOfThatPart) {
  platform::SetMidiBackend(nullptr);
  jacktest::VirtualDevice& device = Device();
  device.Sim().SetModel(5);
  Connect(device.InPortName(), device.OutPortName());
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { out->SendMessage(m); }, device.Received()));
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { device.Send(m); }, inbox));

  out->SendMessage(SingleRequest(0, 0, 5));
  out->SendMessage(SingleRequest(1, 0, 6));  // another ID: silence
  const std::vector<Message> got = inbox.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  const Message& dump = got[0];
  ASSERT_EQ(dump.size(), 524u);
  EXPECT_EQ(Message(dump.begin(), dump.begin() + 9), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x05}));
  EXPECT_EQ(std::string(dump.begin() + 249, dump.begin() + 259), "Part 06   ");
  EXPECT_EQ(dump[265], Sum(dump, 264));
  EXPECT_EQ(dump[522], Sum(dump, 521));
  EXPECT_TRUE(device.Sim().WaitForReceived(2, jacktest::kHung));
  EXPECT_TRUE(inbox.WaitFor(2, 200).size() == 1) << "answered at another ID";
}

// Two processes on the server: the program keeps a store it is sent, answers from it, shows what it
// received and sends on command.
TEST_F(JackVirusSim, TheProgramPlaysTheDeviceThroughItsCommandLine) {
  platform::SetMidiBackend(nullptr);
  const std::string name = jacktest::UniqueClientName("VirusSimProgram");
  testsupport::ChildProcess program(VIRUS_SIM_PROGRAM, {"--name", name, "--model", "5", "--id", "4"});
  ASSERT_TRUE(program.Running());
  const std::string in = program.Ask("port in").value_or("none");
  const std::string outName = program.Ask("port out").value_or("none");
  ASSERT_EQ(in, "ok " + name + " in:Device In");
  ASSERT_EQ(outName, "ok " + name + " out:Device Out");
  Connect(in.substr(3), outName.substr(3));
  if (HasFatalFailure()) return;

  // Both ways open: its probes reach us, ours reach it.
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message&) { program.Ask("send raw F0 7D 01 F7"); }, inbox));
  ASSERT_TRUE(jacktest::RepeatUntil([&] { out->SendMessage(jacktest::ConnectionProbe()); },
                                    [&] { return program.Ask("probes").value_or("ok 0") != "ok 0"; }));

  out->SendMessage(SingleRequest(4, 0, 0));
  ASSERT_EQ(inbox.WaitFor(1).size(), 1u);
  const Message factory = inbox.WaitFor(1)[0];
  ASSERT_EQ(factory.size(), 524u);
  ASSERT_EQ(program.Ask("clear").value_or("none"), "ok");
  inbox.Clear();

  Message store = factory;
  std::copy_n("From JACK ", 10, store.begin() + 249);
  store[7] = 2;
  store[8] = 3;
  store[265] = Sum(store, 264);
  store[522] = Sum(store, 521);
  out->SendMessage(store);
  out->SendMessage(SingleRequest(4, 2, 3));
  EXPECT_EQ(program.Ask("wait 2 " + std::to_string(jacktest::kHung)).value_or("none"), "ok 2");
  ASSERT_EQ(inbox.WaitFor(1).size(), 1u);
  EXPECT_EQ(inbox.WaitFor(1)[0], store);

  ASSERT_EQ(program.Ask("received").value_or("none"), "ok 2");
  std::istringstream first(program.ReadLine(jacktest::kHung).value_or(""));
  EXPECT_EQ(std::distance(std::istream_iterator<std::string>(first), std::istream_iterator<std::string>()), 1 + 524);
  EXPECT_NE(program.ReadLine(jacktest::kHung).value_or("").find(" F0 00 20 33 01 04 30 02 03 F7"), std::string::npos);
  EXPECT_EQ(program.Ask("refusals").value_or("none"), "ok 0");

  EXPECT_EQ(program.Ask("send param 0x70 0 0x28 0x11").value_or("none"), "ok");
  EXPECT_EQ(inbox.WaitFor(2).back(), (Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x04, 0x70, 0x00, 0x28, 0x11, 0xF7}));
  EXPECT_EQ(program.Ask("quit").value_or("none"), "ok bye");
  EXPECT_EQ(program.Wait(jacktest::kHung), 0);
}

}  // namespace
