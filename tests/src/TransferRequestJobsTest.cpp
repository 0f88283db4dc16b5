// The request jobs against the simulated synthesizer in virtual time: the reply wait loop and its
// device ID scan, time-outs counted in sleeps, starting while busy, the arrangement request, the
// librarian requests, cancels, late, repeated and broken answers, and the device enquiry.
#include <gtest/gtest.h>

#include "TransferJobsFixture.h"

namespace {

using jobtest::Bytes;
using jobtest::JobFixture;
using Job = MIDIMessageSender::Job;

// Status texts the jobs write to the host. The checks match them character for character, so any
// change of wording in the jobs must be made here too.
constexpr const char* kTimedOut = "CONNECTION TIMED OUT!";
constexpr const char* kCompleted = "Data request completed!";

// Starts a request job with what its starter writes.
void StartRequest(JobFixture& f, int job, int part = 0) {
  // The starter lambda sets the part and the editor target on the sender before the job runs. A
  // failing ASSERT here leaves only this helper, so the calling test goes on with its own checks.
  ASSERT_TRUE(f.Run(job, [&](MIDIMessageSender& r) {
    r.mPart = part;
    r.mToEditor = true;
  }));
}

// Time is virtual, so each case counts sleeps instead of waiting. For the library jobs, 50 passes
// plus 16 scan sleeps give 66. The part request adds one sleep before its first pass, giving 67.
// The enquiry's 30 passes plus 16 give 46.
TEST(TransferWaitTest, WithoutADeviceEachRequestTimesOutAfterItsPassesAndTheScan) {
  struct Case {
    int job;
    bool multiMode;
    long sleeps;  // when the time-out text shows, at 200 ms a sleep
    const char* text;
  };
  const Case cases[] = {
      {Job::kJobMultiToLibrary, true, 66, kTimedOut},    // passes 0 to 49, 16 scan sleeps in pass 24
      {Job::kJobSingleToLibrary, false, 66, kTimedOut},
      {Job::kJobAllMultisToLibrary, true, 66, kTimedOut},  // and no request for the next slot
      {Job::kJobAllSinglesToLibrary, false, 66, kTimedOut},
      {Job::kJobPartRequest, false, 67, kTimedOut},      // one sleep before its first pass
      {Job::kJobDeviceIdEnquiry, false, 46, "No response from Virus!"},  // passes 0 to 29
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    JobFixture f;
    // With answering off the simulator stays silent, so every request runs through all its passes
    // and the full ID scan.
    f.Behave([](virussim::Behaviour& b) { b.answer = false; });
    f.host.multi = c.multiMode;
    // Set before the start so the enquiry case can check that the job clears it.
    f.host.flag(EditorFlag::kDeviceInitPending) = true;
    StartRequest(f, c.job);

    // 66 sleeps at 200 ms each is 13.2 seconds of virtual time before the time-out text appears.
    EXPECT_EQ(f.host.SleepsAt(c.text), c.sleeps);
    EXPECT_FALSE(f.host.Shown(kCompleted));
    EXPECT_FALSE(f.host.Shown("Plug-in is ready to go!"));
    // A timed-out request must end failed. The indicator must be switched off as the last event,
    // there must be no unsaved mark, and neither the patch nor the performance request may be left
    // armed.
    EXPECT_TRUE(f.Job().mFailed);
    EXPECT_EQ(f.host.Events().back(), "indicator off");
    for (const std::string& e : f.host.Events()) EXPECT_NE(e, "unsaved");
    EXPECT_FALSE(f.manager.mPatchRequest.mArmed || f.manager.mPerformanceRequest.mArmed);
    // The request, then the scan over IDs 0 to 15.
    const auto requests = f.Requests();
    // 17 messages: the request itself, then one per device ID from 0 to 15. Each scan message
    // carries its ID in the first byte.
    ASSERT_EQ(requests.size(), 17u);
    for (int id = 0; id < 16; ++id) EXPECT_EQ(requests[size_t(id + 1)][0], id);
    if (c.job == Job::kJobDeviceIdEnquiry) {
      EXPECT_FALSE(f.host.flag(EditorFlag::kDeviceInitPending)) << "the start-up stays pending after the enquiry";
      // The scan shows each ID one higher than it sends, so the last ID, 15, appears as 16.
      EXPECT_EQ(f.host.TextStrings().front(), "Connecting to Virus");
      EXPECT_TRUE(f.host.Shown("Please wait, checking DeviceID 16"));
    }
  }
}

// The device answers only the scan message for ID 5, so the scan walks IDs 0 to 5 and stops. The
// request itself went out with ID 0 first, which gives the leading 0.
TEST(TransferWaitTest, TheScanStopsAtTheIdThatAnswers) {
  for (int job : {int(Job::kJobMultiToLibrary), int(Job::kJobDeviceIdEnquiry)}) {
    SCOPED_TRACE(job);
    JobFixture f(3, 5);  // the device answers at ID 5 only
    f.host.multi = job == Job::kJobMultiToLibrary;
    StartRequest(f, job);

    std::vector<int> ids;
    for (const auto& r : f.Requests()) ids.push_back(r[0]);
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 1, 2, 3, 4, 5}));
    if (job == Job::kJobMultiToLibrary) {
      // 25 sleeps pass before the scan starts, then one sleep per ID tried from 0 to 5. The reply
      // to ID 5 completes the job.
      EXPECT_EQ(f.host.SleepsAt(kCompleted), 25 + 6);
      EXPECT_EQ(f.host.slots[0].mMessages.size(), 1u);
    } else {
      const std::vector<std::string> texts = f.host.TextStrings();
      // After the first status text, text i reports the scan of ID i - 1 as number i. So text 6
      // belongs to ID 5, the one that answers.
      EXPECT_EQ(texts[1], "Please wait, checking DeviceID 1");
      EXPECT_EQ(texts[6], "Please wait, checking DeviceID 6");
      EXPECT_EQ(texts.back(), "Plug-in is ready to go!");
    }
    EXPECT_FALSE(f.Job().mFailed);
  }
}

