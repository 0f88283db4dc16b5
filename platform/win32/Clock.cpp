/*
 * The system clock reads steady_clock and CLOCK_MONOTONIC; the virtual clock keeps atomic
 * nanoseconds. Sleep and GetTickCount always use the clock that the process-wide pointer names.
 */
#include "Clock.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

uint64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SystemClock::NowNs(uint64_t* ns) {
  struct timespec ts;
  // errno is set to EINVAL as the interface promises.
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
    errno = EINVAL;
    return false;
  }
  *ns = static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
  return true;
}

void SystemClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool VirtualClock::NowNs(uint64_t* ns) {
  mReads++;
  int fail = mFailReads.load();
  // Decrements the failure count only while it is positive, so concurrent readers each use up one
  // failure; fail keeps the value from before the decrement.
  while (fail > 0 && !mFailReads.compare_exchange_weak(fail, fail - 1)) {
  }
  if (fail > 0) {
    errno = EINVAL;
    return false;
  }
  *ns = (mNowNs += mStepPerRead.load());
  return true;
}

void VirtualClock::SleepMs(uint32_t ms) {
  mNowNs += ms * kNsPerMs;
  mSleeps++;
  mSlept += ms;
  if (mHook) mHook(mHookUser, ms);
  // Let other threads run, as a real sleep would.
  std::this_thread::yield();
}

namespace {
SystemClock gSystemClock;
std::atomic<Clock*> gClock{&gSystemClock};
}  // namespace

Clock& GetClock() { return *gClock.load(); }

void SetClock(Clock* clock) { gClock.store(clock ? clock : &gSystemClock); }

}  // namespace platform

void Sleep(uint32_t milliseconds) { platform::GetClock().SleepMs(milliseconds); }

// Truncation to 32 bits makes the count wrap after 2^32 ms, about 49.7 days.
uint32_t GetTickCount() { return static_cast<uint32_t>(platform::GetClock().NowMs()); }
