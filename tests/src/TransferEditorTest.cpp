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
#include "WaitUntil.h"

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
    EXPECT_TRUE(testsupport::WaitUntil([&] { return Manager().isIdle(JobThread::kTransfer); }))
        << "the transfer job never ended";
  }
  std::vector<Bytes> Dumps() {
    std::vector<Bytes> out;
    for (const Bytes& m : sim->ReceivedMessages())
      if (m.size() >= 100) out.push_back(m);
    return out;
  }
  // Slot i of the first singles bank holds the answer for program i of the requested bank.
  void ExpectEverySlotHoldsItsOwnProgram() {
    const PatchFile& bank = *plug->mLibrarian->mSinglesFiles[0];
    ASSERT_EQ(bank.mPatches.size(), 128u);
    for (int i = 0; i < 128; ++i) {
      ASSERT_FALSE(bank.mPatches[size_t(i)].mMessages.empty()) << i;
      EXPECT_EQ(bank.mPatches[size_t(i)].mMessages[0].mBytes[8], i) << "slot " << i;
    }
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
  ExpectEverySlotHoldsItsOwnProgram();
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
}

// The synth's program knob turned while the library fetches a bank: with the part's program
// changes followed (the real panel's default), its notification moves the selection, and the bank request
// keeps its own course. The notification comes just as request 20 reaches the synth, so that the
// answer to it arrives after the selection moved.
TEST_F(EditorJobs, AProgramChangeFromTheSynthLeavesABankRequestOnItsCourse) {
  AddSingleBanks(1);
  Param(Sym("kPartProgChange"))->mValue = 1.0;  // part 1, the edited part
  ASSERT_EQ(Param(Sym("kControlLibrary"))->mValue, 0.0);
  std::atomic<int> selectedAfterNotification{-1};
  sim->SetReceiveTap([&](const Bytes& m) {
    if (m.size() != 10 || m[8] != 20 || selectedAfterNotification >= 0) return;
    sim->SendProgramChangeNotification(0, 112);  // 72 00 21 70
    selectedAfterNotification = plug->mLibrarian->mSelectedUpperSlot;
  });
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  WaitTransfer();
  sim->SetReceiveTap(nullptr);

  EXPECT_EQ(selectedAfterNotification, 112);
  EXPECT_EQ(Line1(), "Data request completed!");
  std::vector<int> programs;
  for (const Bytes& m : sim->ReceivedMessages())
    if (m.size() == 10 && m[6] == 0x30) programs.push_back(m[8]);
  std::vector<int> everySlot(128);
  for (int i = 0; i < 128; ++i) everySlot[size_t(i)] = i;
  EXPECT_EQ(programs, everySlot) << "each slot requested once, in order";
  ExpectEverySlotHoldsItsOwnProgram();
  EXPECT_TRUE(sim->Refusals().empty());
  EXPECT_EQ(plug->mLibrarian->mSelectedUpperSlot, 0);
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
  // The overlay's last change, the reload and the grid refills of the captured slots wait.
  EXPECT_GE(plug->libraryWorkQueue()->pendingCount(), 2u);
  plug->OnIdle();  // the view's redraw poll runs them all (kRefreshFolders)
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

  // A single into the library: the bank is flagged unsaved at once, its controls follow on the
  // main thread.
  AddSingleBanks(1);
  plug->mDiscardBankControl->GrayOut(true);
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobSingleToLibrary, [](MIDIMessageSender& r) {
    r.mFromActiveSlot = true;
  }));
  WaitTransfer();
  EXPECT_EQ(Line1(), "Data request completed!");
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
  EXPECT_TRUE(plug->mDiscardBankControl->IsGrayed()) << "a worker changed a control";
  plug->OnIdle();
  EXPECT_FALSE(plug->mDiscardBankControl->IsGrayed());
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
    testsupport::WaitUntil([&] { return startUpDone.load(); });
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
  // The part push is still running when the randomization's wait begins, and ends during its first
  // step.
  sim->SetPollObserver([&](uint32_t ms) {
    if (std::this_thread::get_id() == main && ms == 20)
      testsupport::WaitUntil([&] { return Manager().isIdle(JobThread::kTransfer); });
  });
  Change(Sym("kRandomize"), 1);
  WaitTransfer();
  std::vector<Bytes> dumps = Dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ((Bytes{dumps[0][6], dumps[0][7], dumps[0][8]}), (Bytes{0x10, 0x00, 0x00}));  // the part
  EXPECT_EQ((Bytes{dumps[1][6], dumps[1][7]}), (Bytes{0x11, 0x00}));                      // the multi
  EXPECT_EQ(Line1(), "Part Randomized");

  // A part push that outlasts the bounded wait: the multi is not sent, and the status line says so.
  // The push's pause after its dump holds until the randomization has given up, so the push is
  // still running when the wait runs out and when the multi is tried, however fast either thread is.
  sim->ClearReceived();
  std::atomic<int> mainWaits{0};
  std::atomic<bool> randomized{false};
  sim->SetPollObserver([&](uint32_t ms) {
    if (std::this_thread::get_id() == main && ms == 20) ++mainWaits;
    if (std::this_thread::get_id() != main && ms == 600) testsupport::WaitUntil([&] { return randomized.load(); });
  });
  Change(Sym("kRandomize"), 1);
  randomized = true;
  WaitTransfer();
  EXPECT_EQ(mainWaits, 150) << "the wait for the part push lasts 3 s in steps of 20 ms";
  dumps = Dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ((Bytes{dumps[0][6], dumps[0][7], dumps[0][8]}), (Bytes{0x10, 0x00, 0x00}));
  EXPECT_EQ(Line1(), "Part Randomized, multi NOT sent: device busy!");

  // A bank store keeps the transfer thread busy: neither push can start, and the status line says so.
  sim->ClearReceived();
  sim->SetPollObserver(nullptr);
  std::atomic<bool> release{false};
  sim->SetPollObserver([&](uint32_t ms) {
    if (ms == 50) testsupport::WaitUntil([&] { return release.load(); });
  });
  AddSingleBanks(1);
  plug->mMidiManager->mStoreToBank = true;
  ASSERT_TRUE(Manager().storeAllPatchesToDeviceFromLibrarian(0, 0));
  Change(Sym("kRandomize"), 1);
  EXPECT_EQ(Line1(), "Part Randomized, NOT sent: device busy!");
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
    testsupport::WaitUntil([manager] { return manager->stopping(); });
    released = true;
  });
  plug->mSendClockTicks = true;
  InstallTransport();
  Render();  // the audio callback starts the clock loop
  ASSERT_TRUE(Manager().startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return waiting.load(); })) << "the request never waited";
  EXPECT_FALSE(Manager().isIdle(JobThread::kContinuousClock));
  const uint64_t sleeps = env.clock.SleepCount();
  plug.reset();  // the host closes the editor
  EXPECT_TRUE(released);
  EXPECT_EQ(env.clock.SleepCount(), sleeps) << "the stopped job slept again";
  sim->SetPollObserver(nullptr);
}

}  // namespace