TEST(TransferWaitTest, AReplyInTheLimitPassIsATimeOut) {
  struct Case {
    uint64_t answerAtSleep;
    bool completed;
  };
  // A dump sent at sleep 65 is taken and the job completes. The same dump sent at sleep 66 arrives
  // in the limit pass and the job reports a time-out instead.
  for (const Case& c : {Case{65, true}, Case{66, false}}) {  // passes 48 and 49 of job 11
    SCOPED_TRACE(c.answerAtSleep);
    JobFixture f;
    f.Behave([](virussim::Behaviour& b) { b.answer = false; });
    // The observer runs at every poll and sends an unrequested dump once the sleep count reaches
    // the case's value.
    f.sim->SetPollObserver([&](uint32_t) {
      if (f.clock.SleepCount() == c.answerAtSleep) f.sim->SendSingleDump(1, 0);  // stored single 0 of bank 1
    });
    StartRequest(f, Job::kJobSingleToLibrary);
    EXPECT_EQ(f.host.Shown(kCompleted), c.completed);
    EXPECT_EQ(f.host.Shown(kTimedOut), !c.completed);
  }
}

TEST(TransferWaitTest, CodesWithoutAJobDoNothingAndABusyThreadDropsTheJob) {
  JobFixture f;
  // Codes 17 and 21 name no job, so running them must record no host event and send nothing to the
  // device.
  for (int code : {17, 21}) ASSERT_TRUE(f.Run(code));
  EXPECT_TRUE(f.host.Events().empty());
  EXPECT_TRUE(f.sim->ReceivedMessages().empty());

  // Job 8 asked for while job 12 waits for a device that never answers.
  f.Behave([](virussim::Behaviour& b) { b.answer = false; });
  // Atomic because the poll observer runs on the job's thread while the test reads the value
  // afterwards. It is -1 until the first poll, then 0 if the second start was taken and 1 if it
  // was dropped.
  std::atomic<int> dropped{-1};
  f.sim->SetPollObserver([&](uint32_t) {
    // The guard tries the second start only at the first poll, while the bank request is still
    // waiting for its first answer.
    if (dropped < 0) dropped = f.manager.startJob(JobThread::kTransfer, Job::kJobPartRequest) ? 0 : 1;
  });
  ASSERT_TRUE(f.Run(Job::kJobAllSinglesToLibrary));
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(f.Job().mJob, Job::kJobAllSinglesToLibrary);
  // The part request's first text never appears, so the dropped job did not run later either.
  EXPECT_FALSE(f.host.Shown("Data processing, please wait..."));
  EXPECT_EQ(f.host.SleepsAt(kTimedOut), 66);  // job 12 went on to its own time-out
}

