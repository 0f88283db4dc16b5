/*
 * Tests the swappable clock behind GetTickCount and Sleep. ScopedClock installs a clock for one
 * scope and puts a system clock back after. A VirtualClock moves its time on each sleep instead of
 * waiting, counts sleeps and reads, runs a hook after each sleep, can step its fine time at each
 * read and can be made to fail reads.
 */
#include "Clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(Clock, VirtualClockAdvancesOnSleepAndCounts) {
  // Starts at 1000 ms; fifty sleeps of 200 ms add exactly 10000.
  platform::VirtualClock clock(1000);
  platform::ScopedClock scope(clock);
  uint32_t t0 = GetTickCount();
  for (int i = 0; i < 50; ++i) Sleep(200);  // ten seconds of polling, at once
  EXPECT_EQ(GetTickCount() - t0, 10000u);
  EXPECT_EQ(clock.SleepCount(), 50u);
  EXPECT_EQ(clock.SleptMs(), 10000u);
}

TEST(Clock, HookRunsAfterEachSleepAndScopeRestoresSystemClock) {
  int calls = 0;
  {
    platform::VirtualClock clock;
    platform::ScopedClock scope(clock);
    clock.SetOnSleep([](void* u, uint32_t) { ++*static_cast<int*>(u); }, &calls);
    // The installed clock serves this other thread too, so its two sleeps reach the hook.
    std::thread t([] { Sleep(300); Sleep(300); });
    t.join();
    EXPECT_EQ(clock.NowMs(), 600u);
  }
  EXPECT_EQ(calls, 2);
  EXPECT_NE(dynamic_cast<platform::SystemClock*>(&platform::GetClock()), nullptr);
}

TEST(Clock, FineTimeFollowsSleepsAndMovesOnAtEachReadAsSet) {
  platform::VirtualClock clock(5);
  uint64_t ns = 0;
  ASSERT_TRUE(clock.NowNs(&ns));
  // 5 ms at start is 5,000,000 ns; then 2 ms slept and 500 ns added give 7,000,500.
  EXPECT_EQ(ns, 5000000u);
  clock.SleepMs(2);
  clock.AdvanceNs(500);
  ASSERT_TRUE(clock.NowNs(&ns));
  EXPECT_EQ(ns, 7000500u);
  clock.SetStepPerRead(1000);
  ASSERT_TRUE(clock.NowNs(&ns));
  ASSERT_TRUE(clock.NowNs(&ns));
  // Each read adds the step before answering: 7,001,500, then 7,002,500.
  EXPECT_EQ(ns, 7002500u);
  EXPECT_EQ(clock.NowMs(), 7u);
  EXPECT_EQ(clock.ReadCount(), 4u);

  // A clock that cannot be read: the time is not given and errno tells why.
  clock.FailNextReads(1);
  // The failed read must leave this value as it was; only one read is set to fail, so the next
  // succeeds.
  uint64_t kept = 42;
  errno = 0;
  EXPECT_FALSE(clock.NowNs(&kept));
  EXPECT_EQ(kept, 42u);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(clock.NowNs(&kept));

  platform::SystemClock system;
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(system.NowNs(&a));
  ASSERT_TRUE(system.NowNs(&b));
  EXPECT_GE(b, a);
  // a divided by 1,000,000 is whole milliseconds, compared with NowMs within 50.
  EXPECT_NEAR(double(a / 1000000), double(system.NowMs()), 50.0);
}
