// The MIDI routing hub: the audio callback (transport, continuous clock, tempo, queue, LEDs, output
// block), Reset, all-sounds-off, the device start-up exchanges, the request state shared with the
// jobs, the job starts of the editor while a job runs, and the library record handed to its job.
#include <gtest/gtest.h>

#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"
#include "RoadTestSupport.h"

namespace {

using namespace RavazedParam;
using roadtest::Bytes;
using roadtest::RoadFixture;
using roadtest::Sx;
using roadtest::Sym;

class MidiRouting : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    InstallTransport();
    Param(kOverrideTempo)->mValue = 2;  // no tempo messages, except where a test asks for them
  }
  std::vector<int> JobCodes(JobThread t) {
    std::vector<int> codes;
    for (const roadtest::JobSeen& j : Jobs())
      if (j.thread == t) codes.push_back(j.job);
    return codes;
  }
  // A pass-through control change whose controller and value carry n.
  static IMidiMsg Numbered(int n, int offset = 0) {
    return IMidiMsg(offset, 0xB9, static_cast<uint8>((n / 128) % 128), static_cast<uint8>(n % 128));
  }
  bool LedLit(int part) { return Param(Sym("kMIDILed") + part)->mValue == 1.0; }
};

TEST_F(MidiRouting, TransportEdgesStartAndStopTheClockOutsideQueueMode) {
  Render();  // the continuous clock of the open port, see below
  ClearJobs();
  transport.playing = true;
  Render();
  Render();
  WaitIdle();  // a stop asked for while the start still runs would be dropped
  transport.playing = false;
  Render();
  Render();
  EXPECT_EQ(JobCodes(JobThread::kClockStartStop), (std::vector<int>{18, 20}));
  EXPECT_FALSE(plug->mHostPlaying);

  ClearJobs();
  plug->mMidiQueueMode = true;
  transport.playing = true;
  Render();
  transport.playing = false;
  Render();
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(MidiRouting, TheContinuousClockStartsOncePerPort) {
  Render();
  Render();
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs()[0].job, 19);
  EXPECT_EQ(Jobs()[0].thread, JobThread::kContinuousClock);
  EXPECT_EQ(Jobs()[0].tempo, 120);
  EXPECT_TRUE(plug->mMidiManager->clockRunning);

  const int port = Param(kDeviceOutSelection)->Int();
  Change(kDeviceOutSelection, 0);  // no port: the loop is told to stop
  EXPECT_FALSE(plug->mMidiManager->clockRunning);
  Render();
  Change(kDeviceOutSelection, port);  // a new port (its start-up exchange starts job 16)
  Render();
  Render();
  EXPECT_EQ(JobCodes(JobThread::kContinuousClock), (std::vector<int>{19, 19}));
  EXPECT_EQ(JobCodes(JobThread::kTransfer), (std::vector<int>{16}));
}

TEST_F(MidiRouting, TheHostTempoIsSentOncePerChangeWithinTheDevicesRange) {
  Param(kOverrideTempo)->mValue = 1;  // follow the host
  const auto tempo = [](unsigned char v) { return Sx({0x00, 0x20, 0x33, 0x01, 0x00, 0x71, 0x00, 0x10, v}); };
  struct Step {
    double bpm;
    std::vector<Bytes> sent;
  } steps[] = {
      {120, {tempo(57)}}, {120, {}}, {120.9, {}}, {121, {tempo(58)}}, {40, {tempo(0)}}, {300, {tempo(127)}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bpm);
    ClearSent();
    transport.tempo = s.bpm;
    Render();
    EXPECT_EQ(Sent(), s.sent);
  }
  transport.tempo = 121;
  Render();
  EXPECT_EQ(Param(kGlobalTempo)->mValue, 58);
  for (int p = 0; p < 16; ++p) EXPECT_EQ(Param(Sym("kTempoTI") + p)->mValue, 58);

  // Following the global tempo setting instead, on a TI model: once per change of the setting.
  Param(kOverrideTempo)->mValue = 0;
  plug->mVirusModel = 5;
  Param(kGlobalTempo)->mValue = 70;
  ClearSent();
  Render();
  Render();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x00, 0x0F, 70})}));
}