// Model 3 asks for each enabled part's single, then the multi, then the globals. Model 6 asks only
// for parts 0 to 3 even with six parts enabled, and sends no globals request. Model 5 asks for
// part 0 and the multi. Part 3 shows 17% under both models 3 and 6, so the percentage follows the
// part index, not the count of enabled parts. 100% shows only before the globals request.
TEST(TransferRequestJobsTest, ArrangementRequestAsksForTheEnabledPartsTheMultiAndOnClassicModelsTheGlobals) {
  using Requests = std::vector<std::vector<int>>;
  using Texts = std::vector<std::string>;
  struct Case {
    const char* name;
    int model;
    std::vector<int> enabled;
    Requests requests;
    Texts texts;
  };
  const Case cases[] = {
      {"classic, parts 1 and 4", 3, {0, 3},
       {{0, 0x30, 0, 0}, {0, 0x30, 0, 3}, {0, 0x31, 0, 0}, {0, 0x35}},
       {"Please wait! 0% received..", "Please wait! 17% received..", "Please wait! 95% received..",
        "100% received...!", kCompleted}},
      {"four-part model", 6, {0, 1, 2, 3, 4, 5},
       {{0, 0x30, 0, 0}, {0, 0x30, 0, 1}, {0, 0x30, 0, 2}, {0, 0x30, 0, 3}, {0, 0x31, 0, 0}},
       {"Please wait! 0% received..", "Please wait! 5% received..", "Please wait! 11% received..",
        "Please wait! 17% received..", "Please wait! 95% received..", kCompleted}},
      {"TI", 5, {0}, {{0, 0x30, 0, 0}, {0, 0x31, 0, 0}},
       {"Please wait! 0% received..", "Please wait! 95% received..", kCompleted}},
      {"no part enabled", 3, {}, {{0, 0x31, 0, 0}, {0, 0x35}},
       {"Please wait! 95% received..", "100% received...!", kCompleted}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f(c.model);
    // Parts are enabled through their parameters, kPartEnable plus the part index.
    for (int p : c.enabled) f.SetParam(JobParam::kPartEnable + p, 1.0);
    StartRequest(f, Job::kJobArrangementRequest);
    EXPECT_EQ(f.Requests(), c.requests);
    EXPECT_EQ(f.host.TextStrings(), c.texts);
    // Every request gets exactly one decoded answer, so nothing was asked twice or left out.
    EXPECT_EQ(f.host.Decoded().size(), c.requests.size());
    // The running flag must be clear again once the job ends, whatever the model.
    EXPECT_FALSE(f.manager.mArrangementRequestRunning);
  }
}

TEST(TransferRequestJobsTest, ArrangementRequestStopsAtTheFirstPartThatTimesOut) {
  JobFixture f;
  for (int p : {0, 1, 2}) f.SetParam(JobParam::kPartEnable + p, 1.0);
  // Part 2's request, and the scan's, go unanswered.
  f.sim->SetReceiveTap([&](const Bytes& m) {
    // Requests are the 10-byte messages. The device stays silent for those with command 0x30 and
    // part byte 1, which covers part 2's request and all 16 scan messages for it. It answers every
    // other request.
    if (m.size() == 10) f.Behave([&](virussim::Behaviour& b) { b.answer = !(m[6] == 0x30 && m[8] == 1); });
  });
  StartRequest(f, Job::kJobArrangementRequest);
  const auto requests = f.Requests();
  // After part 2 times out, the job sends neither the multi request nor the globals request.
  EXPECT_EQ(requests.size(), 2u + 16u);  // parts 1 and 2, the scan for part 2; no multi, no global
  EXPECT_TRUE(f.host.Shown(kTimedOut));
  EXPECT_EQ(f.host.LastText(), kTimedOut);
}

TEST(TransferRequestJobsTest, ArrangementRequestSettlesAfterEachPartForAtMostItsLimit) {
  JobFixture f;
  f.SetParam(JobParam::kPartEnable, 1.0);
  // Another thread routes the next dump while the job settles after part 1's answer: the reply flag
  // is clear again.
  int settles = 0;
  // The 25 ms polls are the settling polls. Clearing the reply flag at each one keeps the settle
  // loop from ending early, so only its own limit can stop it.
  f.sim->SetPollObserver([&](uint32_t ms) {
    if (ms != 25) return;
    f.host.reply = false;
    if (++settles == 1000) f.Job().mCancel = true;  // a job that settles for ever is ended here
  });
  StartRequest(f, Job::kJobArrangementRequest);
  // 74 settling polls, about 1.85 seconds, and then the job goes on and completes. The cancel at
  // 1000 never fires.
  EXPECT_EQ(settles, 74);
  EXPECT_EQ(f.host.LastText(), kCompleted);
}

TEST(TransferRequestJobsTest, BankOfSinglesFillsEverySlotInOrderAndOneSingleTheSelectedSlot) {
  {
    JobFixture f;
    // MemSlot2 value 2 selects bank 3, which shows up as the third byte of each request.
    f.SetParam(JobParam::kMemSlot2, 2);  // bank 3 of the device
    ASSERT_TRUE(f.Run(Job::kJobAllSinglesToLibrary));
    const auto requests = f.Requests();
    ASSERT_EQ(requests.size(), 128u);
    std::vector<std::string> progress;
    for (int i = 0; i < 128; ++i) {
      // Requests go out in program order from 0 to 127, and slot i receives exactly the device's
      // dump of bank 3, program i.
      EXPECT_EQ(requests[size_t(i)], (std::vector<int>{0, 0x30, 3, i}));
      ASSERT_EQ(f.host.slots[size_t(i)].mMessages.size(), 1u);
      EXPECT_EQ(f.host.slots[size_t(i)].mMessages[0].mBytes,
                f.sim->WithDevice([&](virussim::VirusDevice& d) { return d.SingleDump(3, i); }));
      // Progress is i / 1.28, cut to an integer: program 64 shows 50% and program 127 shows 99%.
      progress.push_back("Please wait! " + std::to_string(int(i / 1.28)) + "% received..");
    }
    std::vector<std::string> texts = f.host.TextStrings();
    EXPECT_EQ(texts.front(), "Please wait! 0% received..");
    EXPECT_EQ(texts[127], "Please wait! 99% received..");
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 128), progress);
    EXPECT_EQ(texts.back(), kCompleted) << "the unsaved flag's text comes before the completion";
    // The selected upper slot returns to 0 after the bank has been filled.
    EXPECT_EQ(f.host.selectedUpperSlot(), 0);
  }
  {
    JobFixture f;
    // The librarian request asks for the edited program, 4 in bank 0, and writes the dump into the
    // selected slot 7, not into slot 4.
    f.host.edited = 4;
    f.host.setSelectedUpperSlot(7);
    f.manager.sendSinglePatchRequestSysexFromLibrarian(true);
    // The call only starts a transfer job, so the test waits for that thread to go idle before
    // checking.
    f.WaitIdle(JobThread::kTransfer);
    EXPECT_EQ(f.Requests(), (std::vector<std::vector<int>>{{0, 0x30, 0, 4}}));
    ASSERT_EQ(f.host.slots[7].mMessages.size(), 1u);
    EXPECT_EQ(f.host.slots[7].mMessages[0].mBytes,
              f.sim->WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(0, 4); }));
    EXPECT_EQ(f.host.TextStrings(), (std::vector<std::string>{"Data processing, please wait...",
                                                              "Processing, please wait...", kCompleted}));
  }
}

