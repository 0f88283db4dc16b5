// The device-communication manager's threads: one start operation for every starter, a busy
// thread dropping the job, finished runs joined before a restart, a record per thread, teardown.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"
#include "MIDIMessageManager.h"
#include "WaitUntil.h"

namespace {

using namespace std::chrono_literals;

// One entry per job start, copied from the sender record when the hook is entered.
struct JobSeen {
  int job;
  JobThread thread;
  bool toLibrarian, toEditor, fromActiveSlot;
  int part;
};

// A manager whose jobs are recorded, and optionally held until the test lets them go (or until
// they are asked to stop).
class ManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.mJobHook = [this](MIDIMessageSender& r) {
      {
        std::lock_guard<std::mutex> lock(seenLock);
        // The thread is found by comparing the sender's address with the manager's records; any
        // record other than the transfer and start/stop ones counts as the continuous clock.
        JobThread t = &r == manager.mSender.get()            ? JobThread::kTransfer
                      : &r == manager.mClockStartStopSender.get() ? JobThread::kClockStartStop
                                                                  : JobThread::kContinuousClock;
        seen.push_back({r.mJob, t, r.mToLibrarian, r.mToEditor, r.mFromActiveSlot, r.mPart});
      }
      ++running;
      // The peak number of jobs running together, checked later to prove one job at a time.
      maxRunning = std::max(maxRunning.load(), running.load());
      while (hold && !r.stopRequested()) std::this_thread::sleep_for(1ms);
      --running;
      ++finished;
    };
  }
  void WaitFinished(int n) {
    ASSERT_TRUE(testsupport::WaitUntil([&] { return finished >= n; })) << finished << " of " << n << " jobs ended";
  }
  void WaitIdle(JobThread t) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return manager.isIdle(t); })) << "the thread never became idle";
  }
  // Returns a copy taken under the lock, so callers can read it while hooks on other threads keep
  // adding entries.
  std::vector<JobSeen> Seen() {
    std::lock_guard<std::mutex> lock(seenLock);
    return seen;
  }

  // All five constructor arguments are null; these tests exercise only threads, records and flags.
  MIDIMessageManager manager{nullptr, nullptr, nullptr, nullptr, nullptr};
  std::mutex seenLock;
  std::vector<JobSeen> seen;
  std::atomic<bool> hold{false};
  std::atomic<int> running{0}, maxRunning{0}, finished{0};
};

TEST(MIDIMessageManagerTest, FreshManagerRunsNothingAndKeepsARecordPerThread) {
  MIDIMessageManager m(nullptr, nullptr, nullptr, nullptr, nullptr);
  for (JobThread t : {JobThread::kTransfer, JobThread::kClockStartStop, JobThread::kContinuousClock})
    EXPECT_TRUE(m.isIdle(t));
  EXPECT_TRUE(m.mAcceptParameterChanges);
  EXPECT_EQ(m.mMidiSource, 1);
  EXPECT_FALSE(m.mPatchRequest.mArmed);
  EXPECT_FALSE(m.mPerformanceRequest.mArmed);
  // record() gives each thread its own sender; the transfer record is mSender itself.
  EXPECT_NE(&m.record(JobThread::kTransfer), &m.record(JobThread::kClockStartStop));
  EXPECT_NE(&m.record(JobThread::kClockStartStop), &m.record(JobThread::kContinuousClock));
  EXPECT_EQ(&m.record(JobThread::kTransfer), m.mSender.get());
  const MIDIMessageSender& r = *m.mSender;
  EXPECT_FALSE(r.mToEditor || r.mFromActiveSlot || r.mToDevice || r.mToLibrarian || r.mInitToEditor ||
               r.mFailed || r.mCancel);
  EXPECT_EQ(r.mManager, &m);
}

