// The MIDI clock jobs on the virtual clock: the interval of each tempo, 24 clocks a beat as time
// passes (each read of the fine time moves it on), the loop's end without MIDI Stop, tempos below
// one beat per minute, Start and Stop; and teardown while jobs wait and loop.
#include <gtest/gtest.h>

#include "TransferJobsFixture.h"

namespace {

using jobtest::Bytes;
using jobtest::JobFixture;
using Job = MIDIMessageSender::Job;

constexpr uint64_t kNsPerMs = 1000000;

// The clock messages the simulator received, each with the virtual time in ms.
std::vector<uint64_t> ClockTimes(JobFixture& f) {
  std::vector<uint64_t> times;
  for (const auto& r : f.sim->Received())
    if (r.bytes == Bytes{0xF8}) times.push_back(r.timeMs);
  return times;
}

// Runs the clock loop until its first clock at or after virtualMs: that clock's arrival clears the
// run flag, on the loop's own thread, so the loop ends at the same virtual time however late the
// test's thread would have looked.
void RunClockUntil(JobFixture& f, uint64_t virtualMs) {
  f.sim->SetReceiveTap([&f, virtualMs](const Bytes& m) {
    if (m == Bytes{0xF8} && f.clock.NowMs() >= virtualMs) f.manager.mSender->resetContinuousClock(true);
  });
  f.manager.mContinuousClockSender->resetContinuousClock(false);
  ASSERT_TRUE(f.manager.startJob(JobThread::kContinuousClock, Job::kJobMidiClockLoop));
  f.WaitIdle(JobThread::kContinuousClock);
  f.sim->SetReceiveTap(nullptr);
}

TEST(MidiClockJobsTest, TheIntervalFollowsTheDeviceOrTheHostTempo) {
  struct Case {
    double overrideTempo, globalTempo, hostTempo;
    int64_t interval;
  };
  const Case cases[] = {
      {0, 57, 120, 20833333},      // 120 BPM from the device setting
      {1, 57, 137.9, 18248175},    // the host's 137
      {0, 0, 120, 39682539},       // 63 BPM
      {0, 127, 120, 13157894},     // 190 BPM
      {1, 57, 1.5, 2500000000LL},  // one beat per minute does not fit 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    JobFixture f;
    f.SetParam(JobParam::kOverrideTempo, c.overrideTempo);
    f.SetParam(JobParam::kGlobalTempo, c.globalTempo);
    f.host.tempo = c.hostTempo;
    // With the run flag clear the job sends its first clock and ends.
    ASSERT_TRUE(f.manager.startJob(JobThread::kContinuousClock, Job::kJobMidiClockLoop));
    f.WaitIdle(JobThread::kContinuousClock);
    EXPECT_EQ(f.manager.clockInterval, c.interval);
    EXPECT_EQ(ClockTimes(f).size(), 1u);
  }
}

TEST(MidiClockJobsTest, At120BeatsPerMinuteFortyEightClocksGoOutInASecond) {
  JobFixture f;
  f.SetParam(JobParam::kGlobalTempo, 57);
  f.clock.SetStepPerRead(10000);  // every read of the fine time: 10 us later
  RunClockUntil(f, 1100);
  const std::vector<uint64_t> times = ClockTimes(f);
  const auto inFirstSecond = std::count_if(times.begin(), times.end(), [](uint64_t t) { return t < 1000; });
  EXPECT_EQ(inFirstSecond, 48);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(double(times[i] - times[i - 1]), 20.8, 1.0);
  for (const Bytes& m : f.sim->ReceivedMessages()) EXPECT_NE(m, Bytes{0xFC}) << "the loop's end sends no MIDI Stop";
}

TEST(MidiClockJobsTest, TheLoopEndsWithoutAClockWhenThePortGoesAndNeverStartsBelowOneBeatPerMinute) {
  {
    JobFixture f;
    f.SetParam(JobParam::kGlobalTempo, 57);
    f.clock.SetStepPerRead(10000);
    f.sim->SetReceiveTap([&](const Bytes& m) {
      if (m == Bytes{0xF8} && f.clock.NowMs() > 100) f.host.outputReady = false;  // the port is removed
    });
    f.manager.mSender->resetContinuousClock(false);
    ASSERT_TRUE(f.manager.startJob(JobThread::kContinuousClock, Job::kJobMidiClockLoop));
    f.WaitIdle(JobThread::kContinuousClock);  // ends by itself
    EXPECT_FALSE(f.manager.clockRunning);
    const std::vector<uint64_t> times = ClockTimes(f);
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.back(), 130u);
  }
  {
    JobFixture f;
    f.SetParam(JobParam::kOverrideTempo, 1);
    f.host.tempo = 0.5;
    f.clock.SetStepPerRead(kNsPerMs);
    f.manager.mSender->resetContinuousClock(false);
    ASSERT_TRUE(f.manager.startJob(JobThread::kContinuousClock, Job::kJobMidiClockLoop));
    f.WaitIdle(JobThread::kContinuousClock);
    EXPECT_TRUE(ClockTimes(f).empty());
  }
  {
    JobFixture f;
    f.SetParam(JobParam::kOverrideTempo, 1);
    f.host.tempo = 1.5;
    f.clock.SetStepPerRead(kNsPerMs);
    RunClockUntil(f, 4000);
    const std::vector<uint64_t> times = ClockTimes(f);
    EXPECT_EQ(std::count_if(times.begin(), times.end(), [](uint64_t t) { return t < 4900; }), 2);  // at 0 and 2.5 s
  }
}

