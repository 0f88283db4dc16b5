#include "Clock.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Clock, VirtualClockAdvancesOnSleepAndCounts) {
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
    std::thread t([] { Sleep(300); Sleep(300); });
    t.join();
    EXPECT_EQ(clock.NowMs(), 600u);
  }
  EXPECT_EQ(calls, 2);
  EXPECT_NE(dynamic_cast<platform::SystemClock*>(&platform::GetClock()), nullptr);
}