TEST(TransferRequestJobsTest, AStaleCancelStopsNoBankRequest) {
  for (int job : {int(Job::kJobAllMultisToLibrary), int(Job::kJobAllSinglesToLibrary)}) {
    SCOPED_TRACE(job);
    JobFixture f;
    f.host.multi = job == Job::kJobAllMultisToLibrary;
    // The cancel is set before the job starts, yet the bank request still sends all 128 requests
    // and completes. The job does not act on a cancel left over from before it started.
    f.Job().mCancel = true;
    ASSERT_TRUE(f.Run(job));
    EXPECT_EQ(f.host.LastText(), kCompleted);
    EXPECT_EQ(f.Requests().size(), 128u);
  }
}

TEST(TransferRequestJobsTest, CancelledBankOfMultisKeepsWhatCameAndReloadsTheListsOnTheMainThread) {
  JobFixture f;
  f.host.multi = true;
  f.Behave([](virussim::Behaviour& b) { b.delayMs = 300; });  // each answer in the second poll
  // The cancel is raised once the job has moved the selection to slot 40.
  f.sim->SetPollObserver([&](uint32_t) {
    if (f.host.selectedUpperSlot() == 40) f.Job().mCancel = true;
  });
  ASSERT_TRUE(f.Run(Job::kJobAllMultisToLibrary));
  // The extra sleeps give the delayed answer to the last request time to arrive after the cancel.
  for (int i = 0; i < 64; ++i) Sleep(200);  // the answer to multi 41 comes after the cancel

  EXPECT_EQ(f.host.LastText(), "Data request cancelled!");
  EXPECT_FALSE(f.host.Shown(kCompleted));
  // After a cancel the selection still returns to 0 and a refresh event is sent, but no unsaved
  // mark.
  EXPECT_EQ(f.host.selectedUpperSlot(), 0);
  const std::vector<std::string> events = f.host.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "refresh"), events.end());
  EXPECT_EQ(std::find(events.begin(), events.end(), "unsaved"), events.end());
  // 41 requests went out, multis 0 to 40, the last one sent before the cancel was seen. Its late
  // answer fills no slot, so every slot from 40 on stays empty.
  EXPECT_EQ(f.Requests().size(), 41u);
  for (int i = 0; i < 128; ++i) EXPECT_EQ(f.host.slots[size_t(i)].mMessages.size(), i < 40 ? 1u : 0u) << i;
  // Byte 8 of a stored dump is its program number, so slot 0 must still hold program 0.
  EXPECT_EQ(f.host.slots[0].mMessages[0].mBytes[8], 0) << "the late answer to multi 41 landed in slot 1";
}

