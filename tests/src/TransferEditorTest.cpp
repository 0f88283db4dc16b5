// The transfer jobs in the editor itself, against the simulated synthesizer in virtual time: a part
// requested into the editor, a device bank into the library through the editor's own capture, the
// reload after a cancel on the main thread, the device enquiry's late answer swallowed while the
// start-up is pending, the multi push after a randomized part, and teardown while jobs run.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"
#include "RavazedTotalRecall.h"
#include "RoadTestSupport.h"
#include "VirusSim.h"

namespace {

using roadtest::Bytes;
using roadtest::Sym;
using Job = MIDIMessageSender::Job;

struct EditorJobs : ::testing::Test, roadtest::Road {
  void SetUp() override {
    virussim::VirusSim::Options options;
    options.model = 3;
    options.virtualClock = &env.clock;
    sim = std::make_unique<virussim::VirusSim>(std::make_unique<virussim::InProcessSimPorts>(env.midi), options);
    Start(sim->InPortName(), sim->OutPortName());
    // The jobs run their own bodies here.
    plug->mMidiManager->mJobHook = nullptr;
    plug->mMidiManager->mJobHookReplacesJob = false;
    plug->mVirusModel = 3;
    Param(RavazedParam::kLibSyncTimer)->mValue = 0;  // 200 ms
    sim->ClearReceived();
  }
  void TearDown() override {
    Stop();
    sim.reset();
  }
  MIDIMessageManager& Manager() { return *plug->mMidiManager; }
  void WaitTransfer() {
    for (int i = 0; i < 20000 && !Manager().isIdle(JobThread::kTransfer); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::vector<Bytes> Dumps() {
    std::vector<Bytes> out;
    for (const Bytes& m : sim->ReceivedMessages())
      if (m.size() >= 100) out.push_back(m);
    return out;
  }

  std::unique_ptr<virussim::VirusSim> sim;
};

TEST_F(EditorJobs, APartRequestedIntoTheEditorIsDecodedAndTheOverlayCloses) {
  const Bytes dump = sim->WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 2); });
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobPartRequest, [](MIDIMessageSender& r) {
    r.mPart = 2;
    r.mToEditor = true;
  }));
  WaitTransfer();
  EXPECT_EQ(Line1(), "Data request completed!");
  EXPECT_FALSE(plug->mMidiPaused) << "the overlay still holds the panel's output";
  EXPECT_FALSE(Manager().mEditorRequestActive);
  EXPECT_EQ(plug->mPatchManager->getName(3), std::string(dump.begin() + 249, dump.begin() + 259));
}

TEST_F(EditorJobs, ASlowDeviceFillsEveryLibrarySlotWithItsOwnProgram) {
  AddSingleBanks(1);
  sim->SetBehaviour([] {
    virussim::Behaviour b;
    b.afterPolls = 30;  // after the scan has asked again
    b.delayMs = 0;
    return b;
  }());
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  WaitTransfer();
  EXPECT_EQ(Line1(), "Data request completed!");
  const PatchFile& bank = *plug->mLibrarian->mSinglesFiles[0];
  ASSERT_EQ(bank.mPatches.size(), 128u);
  for (int i = 0; i < 128; ++i) {
    ASSERT_FALSE(bank.mPatches[size_t(i)].mMessages.empty()) << i;
    EXPECT_EQ(bank.mPatches[size_t(i)].mMessages[0].mBytes[8], i) << "slot " << i;
  }
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
}

TEST_F(EditorJobs, ACancelledBankRequestAsksTheMainThreadToReloadTheListsAtItsNextRedrawPoll) {
  AddSingleBanks(1);
  MIDIMessageSender& job = *Manager().mSender;
  sim->SetPollObserver([&](uint32_t) {
    if (plug->mLibrarian->mSelectedUpperSlot == 3) job.mCancel = true;
  });
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  WaitTransfer();
  sim->SetPollObserver(nullptr);
  EXPECT_EQ(Line1(), "Data request cancelled!");
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperSlot, 0);
  // The worker only asked: the bank it filled is still there until the main thread reloads.
  ASSERT_EQ(plug->mLibrarian->mSinglesFiles.size(), 1u);
  // The overlay's last change, the upper grid's refill that the records' capture asked for off the
  // main thread, and the reload.
  EXPECT_EQ(plug->libraryWorkQueue()->pendingCount(), 3u);
  plug->OnIdle();  // the view's redraw poll runs both (kRefreshFolders)
  EXPECT_EQ(plug->libraryWorkQueue()->pendingCount(), 0u);
  EXPECT_FALSE(plug->mProgressLayer->IsVisible());
}