TEST(MidiClockJobsTest, StartAndStopGoOutOnlyWhenClockPositionOutputIsOn) {
  for (bool on : {false, true}) {
    JobFixture f;
    f.host.clockStartStop = on;
    for (int job : {int(Job::kJobMidiStart), int(Job::kJobMidiStop)}) {
      ASSERT_TRUE(f.manager.startJob(JobThread::kClockStartStop, job));
      f.WaitIdle(JobThread::kClockStartStop);
    }
    const std::vector<Bytes> expected = on ? std::vector<Bytes>{{0xFA}, {0xFC}} : std::vector<Bytes>{};
    EXPECT_EQ(f.sim->ReceivedMessages(), expected);
  }
}

TEST(MidiClockJobsTest, TeardownEndsAWaitingRequestAndARunningClockAndNothingChangesAfterwards) {
  JobFixture f;
  f.Behave([](virussim::Behaviour& b) { b.answer = false; });
  f.host.multi = false;
  // The bank request sleeps in its wait until teardown has begun.
  std::atomic<size_t> eventsAtStop{0};
  f.sim->SetPollObserver([&](uint32_t) {
    if (f.clock.SleepCount() != 3) return;
    testsupport::WaitUntil([&] { return f.manager.stopping(); });
    eventsAtStop = f.host.Events().size();
  });
  f.manager.mSender->resetContinuousClock(false);
  ASSERT_TRUE(f.manager.startJob(JobThread::kContinuousClock, Job::kJobMidiClockLoop));
  ASSERT_TRUE(f.manager.startJob(JobThread::kTransfer, Job::kJobAllSinglesToLibrary));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return f.clock.SleepCount() >= 3; })) << "the request never slept";

  f.manager.stopAllJobs();
  EXPECT_TRUE(f.manager.isIdle(JobThread::kTransfer));
  EXPECT_TRUE(f.manager.isIdle(JobThread::kContinuousClock));
  EXPECT_FALSE(f.manager.clockRunning);
  EXPECT_EQ(f.host.Events().size(), eventsAtStop.load()) << "the stopped job went on";
  EXPECT_EQ(f.clock.SleepCount(), 3u);
  EXPECT_FALSE(f.manager.startJob(JobThread::kTransfer, Job::kJobPartRequest));
}

}  // namespace