TEST_F(MidiRouting, LedsOfOutgoingMessagesGoOffAfter100ms) {
  plug->mLedsFollowInput = false;
  Render();  // the first block after the start-up's reset
  Turn(panel.ccKnob, 9);  // channel 5: part 2 is the first part on it
  EXPECT_TRUE(LedLit(2));
  EXPECT_FALSE(LedLit(5));
  env.clock.Advance(100);
  Render();
  EXPECT_TRUE(LedLit(2));
  env.clock.Advance(1);
  Render();
  EXPECT_FALSE(LedLit(2));
  EXPECT_EQ(plug->mMidiLedLit[2].load(), 0);

  // The tick count wraps: 20 ms before the wrap a LED is still lit 50 ms later, and off after 101.
  const uint64_t now = env.clock.NowMs();
  env.clock.Advance((((now >> 32) + 1) << 32) - 20 - now);
  Turn(panel.ccKnob, 11);
  env.clock.Advance(50);
  Render();
  EXPECT_TRUE(LedLit(2));
  env.clock.Advance(51);
  Render();
  EXPECT_FALSE(LedLit(2));

  // After a reset, the first block with the transport standing switches every LED off.
  Turn(panel.ccKnob, 10);
  plug->Reset();
  Render();
  EXPECT_FALSE(LedLit(2));
  EXPECT_FALSE(plug->mResetPending);
}

TEST_F(MidiRouting, QueueModeSendsByOffsetAndOverflowsAt1024Waiting) {
  plug->mMidiQueueMode = true;
  plug->mQueueDelay = 64;
  plug->SetBlockSize(512);
  plug->mMidiOutDelayDisplay->SetTextFromPlug("none");
  plug->mLastSampleRate = 0;
  Render();
  EXPECT_EQ(plug->mMidiOutDelayDisplay->GetTextForPlug(), "none") << "no sample rate, no delay text";
  plug->mLastSampleRate = 48000;
  for (int offset : {10, 70, 200}) {
    IMidiMsg m = Numbered(offset, offset);
    plug->MIDIOutRoutingSwitch(&m);
  }
  Render();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB9, 0, 10}}));
  EXPECT_EQ(plug->mMidiOutDelayDisplay->GetTextForPlug(), "1.33333ms|512bfr");
  Render();
  EXPECT_EQ(Sent().size(), 2u);
  Render();
  EXPECT_EQ(Sent().size(), 2u);
  Render();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB9, 0, 10}, {0xB9, 0, 70}, {0xB9, 1, 72}}));

  // 1024 messages waiting beyond the window: the next one overflows and output is held for 1 s.
  ClearSent();
  Param(kMIDIFilterDAWCCPassThrough + 2)->mValue = 0;  // the user blocks host notes
  plug->mDawFilterBlocked[2] = true;
  for (int n = 0; n < 1024; ++n) {
    IMidiMsg m = Numbered(n, 100000);
    plug->MIDIOutRoutingSwitch(&m);
  }
  EXPECT_FALSE(plug->mOutputBlocked);
  IMidiMsg last = Numbered(1024, 0);
  plug->MIDIOutRoutingSwitch(&last);
  EXPECT_TRUE(plug->mOutputBlocked && plug->mMidiPaused && plug->mMidiPauseArmed);
  EXPECT_EQ(plug->mMidiQueue.PendingCount(), 1024);
  plug->MIDIOutRoutingSwitch(&last);  // held
  EXPECT_EQ(plug->mMidiQueue.PendingCount(), 1024);
  env.clock.Advance(1000);
  Render();
  EXPECT_TRUE(plug->mOutputBlocked);
  env.clock.Advance(1);
  Render();
  EXPECT_FALSE(plug->mOutputBlocked || plug->mMidiPaused || plug->mMidiPauseArmed);
  EXPECT_TRUE(plug->mDawFilterBlocked[2]) << "the user's note filter stays";
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MidiRouting, ResetSizesTheQueueForTheBlockAndShowsTheStartTexts) {
  struct Case {
    int block, waiting, capacity, grow;
  } cases[] = {{256, 0, 512, 512}, {1024, 0, 1024, 1024}, {0, 0, 512, 512}, {256, 700, 1024, 512}};
  plug->mMidiQueueMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block << " " << c.waiting);
    plug->mMidiQueue.Clear();
    for (int n = 0; n < c.waiting; ++n) {
      IMidiMsg m = Numbered(n, 100000);
      plug->MIDIOutRoutingSwitch(&m);
    }
    plug->SetBlockSize(c.block);
    plug->mQueueDelay = 0;
    plug->Reset();
    EXPECT_EQ(plug->mMidiQueue.Capacity(), c.capacity);
    EXPECT_EQ(plug->mMidiQueue.mGrow, c.grow);
    EXPECT_EQ(plug->mMidiQueue.PendingCount(), c.waiting);
    EXPECT_EQ(plug->mQueueDelay, c.block);
    // A message still finds room.
    IMidiMsg m = Numbered(1, 100000);
    plug->MIDIOutRoutingSwitch(&m);
    EXPECT_EQ(plug->mMidiQueue.PendingCount(), c.waiting + 1);
    EXPECT_FALSE(plug->mOutputBlocked);
  }
  EXPECT_EQ(Line1(), "Zizadi Ravazed Plug-in");
  EXPECT_EQ(plug->mStatusLine2->GetTextForPlug(), "v1.5.14");
  EXPECT_EQ(plug->mCategory1Display->GetTextForPlug(), "OFF");
  EXPECT_EQ(Line3(), "---");
  EXPECT_TRUE(plug->mResetPending);

  // Right after a state restore the texts stay.
  plug->mStateRecalled = true;
  plug->mStatusLine1->SetTextFromPlug("restored");
  plug->mMidiPauseArmed = true;
  plug->Reset();
  EXPECT_EQ(Line1(), "restored");
  EXPECT_FALSE(plug->mMidiPauseArmed);
}