TEST_F(ManagerFixture, StartersFillTheTransferRecordAndArmTheirCapture) {
  struct Case {
    const char* what;
    void (*start)(MIDIMessageManager&);
    int job;
    bool toLibrarian, toEditor, fromActiveSlot, patchArmed, multiArmed, editorRequest;
  };
  // Each starter, with the job code and record flags it must produce and which capture or editor
  // request it arms; for example, the all-singles request is job 12 and arms only the patch
  // capture.
  const Case cases[] = {
      {"push to the editor", [](MIDIMessageManager& m) { m.sendArrangementToDevice(nullptr, false); }, 1, false,
       false, false, false, false, false},
      {"push to the library", [](MIDIMessageManager& m) { m.sendArrangementToDevice(nullptr, true); }, 1, true,
       false, false, false, false, false},
      {"arrangement request", [](MIDIMessageManager& m) { m.sendActiveArrangementRequestSysex(true); }, 7, false,
       true, false, false, false, true},
      {"single from the active slot",
       [](MIDIMessageManager& m) { m.sendSinglePatchRequestSysexFromLibrarian(true); }, 11, false, false, true,
       true, false, false},
      {"all singles", [](MIDIMessageManager& m) { m.sendAllPatchRequestSysexFromLibrarian(); }, 12, false, false,
       false, true, false, false},
      {"one multi", [](MIDIMessageManager& m) { m.sendSingleMultiRequestSysexFromLibrarian(); }, 9, false, false,
       false, false, true, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shared flags are reset before each case, so each expectation reflects only that starter;
    // mReplyComplete starts true so its clearing by job 1 can be seen.
    manager.mPatchRequest.mArmed = false;
    manager.mPerformanceRequest.mArmed = false;
    manager.mEditorRequestActive = false;
    manager.mReplyComplete = true;
    c.start(manager);
    // n counts finishes over all the cases so far.
    WaitFinished(++n);
    // The transfer thread must be idle before the next case can start on it.
    WaitIdle(JobThread::kTransfer);
    JobSeen s = Seen().back();
    EXPECT_EQ(s.job, c.job);
    EXPECT_EQ(s.thread, JobThread::kTransfer);
    EXPECT_EQ(s.toLibrarian, c.toLibrarian);
    EXPECT_EQ(s.toEditor, c.toEditor);
    EXPECT_EQ(s.fromActiveSlot, c.fromActiveSlot);
    EXPECT_EQ(manager.mPatchRequest.mArmed, c.patchArmed);
    EXPECT_EQ(manager.mPerformanceRequest.mArmed, c.multiArmed);
    EXPECT_EQ(manager.mEditorRequestActive, c.editorRequest);
    if (c.job == 1) {
      EXPECT_FALSE(manager.mReplyComplete);
    }
    // A finished thread is joined and taken again for the next case.
  }
}

TEST_F(ManagerFixture, BusyThreadDropsTheJobAndLeavesItsRecordAndFlags) {
  hold = true;
  // The initializer sets mPart to 3 on the record before the job runs.
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, 12, [](MIDIMessageSender& r) { r.mPart = 3; }));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return running > 0; })) << "the job never ran";
  // These flags are set so it can be seen that dropped starts leave them alone.
  manager.mReplyComplete = true;
  manager.mPatchRequest.mArmed = false;

  // A busy thread refuses the start, and its initializer never touches the record, so mPart stays
  // 3.
  EXPECT_FALSE(manager.startJob(JobThread::kTransfer, 8, [](MIDIMessageSender& r) { r.mPart = 9; }));
  // The named starters are dropped too, leaving mReplyComplete set and the patch capture unarmed.
  manager.sendArrangementToDevice(nullptr, false);
  manager.sendSinglePatchRequestSysexFromLibrarian(false);
  EXPECT_EQ(manager.mSender->mJob, 12);
  EXPECT_EQ(manager.mSender->mPart, 3);
  EXPECT_TRUE(manager.mReplyComplete);
  EXPECT_FALSE(manager.mPatchRequest.mArmed);

  // The clock threads are not held up by the busy transfer thread, and their records are their own.
  EXPECT_TRUE(manager.startJob(JobThread::kContinuousClock, 19));
  EXPECT_TRUE(manager.startJob(JobThread::kClockStartStop, 18));
  hold = false;
  // Three jobs in all: the held transfer job and the two clock jobs.
  WaitFinished(3);
  WaitIdle(JobThread::kTransfer);
  ASSERT_EQ(Seen().size(), 3u);
  EXPECT_EQ(manager.mSender->mJob, 12);
  EXPECT_EQ(manager.mContinuousClockSender->mJob, 19);
  EXPECT_EQ(manager.mClockStartStopSender->mJob, 18);
}

TEST_F(ManagerFixture, CodesWithoutAJobRunNothing) {
  for (int code : {17, 21, -1}) {
    // The start is still accepted and the hook records each code, three entries in all.
    ASSERT_TRUE(manager.startJob(JobThread::kTransfer, code));
    WaitFinished(static_cast<int>(Seen().size()));
    WaitIdle(JobThread::kTransfer);
  }
  EXPECT_EQ(Seen().size(), 3u);
}

