// The transfer jobs of the editor over a real JACK server on the system clock: the simulated
// synthesizer answers a part request (job 8) into the editor and keeps a record stored from the
// library (job 5), and a bank request into the library keeps its course while the synth's program
// changes.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "IParam.h"
#include "JackTestSupport.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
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
  void WaitIdle(MIDIMessageManager& m, std::chrono::milliseconds limit = testsupport::kHungAfter) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m.isIdle(JobThread::kTransfer); }, limit)) << "the job never ended";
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

// "All Patches from Selected Bank" while the synth's program knob is turned (72 00 21 70: part 1
// now plays program 112, with part 1's program changes followed, the panel's default): the request
// asks for each of the 128 programs once, in order, and completes; the bank saved afterwards holds
// the 128 records the synth sent.
TEST_F(JackTransferJobs, AProgramChangeFromTheSynthLeavesABankRequestOnItsCourse) {
  // The upper bank: records of a name the synth never sends, so that one left unfetched shows.
  const std::filesystem::path patches = data.path() / "Patches";
  std::filesystem::create_directories(patches);
  {
    std::ofstream bank(patches / "Old.syx", std::ios::binary);
    for (int program = 0; program < 128; ++program) {
      Message dump = device->Sim().WithDevice([&](virussim::VirusDevice& d) { return d.SingleDump(3, program); });
      std::copy_n("Not asked ", 10, dump.begin() + 249);
      bank.write(reinterpret_cast<const char*>(dump.data()), static_cast<std::streamsize>(dump.size()));
    }
  }
  std::unique_ptr<Ravazed> plug(MakePlug());
  ASSERT_TRUE(plug);
  ASSERT_EQ(plug->mLibrarian->mSinglesFiles.size(), 1u);
  Connect(*plug);
  if (HasFatalFailure()) return;
  plug->GetParam(FindParamSymbolRow("kPartProgChange")->index)->mValue = 1;
  plug->GetParam(kLibSyncTimer)->mValue = 0;  // 200 ms
  MIDIMessageManager& manager = *plug->mMidiManager;

  device->Received().Clear();
  device->Sim().ClearReceived();
  manager.sendAllPatchRequestSysexFromLibrarian();
  ASSERT_GE(device->WaitFor(20).size(), 20u);
  device->Sim().SendProgramChangeNotification(0, 112);
  // 128 records of about two poll intervals each.
  WaitIdle(manager, std::chrono::milliseconds(200000));
  EXPECT_EQ(plug->mStatusLine1->GetTextForPlug(), "Data request completed!");
  EXPECT_EQ(plug->mLibrarianView->mHighlightedUpperSlot, 112) << "the program change did not reach the editor";

  std::vector<int> programs;
  for (const Message& m : device->Sim().ReceivedMessages())
    if (m.size() == 10 && m[6] == 0x30) programs.push_back(m[8]);
  std::vector<int> everySlot(128);
  for (int i = 0; i < 128; ++i) everySlot[size_t(i)] = i;
  EXPECT_EQ(programs, everySlot) << "each slot requested once, in order";
  EXPECT_TRUE(device->Sim().Refusals().empty());
  std::vector<Message> sent;
  for (const virussim::VirusSim::Record& r : device->Sim().Sent())
    if (r.bytes.size() >= 267) sent.push_back(r.bytes);
  ASSERT_EQ(sent.size(), 128u);

  ASSERT_TRUE(plug->saveUpperBank());
  plug.reset();
  PatchLibrarian library;
  library.mDataFolder = data.path().string() + "/";
  library.loadPatchesFromFilesystem(patches.string());
  ASSERT_EQ(library.mSinglesFiles.size(), 1u);
  const std::vector<LibrarianPatch>& saved = library.mSinglesFiles[0]->mPatches;
  ASSERT_EQ(saved.size(), 128u);
  for (size_t i = 0; i < 128; ++i) {
    ASSERT_FALSE(saved[i].mMessages.empty()) << i;
    EXPECT_TRUE(jacktest::RecordHolds(saved[i].mMessages[0].mBytes, sent[i])) << "record " << i;
  }
}

}  // namespace
