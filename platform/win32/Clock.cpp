#include "Clock.h"

#include <chrono>
#include <thread>

namespace platform {

uint64_t SystemClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::SleepMs(uint32_t ms) {
  mNow += ms;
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

uint32_t GetTickCount() { return static_cast<uint32_t>(platform::GetClock().NowMs()); }
