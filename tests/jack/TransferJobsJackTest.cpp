// The transfer jobs over a real JACK server on the system clock: the simulated synthesizer answers a
// part request (job 8) into the editor and keeps a record stored from the library (job 5).
#include <atomic>

#include "BankFixtures.h"
#include "JackTestSupport.h"
#include "TransferJobsFixture.h"

namespace {

using jacktest::Message;

class JackTransferJobs : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    int out = jacktest::FindPort(*platform::GetMidiBackend().CreateOut("Ravazed JACK list"), Device().InPortName());
    int in = jacktest::FindPort(*platform::GetMidiBackend().CreateIn("Ravazed JACK list", 100), Device().OutPortName());
    ASSERT_GE(out, 0);
    ASSERT_GE(in, 0);
    plug.getExternalMIDIOutNames();
    plug.getExternalMIDIInNames();
    ++out;  // the lists start with "Reset MIDI Device"
    ++in;
    ASSERT_GT(plug.setExternalMIDIOut(out, Device().InPortName().c_str()), 0);
    ASSERT_GT(plug.setExternalMIDIIn(in, Device().OutPortName().c_str()), 0);
    plug.tap = [this](const ISysEx& m) {
      if (Message(m.mData, m.mData + m.mSize) == jacktest::ConnectionProbe()) probeSeen = true;
    };
    ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { plug.SendMidiSysex2(m); }, Device().Received()));
    for (int i = 0; i < 100 && !probeSeen; ++i) {
      Device().Send(jacktest::ConnectionProbe());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(probeSeen);
    Device().Received().Clear();
    plug.host = &host;
    host.manager = &manager;
    host.timer = 200;
    manager.setDumpHost(&host);
    manager.setTransferHost(&host);
  }
  void TearDown() override {
    manager.stopAllJobs();
    plug.host = nullptr;
    plug.tap = nullptr;
    plug.CloseMidiPorts();
    jacktest::JackTest::TearDown();
  }
  void WaitIdle() {
    for (int i = 0; i < 10000 && !manager.isIdle(JobThread::kTransfer); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  platform::VirtualClock unused;  // the host notes sleep counts of a clock; here nothing sleeps on it
  jobtest::JobTestPlug plug;
  jobtest::JobHost host{plug, unused};
  PatchLibrarian librarian;
  MIDIMessageManager manager{nullptr, nullptr, &librarian, nullptr, nullptr};
  std::atomic<bool> probeSeen{false};
};

TEST_F(JackTransferJobs, TheDeviceAnswersAPartRequestAndKeepsAStoredRecord) {
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, MIDIMessageSender::kJobPartRequest, [](MIDIMessageSender& r) {
    r.mPart = 3;
    r.mToEditor = true;
  }));
  WaitIdle();
  EXPECT_EQ(host.LastText(), "Data request completed!");
  ASSERT_EQ(host.Decoded().size(), 1u);
  EXPECT_EQ(host.Decoded()[0], Device().Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 3); }));

  plug.GetParam(JobParam::kStorePatchToBank)->mValue = 1;  // device bank 2
  manager.mStoreToBank = true;
  LibrarianPatch record;
  record.mMessages.push_back(PatchSysexMessage{fixtures::single("Over JACK", 0, 0, false, 0, 5)});
  ASSERT_TRUE(manager.sendPatchToDeviceFromLibrarian(record, 0, 9));
  WaitIdle();
  ASSERT_TRUE(Device().Sim().WaitForReceived(2, 2000));  // the request and the store
  EXPECT_EQ(Device().Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleName(2, 9); }), "Over JACK ");
  EXPECT_TRUE(Device().Sim().Refusals().empty());
}

}  // namespace