// The overlay shown and hidden by a job is changed on the main thread only, at its redraw poll,
// while the job's hold on the panel's MIDI output applies at once.
TEST_F(EditorJobs, AJobsOverlayChangesWaitForTheMainThread) {
  std::atomic<bool> paused{false}, overlayWhileRunning{false};
  const std::thread::id main = std::this_thread::get_id();
  sim->SetPollObserver([&](uint32_t) {
    if (std::this_thread::get_id() == main) return;
    paused = paused || plug->mMidiPaused;
    overlayWhileRunning = overlayWhileRunning || plug->mProgressLayer->IsVisible();
  });
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobPartRequest, [](MIDIMessageSender& r) {
    r.mPart = 0;
    r.mToEditor = true;
  }));
  WaitTransfer();
  EXPECT_TRUE(paused);
  EXPECT_FALSE(overlayWhileRunning) << "a worker changed the GUI's layers";
  EXPECT_GT(plug->libraryWorkQueue()->pendingCount(), 0u);
  plug->OnIdle();
  EXPECT_EQ(plug->libraryWorkQueue()->pendingCount(), 0u);
  EXPECT_FALSE(plug->mProgressLayer->IsVisible());
  EXPECT_FALSE(plug->mMidiPaused);
}

TEST_F(EditorJobs, TheEnquirysAnswerIsSwallowedWhileTheStartUpIsPendingHoweverLateItComes) {
  IParam* name = Param(RavazedParam::kMultiName);
  name->SetDisplayText(0, "Editor");
  const std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> startUpDone{false};
  std::atomic<bool> answered{false};
  sim->SetBehaviour([] {
    virussim::Behaviour b;
    b.answer = false;
    return b;
  }());
  // The device answers the enquiry only after the start-up messages went out.
  sim->SetPollObserver([&](uint32_t) {
    if (std::this_thread::get_id() == main || answered) return;
    while (!startUpDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answered = true;
    sim->SendMultiDump(0, 0);
  });
  plug->sendSysExInitialization();
  EXPECT_TRUE(plug->mDeviceInitPending) << "cleared before the enquiry's answer came";
  startUpDone = true;
  WaitTransfer();
  EXPECT_TRUE(answered);
  EXPECT_EQ(Line1(), "Plug-in is ready to go!");
  EXPECT_FALSE(plug->mDeviceInitPending);
  EXPECT_EQ(name->GetDisplayText(0), std::string("Editor")) << "the enquiry's answer was decoded";
}

TEST_F(EditorJobs, TheMultiOfARandomizedPartFollowsThePartPushOrTheStatusLineSaysItWasNotSent) {
  const std::thread::id main = std::this_thread::get_id();
  Param(RavazedParam::kLibSyncTimer)->mValue = 3;  // the part push pauses 600 ms
  Param(RavazedParam::kMainTab)->mValue = 2;
  Param(Sym("kCopyDelay"))->mValue = 0;             // part 1 owns the shared delay
  plug->mEditedPart = 0;
  // The part push is still running when the randomization's wait begins.
  sim->SetPollObserver([&](uint32_t ms) {
    if (std::this_thread::get_id() == main && ms == 20)
      while (!Manager().isIdle(JobThread::kTransfer)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  Change(Sym("kRandomize"), 1);
  WaitTransfer();
  std::vector<Bytes> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ((Bytes{dumps[0][6], dumps[0][7], dumps[0][8]}), (Bytes{0x10, 0x00, 0x00}));  // the part
  EXPECT_EQ((Bytes{dumps[1][6], dumps[1][7]}), (Bytes{0x11, 0x00}));                      // the multi
  EXPECT_EQ(Line1(), "Part Randomized");

  // A bank store keeps the transfer thread busy: neither push can start.
  sim->ClearReceived();
  sim->SetPollObserver(nullptr);
  std::atomic<bool> release{false};
  sim->SetPollObserver([&](uint32_t ms) {
    if (ms == 50) while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  AddSingleBanks(1);
  plug->mMidiManager->mStoreToBank = true;
  ASSERT_TRUE(Manager().storeAllPatchesToDeviceFromLibrarian(0, 0));
  Change(Sym("kRandomize"), 1);
  EXPECT_EQ(Line1(), "Part Randomized, multi NOT sent: device busy!");
  release = true;
  Manager().mSender->mCancel = true;
  WaitTransfer();
}

TEST_F(EditorJobs, TeardownWhileABankRequestWaitsAndTheClockRunsEndsBothAndFreesNothingInUse) {
  sim->SetBehaviour([] {
    virussim::Behaviour b;
    b.answer = false;
    return b;
  }());
  const std::thread::id main = std::this_thread::get_id();
  MIDIMessageManager* manager = plug->mMidiManager.get();
  std::atomic<bool> waiting{false}, released{false};
  sim->SetPollObserver([&, manager](uint32_t) {
    if (std::this_thread::get_id() == main || released) return;
    waiting = true;
    while (!manager->stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    released = true;
  });
  plug->mSendClockTicks = true;
  InstallTransport();
  Render();  // the audio callback starts the clock loop
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Manager().isIdle(JobThread::kContinuousClock));
  const uint64_t sleeps = env.clock.SleepCount();
  plug.reset();  // the host closes the editor
  EXPECT_TRUE(released);
  EXPECT_EQ(env.clock.SleepCount(), sleeps) << "the stopped job slept again";
  sim->SetPollObserver(nullptr);
}

}  // namespace
