#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "IKitBase.h"
#include "InProcessMidiBackend.h"
#include "PlatformLog.h"
#include "TestPlug.h"

namespace {

using Message = std::vector<unsigned char>;
using Names = std::vector<std::string>;

class MidiPortsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMidiBackend(&backend);
    previousSink = platform::SetLogSink([this](const std::string& line) { log.push_back(line); });
    plug = std::make_unique<TestPlug>();
  }
  void TearDown() override {
    plug.reset();  // the port objects go before the backend
    platform::SetLogSink(previousSink);
    platform::SetMidiBackend(nullptr);
  }
  // Builds both lists with the given system ports.
  void ListPorts(const Names& outs, const Names& ins) {
    for (const auto& n : outs) backend.AddOutputPort(n);
    for (const auto& n : ins) backend.AddInputPort(n);
    plug->getExternalMIDIOutNames();
    plug->getExternalMIDIInNames();
  }
  int OpenOut(int index, const std::string& name) { return plug->setExternalMIDIOut(index, name.c_str()); }

  platform::InProcessMidiBackend backend;
  std::unique_ptr<TestPlug> plug;
  std::vector<std::string> log;
  platform::LogSink previousSink;
};

TEST_F(MidiPortsTest, ListsAreLedByResetAndCachedForGood) {
  ListPorts({"A", "B"}, {"Virus In"});
  EXPECT_EQ(plug->getExternalMIDIOutNames(), (Names{"Reset MIDI Device", "A", "B"}));
  EXPECT_EQ(plug->getExternalMIDIInNames(), (Names{"Reset MIDI Device", "Virus In"}));
  EXPECT_EQ(backend.LastOutClientName(), "RtMidi Output Client");
  EXPECT_EQ(backend.LastInClientName(), "RtMidi Input Client");
  EXPECT_EQ(backend.LastInQueueSizeLimit(), 100u);

  backend.AddOutputPort("C");
  EXPECT_EQ(plug->getExternalMIDIOutNames().size(), 3u);  // a port added later is not offered
  EXPECT_EQ(backend.CreatedOutCount(), 1);
}