TEST_F(MidiRouting, AllSoundsOffGoesToOnePartOrEveryEnabledPart) {
  Param(kPartMidiChannel + 3)->mValue = 3;
  plug->AllSoundsOff(3, false);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB3, 0x7B, 0x00}}));
  EXPECT_TRUE(plug->mMidiPauseArmed);

  ClearSent();
  for (int p = 0; p < 16; ++p) Param(Sym("kPartEnable") + p)->mValue = (p == 1 || p == 4) ? 1 : 0;
  plug->mMidiPauseArmed = false;
  plug->AllSoundsOff(0, true);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB1, 0x7B, 0x00}, {0xB4, 0x7B, 0x00}}));

  ClearSent();
  plug->mMidiPaused = true;  // held while paused and armed
  plug->AllSoundsOff(3, false);
  plug->mMidiPaused = false;
  ClosePort();
  plug->AllSoundsOff(3, false);
  EXPECT_TRUE(Sent().empty());
}

TEST(MidiRoutingStartUp, ExchangesWithTheirPauses) {
  struct Case {
    const char* what;
    int model;
    bool recalled;
    std::vector<Bytes> sent;
    std::vector<uint64_t> atMs;  // after the start
    std::vector<int> jobs;
  };
  const auto ti = [](unsigned char p, unsigned char v) { return Sx({0x00, 0x20, 0x33, 0x01, 0x02, 0x73, 0x00, p, v}); };
  const Case cases[] = {
      {"TI", 5, false, {ti(0x63, 1), ti(0x78, 0), ti(0x5E, 1), ti(0x5F, 0), ti(0x40, 0)}, {100, 150, 200, 250, 300}, {16}},
      {"classic", 3, false, {Sx({0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x00, 0x7A, 0x02})}, {100}, {16}},
      {"classic after a restore", 3, true, {Sx({0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x00, 0x7A, 0x02})}, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roadtest::Road r;
    r.Start();
    std::vector<uint64_t> times;
    r.env.midi.SetOutputObserver(editortest::kSynthIn, [&](const Bytes&) { times.push_back(r.env.clock.NowMs()); });
    r.plug->mVirusModel = c.model;
    r.plug->mDeviceId = 2;
    r.plug->mStateRecalled = c.recalled;
    const uint64_t start = r.env.clock.NowMs();
    r.plug->sendSysExInitialization();
    EXPECT_EQ(r.Sent(), c.sent);
    std::vector<uint64_t> after;
    for (uint64_t t : times) after.push_back(t - start);
    EXPECT_EQ(after, c.atMs);
    EXPECT_EQ(r.env.clock.NowMs() - start, c.atMs.back() + 50);
    std::vector<int> jobs;
    for (const roadtest::JobSeen& j : r.Jobs()) jobs.push_back(j.job);
    EXPECT_EQ(jobs, c.jobs);
    // The device enquiry ends the pending start-up itself, once its answer came or it gave up.
    EXPECT_EQ(r.plug->mDeviceInitPending, !c.jobs.empty());
    EXPECT_EQ(r.plug->mInitMessageSent, c.model < 5);
    r.env.midi.SetOutputObserver(editortest::kSynthIn, nullptr);
  }
}

TEST_F(MidiRouting, TheReplyPollInterval) {
  const int expected[] = {200, 300, 400, 600, 200};
  for (int v = 0; v < 5; ++v) {
    Param(kLibSyncTimer)->mValue = v;
    EXPECT_EQ(plug->getTimerValue(), expected[v]) << v;
  }
}

TEST_F(MidiRouting, AnUnsavedBankWaitsForTheReplyAndTimesOut) {
  plug->SetLibrarianStatusUnsaved(true);
  EXPECT_EQ(Line1(), "CONNECTION TIMED OUT!");
  EXPECT_EQ(env.clock.SleepCount(), 101u);
  EXPECT_EQ(env.clock.SleptMs(), 2020u);
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 0.0);

  // A reply during the third pause flags the bank as unsaved and keeps the user on it.
  plug->SetLibrarianRequestActive(true);
  ASSERT_TRUE(plug->mMidiManager->mPatchRequest.mArmed);
  env.clock.ResetCounts();
  struct Reply {
    Ravazed* plug;
    platform::VirtualClock* clock;
  } reply{plug.get(), &env.clock};
  env.clock.SetOnSleep(
      [](void* user, uint32_t) {
        auto* r = static_cast<Reply*>(user);
        if (r->clock->SleepCount() == 3) r->plug->mReplyReceived = true;
      },
      &reply);
  plug->mUpperSinglesBrowserLayer->Hide(false);
  plug->SetLibrarianStatusUnsaved(true);
  env.clock.SetOnSleep(nullptr, nullptr);
  EXPECT_EQ(env.clock.SleepCount(), 3u);
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
  EXPECT_FALSE(plug->mDiscardBankControl->IsGrayed());
  EXPECT_TRUE(plug->mDatatypeControl->IsGrayed());
  EXPECT_FALSE(plug->mUpperSinglesBrowserLayer->IsVisible());
  EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed);
}