TEST_F(ManagerFixture, StartersOnManyThreadsNeverRunTwoJobsAtOnce) {
  std::atomic<int> started{0};
  std::vector<std::thread> starters;
  for (int t = 0; t < 4; ++t) {
    starters.emplace_back([&, t] {
      for (int i = 0; i < 300; ++i) {
        // Each job's code and its initializer's mPart are both t, so a record holding another
        // start's values would show as a mismatch.
        if (manager.startJob(JobThread::kTransfer, t, [t](MIDIMessageSender& r) { r.mPart = t; })) ++started;
      }
    });
  }
  for (auto& s : starters) s.join();
  WaitFinished(started);
  EXPECT_GT(started.load(), 0);
  // A peak of 1 shows the transfer thread never ran two jobs at once under competing starters.
  EXPECT_EQ(maxRunning.load(), 1);
  for (const JobSeen& s : Seen()) EXPECT_EQ(s.job, s.part);  // each job ran with its own arguments
}

TEST_F(ManagerFixture, StopAllJobsEndsAWaitingJobAndRefusesNewOnes) {
  hold = true;
  manager.clockRunning = true;
  ASSERT_TRUE(manager.startJob(JobThread::kTransfer, 12));
  ASSERT_TRUE(manager.startJob(JobThread::kContinuousClock, 19));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return running == 2; })) << "both jobs wait";
  // Held jobs end through stopRequested; running is 0 right after the call, so the call returns
  // only after both jobs have ended.
  manager.stopAllJobs();
  EXPECT_EQ(running.load(), 0);
  EXPECT_FALSE(manager.clockRunning);
  EXPECT_TRUE(manager.mSender->mCancel);
  // After a stop, new starts are refused.
  EXPECT_FALSE(manager.startJob(JobThread::kTransfer, 8));
  manager.stopAllJobs();  // twice is harmless
}

TEST(MIDIMessageSenderTest, ResetContinuousClockSetsTheSharedRunFlag) {
  MIDIMessageManager m(nullptr, nullptr, nullptr, nullptr, nullptr);
  // The start/stop record sets the run flag the manager shares; the transfer record then clears
  // the same flag.
  m.mClockStartStopSender->resetContinuousClock(false);
  EXPECT_TRUE(m.clockRunning);
  m.mSender->resetContinuousClock(true);
  EXPECT_FALSE(m.clockRunning);
}

}  // namespace

namespace {

// The multi push that must follow a part push: started once the part push has ended, or dropped
// when it runs past the bound.
TEST(MIDIMessageManagerTest, AJobCanFollowTheRunningOneWithinABoundedWait) {
  for (uint64_t partPushSleeps : {3u, 1000u}) {
    SCOPED_TRACE(partPushSleeps);
    // The part push ends at the waiting starter's partPushSleeps-th sleep on the clock.
    struct Context {
      MIDIMessageManager m{nullptr, nullptr, nullptr, nullptr, nullptr};
      std::atomic<bool> release{false};
      uint64_t endAt = 0, sleeps = 0;
    } c;
    c.endAt = partPushSleeps;
    platform::VirtualClock clock;
    // The virtual clock is installed for this scope, so the waiting starter's sleeps pass through
    // the callback below.
    platform::ScopedClock scoped(clock);
    clock.SetOnSleep(
        [](void* user, uint32_t) {
          auto* ctx = static_cast<Context*>(user);
          // On the endAt-th sleep, job 3 is released and the callback waits until the transfer
          // thread is idle, so the starter's next check finds it free.
          if (++ctx->sleeps != ctx->endAt) return;
          ctx->release = true;
          testsupport::WaitUntil([ctx] { return ctx->m.isIdle(JobThread::kTransfer); });
        },
        &c);
    std::vector<int> ran;
    std::mutex ranLock;
    c.m.mJobHook = [&](MIDIMessageSender& r) {
      while (r.mJob == 3 && !c.release && !r.stopRequested()) std::this_thread::sleep_for(1ms);
      std::lock_guard<std::mutex> lock(ranLock);
      ran.push_back(r.mJob);
    };
    ASSERT_TRUE(c.m.startJob(JobThread::kTransfer, 3));
    const bool started = c.m.startJobWhenIdle(JobThread::kTransfer, 1, 2000, [](MIDIMessageSender&) {});
    // Waiting 2000 ms in steps of 20 ms allows 100 sleeps: a release at the third sleep comes in
    // time, one at the thousandth never does.
    EXPECT_EQ(started, partPushSleeps < 100);  // 2000 ms in steps of 20
    // In the dropped case, this stop ends the still-held job 3, so ran holds 3 either way and
    // holds 1 only when the follow-on job started.
    c.m.stopAllJobs();
    EXPECT_EQ(ran, started ? (std::vector<int>{3, 1}) : (std::vector<int>{3}));
  }
}

}  // namespace