TEST_F(MidiPortsTest, OpenByNameCloseAndUnknownNames) {
  ListPorts({"A", "B"}, {});
  int index = 2;
  EXPECT_EQ(plug->setExternalMIDIOut(index, "B"), 2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(backend.OpenOutputCount("B"), 1);
  EXPECT_EQ(backend.LastOutOpenName(), "RtMidi Output");

  // Choosing another entry closes the open port first.
  EXPECT_EQ(OpenOut(1, "A"), 1);
  EXPECT_EQ(backend.OpenOutputCount("B"), 0);
  EXPECT_EQ(backend.OpenOutputCount("A"), 1);

  // Index 0 closes, whatever the name.
  EXPECT_EQ(OpenOut(0, "A"), 0);
  EXPECT_EQ(backend.OpenOutputCount("A"), 0);

  // "Reset MIDI Device" opens nothing.
  EXPECT_EQ(OpenOut(1, "Reset MIDI Device"), 0);
  EXPECT_EQ(backend.OpenOutputCount("A") + backend.OpenOutputCount("B"), 0);

  // An unknown name opens nothing, writes 0 back and says so in the log; an open port stays closed.
  OpenOut(1, "A");
  index = 1;
  EXPECT_EQ(plug->setExternalMIDIOut(index, "Nowhere"), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(backend.OpenOutputCount("A"), 0);
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("Nowhere"), std::string::npos);
}

TEST_F(MidiPortsTest, InputPortDeliversShortMessagesAndSysExApart) {
  ListPorts({}, {"Virus Out"});
  int index = 1;
  EXPECT_EQ(plug->setExternalMIDIIn(index, "Virus Out"), 1);
  EXPECT_EQ(backend.LastInOpenName(), "RtMidi Input");

  backend.Inject("Virus Out", {0x92, 60, 100});  // note on, channel 3
  backend.Inject("Virus Out", {0xC0, 5});        // program change: data 2 = 0
  backend.Inject("Virus Out", {0xF8});           // MIDI clock: filtered out
  backend.Inject("Virus Out", {0xFE});           // active sensing: filtered out
  Message dump(267, 0x11);
  dump.front() = 0xF0;
  dump.back() = 0xF7;
  backend.Inject("Virus Out", dump);

  ASSERT_EQ(plug->midi.size(), 2u);
  EXPECT_EQ(plug->midi[0].mStatus, 0x92);
  EXPECT_EQ(plug->midi[0].mData1, 60);
  EXPECT_EQ(plug->midi[0].mData2, 100);
  EXPECT_EQ(plug->midi[0].mOffset, 0);
  EXPECT_EQ(plug->midi[1].mStatus, 0xC0);
  EXPECT_EQ(plug->midi[1].mData1, 5);
  EXPECT_EQ(plug->midi[1].mData2, 0);
  EXPECT_EQ(plug->midiFromPort, (std::vector<bool>{true, true}));
  ASSERT_EQ(plug->sysex.size(), 1u);
  EXPECT_EQ(plug->sysex[0], dump);  // one record of 267 bytes
  EXPECT_TRUE(plug->sysexFromPort[0]);

  // The split is by length alone: a three-byte message starting F0 is a short message.
  backend.Inject("Virus Out", {0xF0, 0x01, 0xF7});
  EXPECT_EQ(plug->midi.size(), 3u);
  EXPECT_EQ(plug->sysex.size(), 1u);
}

TEST_F(MidiPortsTest, SendsFrameBytesAsTheDeviceExpects) {
  ListPorts({"Virus In"}, {});
  OpenOut(1, "Virus In");

  IMidiMsg cc, pc, at;
  cc.MakeControlChangeMsg(7, 0.5, 2);
  pc.MakeProgramChangeMsg(5 / 127.0, 1);
  at = IMidiMsg(0, 0xD0, 40, 99);
  EXPECT_TRUE(plug->SendMidiMsgToPort(&cc));
  EXPECT_TRUE(plug->SendMidiMsgToPort(&pc));
  EXPECT_TRUE(plug->SendMidiMsgToPort(&at));

  const uint8 bare[] = {0x00, 0x20, 0x33, 0x01, 0x10};
  const uint8 framed[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0xF7};
  EXPECT_TRUE(plug->SendMidiSysexToPort(bare, 5));
  EXPECT_TRUE(plug->SendMidiSysexToPort(framed, 7));
  const uint8 open[] = {0xF0, 0x00, 0x20};  // starts with F0: sent as it is, no F7 added
  EXPECT_TRUE(plug->SendMidiSysexToPort(open, 3));
  EXPECT_TRUE(plug->SendMidiSysex2ToPort({0xFA}));
  EXPECT_TRUE(plug->SendPatchSysexToPort(bare, 5));

  const Message frame(framed, framed + 7);
  const std::vector<Message> expected = {
      {0xB2, 7, 63}, {0xC1, 5}, {0xD0, 40}, frame, frame, {0xF0, 0x00, 0x20}, {0xFA},
      {0x00, 0x20, 0x33, 0x01, 0x10}};
  EXPECT_EQ(backend.Received("Virus In"), expected);

  // The base class's own sends send nothing.
  IKitBase& base = *plug;
  EXPECT_FALSE(base.SendMidiSysex(bare, 5));
  EXPECT_FALSE(base.SendMidiMsg(&cc));
  EXPECT_FALSE(base.SendMidiSysex2({0xFA}));
  EXPECT_EQ(backend.Received("Virus In").size(), expected.size());
}

// The cached list keeps the menus' positions, but the port is found by name in the system's list as
// it is when opening: a restored name opens that port and no other, and the cache is never read past
// its end.
TEST_F(MidiPortsTest, PortListThatChangedSinceCachedOpensTheNamedPort) {
  ListPorts({"A", "B"}, {});
  backend.RemoveOutputPort("A");
  backend.AddOutputPort("C");  // system: B (0), C (1); cached: Reset, A, B

  EXPECT_EQ(OpenOut(1, "B"), 2);
  EXPECT_EQ(backend.OpenOutputCount("B"), 1);
  EXPECT_EQ(backend.OpenOutputCount("C"), 0);

  // A port that has gone opens nothing.
  int index = 1;
  EXPECT_EQ(plug->setExternalMIDIOut(index, "A"), 0);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(backend.OpenOutputCount("B"), 0);

  // More system ports than cached entries: a name not cached is unknown, and nothing is read past
  // the cached list.
  backend.AddOutputPort("D");
  backend.AddOutputPort("E");
  EXPECT_EQ(OpenOut(1, "E"), 0);
  EXPECT_EQ(backend.OpenOutputCount("E"), 0);
  EXPECT_EQ(OpenOut(2, "B"), 2);
  EXPECT_EQ(backend.OpenOutputCount("B"), 1);
}

TEST_F(MidiPortsTest, LongPortNamesOpenThroughTheirCutDisplayText) {
  const std::string longName =
      "a2j:Zizadi Virus TI Synth [24] (capture): Zizadi Virus TI Synth MIDI 1 Port";
  ListPorts({"Short", longName}, {});
  EXPECT_EQ(plug->getExternalMIDIOutNames()[2], longName);  // the list keeps the whole name

  IParam menu;
  menu.InitEnum("MIDI Out", 0, 3);
  for (int i = 0; i < 3; ++i) menu.SetDisplayText(i, plug->getExternalMIDIOutNames()[i].c_str());
  const std::string shown = menu.GetDisplayText(2);
  ASSERT_EQ(shown.size(), 55u);

  EXPECT_EQ(OpenOut(2, shown), 2);
  EXPECT_EQ(backend.OpenOutputCount(longName), 1);
}

TEST_F(MidiPortsTest, LibraryFailuresAreContained) {
  ListPorts({"A"}, {"X"});

  platform::InProcessMidiBackend::Failures f;
  f.open = true;
  backend.SetFailures(f);
  int index = 1;
  EXPECT_EQ(plug->setExternalMIDIOut(index, "A"), 0);
  EXPECT_EQ(index, 0);
  index = 1;
  EXPECT_EQ(plug->setExternalMIDIIn(index, "X"), 0);
  EXPECT_FALSE(log.empty());

  backend.SetFailures({});
  EXPECT_EQ(OpenOut(1, "A"), 1);
  f = {};
  f.send = true;
  backend.SetFailures(f);
  const uint8 bytes[] = {0x00, 0x20};
  EXPECT_FALSE(plug->SendMidiSysexToPort(bytes, 2));
  backend.SetFailures({});
}

TEST_F(MidiPortsTest, NoMidiSystemLeavesOnlyTheResetEntryAndInertPorts) {
  platform::InProcessMidiBackend::Failures f;
  f.create = true;
  backend.SetFailures(f);
  backend.AddOutputPort("A");
  const std::vector<std::string> onlyReset = {"Reset MIDI Device"};
  EXPECT_EQ(plug->getExternalMIDIOutNames(), onlyReset);
  EXPECT_EQ(plug->getExternalMIDIInNames(), onlyReset);
  EXPECT_EQ(plug->mMidiOut, nullptr);
  EXPECT_EQ(plug->mMidiIn, nullptr);
  EXPECT_FALSE(log.empty());

  EXPECT_EQ(OpenOut(1, "A"), 0);
  const uint8 bytes[] = {0xF8};
  EXPECT_FALSE(plug->SendMidiSysex2ToPort({0xF8}));
  EXPECT_FALSE(plug->SendPatchSysexToPort(bytes, 1));

  // A further object takes the failed list, and its log says why.
  const auto listingFailures = [this] {
    return std::count_if(log.begin(), log.end(), [](const std::string& l) {
      return l.rfind("MIDI output ports could not be listed: ", 0) == 0;
    });
  };
  const auto failuresBefore = listingFailures();
  TestPlug other;
  EXPECT_EQ(other.getExternalMIDIOutNames(), onlyReset);
  EXPECT_EQ(listingFailures(), failuresBefore + 1);

  // An enumeration failure keeps the list as far as it was built.
  f = {};
  f.enumerate = true;
  backend.SetFailures(f);
  EXPECT_EQ(other.refreshExternalMIDIOutNames(), onlyReset);
  EXPECT_EQ(other.mMidiOut, nullptr);
  // ... and is not built again once the system answers, until the object asks afresh.
  backend.SetFailures({});
  EXPECT_EQ(other.getExternalMIDIOutNames(), onlyReset);
  EXPECT_EQ(other.mMidiOut, nullptr);
  EXPECT_EQ(other.refreshExternalMIDIOutNames(), (Names{"Reset MIDI Device", "A"}));
}

// The system's ports are read once for every object of the process, through a client of their own;
// an object that asks afresh reads them again, for itself and for the objects that list them after
// it. An object's own client is made when it first opens a port, and finds the port by name.
TEST_F(MidiPortsTest, PortListsAreReadOncePerProcessAndAfreshOnRequest) {
  ListPorts({"A"}, {"X"});
  EXPECT_EQ(backend.CreatedOutCount(), 1);
  EXPECT_EQ(backend.CreatedInCount(), 1);
  EXPECT_EQ(plug->mMidiOut, nullptr);
  EXPECT_EQ(plug->mMidiIn, nullptr);

  backend.AddOutputPort("B");
  TestPlug other;
  EXPECT_EQ(other.getExternalMIDIOutNames(), (Names{"Reset MIDI Device", "A"}));
  EXPECT_EQ(other.getExternalMIDIInNames(), (Names{"Reset MIDI Device", "X"}));
  EXPECT_EQ(backend.CreatedOutCount() + backend.CreatedInCount(), 2);
  EXPECT_EQ(other.refreshExternalMIDIOutNames(), (Names{"Reset MIDI Device", "A", "B"}));
  EXPECT_EQ(backend.CreatedOutCount(), 2);
  EXPECT_EQ(plug->getExternalMIDIOutNames().size(), 2u) << "an object's list changes only when it asks";
  TestPlug third;
  EXPECT_EQ(third.getExternalMIDIOutNames().size(), 3u) << "a later object lists the fresher read";
  EXPECT_EQ(backend.CreatedOutCount(), 2);

  // The port keeps its list position but has another number on the system now.
  ASSERT_TRUE(backend.RemoveOutputPort("A"));
  int index = 2;
  EXPECT_EQ(third.setExternalMIDIOut(index, "B"), 2);
  EXPECT_EQ(backend.OpenOutputCount("B"), 1);
  EXPECT_NE(third.mMidiOut, nullptr);
  EXPECT_EQ(backend.CreatedOutCount(), 3);
  third.getExternalMIDIInNames();
  index = 1;
  EXPECT_EQ(third.setExternalMIDIIn(index, "X"), 1);
  EXPECT_EQ(backend.Inject("X", {0x90, 60, 1}), 1);
  EXPECT_EQ(third.midi.size(), 1u) << "the input client made at the open delivers to its object";
}

}  // namespace

// A worker thread (a transfer job) may be sending while the host's thread closes the ports at
// teardown: the port object goes only between two sends, never under one.
TEST_F(MidiPortsTest, ClosingThePortsWhileAnotherThreadSendsIsSafe) {
  ListPorts({"Synth"}, {});
  for (int round = 0; round < 200; ++round) {
    int index = 1;
    plug->getExternalMIDIOutNames();
    ASSERT_EQ(plug->setExternalMIDIOut(index, "Synth"), 1);
    std::atomic<bool> started{false};
    std::thread sender([&] {
      const unsigned char body[] = {0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x00, 0x7A, 0x02};
      for (int i = 0; i < 50; ++i) {
        plug->SendMidiSysexToPort(body, int(sizeof body));
        started = true;
      }
    });
    while (!started) std::this_thread::yield();
    plug->CloseMidiPorts();
    sender.join();
    plug = std::make_unique<TestPlug>();
  }
  EXPECT_GT(backend.Received("Synth").size(), 0u);
}