// Starts while the transfer thread runs another job change nothing; clock starts never touch the
// transfer thread's record.
TEST_F(MidiRouting, StartsWhileAJobRunsChangeNothing) {
  holdJobs = true;
  ASSERT_TRUE(plug->mMidiManager->startJob(JobThread::kTransfer, MIDIMessageSender::kJobAllSinglesToLibrary,
                                           [](MIDIMessageSender& r) { r.mPart = 3; }));
  WaitRunning(1);
  MIDIMessageManager& m = *plug->mMidiManager;
  m.mReplyComplete = true;
  for (int model : {5, 3}) {
    plug->mVirusModel = model;
    Change(Sym("kPushArrangement"), 1);
    Change(kMultiName, 0);
  }
  EXPECT_FALSE(plug->mArrangementPushActive);
  EXPECT_TRUE(m.mReplyComplete);

  transport.playing = true;
  Render();  // the clock jobs start on their own threads
  WaitRunning(3);
  EXPECT_EQ(m.mSender->mJob, MIDIMessageSender::kJobAllSinglesToLibrary);
  EXPECT_EQ(m.mSender->mPart, 3);
  holdJobs = false;
  WaitIdle();
  std::vector<int> transfer = JobCodes(JobThread::kTransfer);
  EXPECT_EQ(transfer, (std::vector<int>{MIDIMessageSender::kJobAllSinglesToLibrary}));
}

TEST_F(MidiRouting, ALibraryRecordGoesToItsJobAsACopy) {
  AddSingleBanks(1);
  PatchFile* bank = plug->mLibrarian->mSinglesFiles[0];
  bank->mPatches[5].mMessages[0].mBytes[10] = 0x33;
  bank->mPatches[6].mMessages.clear();
  bank->mPatches.resize(100);  // a short bank is padded to 128 first

  // An empty slot moves nothing; a locked edited part sends nothing.
  plug->SendSingleProgramFromLibrarian(false, 3);  // upper slot 0 is not highlighted: the lower grid
  EXPECT_EQ(plug->mLibrarianView->mCursorSlot, 0);
  plug->mLibrarianView->mCursorSlot = 9;
  plug->sendPatchToDeviceFromLibrarian(6, 0, 3);
  plug->sendPatchToDeviceFromLibrarian(130, 0, 3);
  Param(Sym("kSectionLockPart"))->mValue = 1;
  plug->sendPatchToDeviceFromLibrarian(5, 0, 3);
  Param(Sym("kSectionLockPart"))->mValue = 0;
  EXPECT_EQ(plug->mLibrarianView->mCursorSlot, 9);
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(bank->mPatches.size(), 128u);
  ClearJobs();

  holdJobs = true;
  plug->sendPatchToDeviceFromLibrarian(5, 0, 3);
  WaitRunning(1);
  MIDIMessageSender& r = *plug->mMidiManager->mSender;
  ASSERT_TRUE(r.mLibrarianPatch);
  EXPECT_NE(r.mLibrarianPatch, &bank->mPatches[5]);
  plug->mLibrarian->clearLists();  // a rescan frees the bank while the job runs
  EXPECT_EQ(r.mLibrarianPatch->mMessages[0].mBytes[10], 0x33);
  EXPECT_EQ(r.mSlot, 5);
  EXPECT_EQ(r.mPart, 3);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB3, 0x7B, 0x00}, {0xB3, 0x7B, 0x00}}));
  holdJobs = false;
}

}  // namespace