TEST(TransferRequestJobsTest, AnAnswerAfterTheTimeOutChangesNoSlot) {
  JobFixture f;
  f.host.setSelectedUpperSlot(5);
  // Answers come only after 80 polls, which is later than the request's time-out.
  f.Behave([](virussim::Behaviour& b) { b.afterPolls = 80; });
  ASSERT_TRUE(f.Run(Job::kJobSingleToLibrary));
  ASSERT_TRUE(f.host.Shown(kTimedOut));
  for (int i = 0; i < 100; ++i) Sleep(200);
  // At least two answers went out late, yet no library slot holds a message.
  EXPECT_GE(f.sim->Sent().size(), 2u);  // the answers did come
  for (const LibrarianPatch& slot : f.host.slots) EXPECT_TRUE(slot.mMessages.empty());
}

TEST(TransferRequestJobsTest, ASlowDeviceThatAnswersTheScanToLeavesEveryRecordInItsOwnSlot) {
  JobFixture f;
  // Each answer after 30 polls: after the scan has sent the same request again, which is answered
  // too, while the next request already waits.
  f.Behave([](virussim::Behaviour& b) {
    b.afterPolls = 30;
    b.delayMs = 0;
  });
  ASSERT_TRUE(f.Run(Job::kJobAllSinglesToLibrary));
  EXPECT_EQ(f.host.LastText(), kCompleted);
  for (int i = 0; i < 128; ++i) {
    ASSERT_EQ(f.host.slots[size_t(i)].mMessages.size(), 1u) << i;
    // Byte 8 is the program number. Each slot must hold the dump asked for by its own request, not
    // a repeated answer to an earlier one.
    EXPECT_EQ(f.host.slots[size_t(i)].mMessages[0].mBytes[8], i) << "slot " << i << " holds another program";
  }
}

TEST(TransferRequestJobsTest, BrokenAnswersTimeOutAndAParameterChangeAheadOfTheDumpDoesNot) {
  struct Case {
    const char* name;
    std::function<void(virussim::Behaviour&)> set;
    bool completed;
  };
  // A dump with the wrong command byte, or one cut to 200 bytes, is not accepted and the request
  // times out. An 11-byte message sent ahead of a good dump is passed over, and the dump still
  // completes the request.
  const Case cases[] = {
      {"wrong command byte", [](virussim::Behaviour& b) { b.garbage = virussim::Behaviour::Garbage::WrongCommand; },
       false},
      {"truncated dump", [](virussim::Behaviour& b) { b.truncateTo = 200; }, false},
      {"11 bytes first", [](virussim::Behaviour& b) { b.garbage = virussim::Behaviour::Garbage::ElevenByteFirst; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobFixture f;
    f.Behave(c.set);
    ASSERT_TRUE(f.Run(Job::kJobSingleToLibrary));
    EXPECT_EQ(f.host.Shown(kCompleted), c.completed);
    EXPECT_EQ(f.host.Shown(kTimedOut), !c.completed);
    // Slot 0 gets the dump only when the request completed. The patch request is disarmed in every
    // case.
    EXPECT_EQ(f.host.slots[0].mMessages.empty(), !c.completed);
    EXPECT_FALSE(f.manager.mPatchRequest.mArmed);
  }
}

}  // namespace

namespace {

TEST(TransferRequestJobsTest, TheJobsReadTheRegistrysParameters) {
  const std::pair<const char*, int> rows[] = {
      {"kOverrideTempo", JobParam::kOverrideTempo},   {"kGlobalTempo", JobParam::kGlobalTempo},
      {"kPartEnable", JobParam::kPartEnable},         {"kMemSlotTI", JobParam::kMemSlotTI},
      {"kMemSlot2", JobParam::kMemSlot2},             {"kStorePatchToBank", JobParam::kStorePatchToBank},
      {"kStorePatchToBankTI", JobParam::kStorePatchToBankTI}, {"kRefreshFolders", JobParam::kRefreshFolders},
  };
  // Each job parameter's index must equal the row the registry gives for its symbol name, so the
  // jobs read the same parameters the registry lists.
  for (const auto& [name, index] : rows) EXPECT_EQ(dumptest::Sym(name), index) << name;
}

}  // namespace
