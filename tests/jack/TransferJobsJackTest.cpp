// The transfer jobs of the editor over a real JACK server on the system clock: the simulated
// synthesizer answers a part request (job 8) into the editor and keeps a record stored from the
// library (job 5).
#include <algorithm>
#include <thread>

#include "IParam.h"
#include "JackTestSupport.h"
#include "MIDIMessageManager.h"
#include "Ravazed.h"
#include "RavazedTotalRecall.h"
#include "TempDir.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using namespace RavazedParam;
using jacktest::Message;

class JackTransferJobs : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    device = &Device();
  }
  // Opens the synthesizer's two ports as the port menus do, without the start-up exchange, and
  // waits until both connections carry messages.
  void Connect(Ravazed& plug) {
    // A knob that a control change from the device moves, registered before the input opens.
    const int knob = FindParamSymbolRow("kFilter1Cutoff")->index;
    ASSERT_TRUE(plug.mUIConfig->createCCKnobControl(74, 1, "Cutoff", knob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0,
                                                    LinkInfo(), 0, nullptr, "Test"));
    int out = Index(plug.getExternalMIDIOutNames(), device->InPortName());
    int in = Index(plug.getExternalMIDIInNames(), device->OutPortName());
    ASSERT_GT(out, 0);
    ASSERT_GT(in, 0);
    ASSERT_GT(plug.setExternalMIDIIn(in, device->OutPortName().c_str()), 0);
    ASSERT_GT(plug.setExternalMIDIOut(out, device->InPortName().c_str()), 0);
    plug.mMidiOutputReady = true;
    ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { plug.SendMidiSysex2(m); }, device->Received()));
    // The way back: a knob turned on the device moves the panel.
    int turns = 0;
    ASSERT_TRUE(jacktest::RepeatUntil([&] { device->Sim().SendControlChange(0, 74, 1 + turns++ % 100); },
                                      [&] { return plug.GetParam(knob)->mValue != 0.0; }))
        << "nothing arrives from the synthesizer";
    device->Sim().ClearReceived();
  }
  static int Index(const std::vector<std::string>& list, const std::string& name) {
    const auto it = std::find(list.begin(), list.end(), name);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  }
  void WaitIdle(MIDIMessageManager& m) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m.isIdle(JobThread::kTransfer); })) << "the job never ended";
  }

  testsupport::TempDir data{"ravazed-jack-jobs"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", data.path().c_str()};
  testsupport::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  jacktest::VirtualDevice* device = nullptr;
};

TEST_F(JackTransferJobs, TheDeviceAnswersAPartRequestAndKeepsAStoredRecord) {
  std::unique_ptr<Ravazed> plug(MakePlug());
  ASSERT_TRUE(plug);
  Connect(*plug);
  if (HasFatalFailure()) return;
  MIDIMessageManager& manager = *plug->mMidiManager;

  const Message part3 = device->Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 3); });
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, MIDIMessageSender::kJobPartRequest, [](MIDIMessageSender& r) {
    r.mPart = 3;
    r.mToEditor = true;
  }));
  WaitIdle(manager);
  EXPECT_EQ(plug->mStatusLine1->GetTextForPlug(), "Data request completed!");
  EXPECT_EQ(plug->mPatchManager->getName(4), std::string(part3.begin() + 249, part3.begin() + 259));

  // A record of the library stored into slot 9 of device bank 2.
  Message stored = device->Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(1, 0); });
  std::copy_n("Over JACK ", 10, stored.begin() + 249);
  LibrarianPatch record;
  record.mMessages.push_back(PatchSysexMessage{stored});
  plug->GetParam(FindParamSymbolRow("kStorePatchToBank")->index)->mValue = 1;
  manager.mStoreToBank = true;
  ASSERT_TRUE(manager.sendPatchToDeviceFromLibrarian(record, 0, 9));
  WaitIdle(manager);
  ASSERT_TRUE(device->Sim().WaitForReceived(2, jacktest::kHung));  // the request and the store
  EXPECT_EQ(device->Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleName(2, 9); }), "Over JACK ");
  EXPECT_TRUE(device->Sim().Refusals().empty());
  plug.reset();
}

}  // namespace
