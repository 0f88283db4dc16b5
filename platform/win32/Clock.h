#pragma once
// The one clock of the system. Every sleep and every tick count goes through it, so that tests can
// replace it with virtual time and run multi-second waits at once.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start.
  virtual uint64_t NowMs() = 0;
  // Nanoseconds since the same start: the fine time that the MIDI clock loop reads without
  // sleeping. False (the time not read, errno set to EINVAL) when the clock cannot be read.
  virtual bool NowNs(uint64_t* ns) = 0;
  virtual void SleepMs(uint32_t ms) = 0;
};

// Wall-clock time: a monotonic clock and a real sleep.
class SystemClock : public Clock {
 public:
  uint64_t NowMs() override;
  bool NowNs(uint64_t* ns) override;
  void SleepMs(uint32_t ms) override;
};

// Virtual time: a sleep returns at once and moves the time forward by its length. It counts the
// sleeps and their total, so tests can check how long a wait loop would have waited. The time is
// kept in nanoseconds; the millisecond time is its whole milliseconds.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint64_t startMs = 0) : mNowNs(startMs * kNsPerMs) {}
  uint64_t NowMs() override { return mNowNs.load() / kNsPerMs; }
  // Each read first moves the time by the step set with SetStepPerRead (none by default), so that
  // a loop that reads the time without sleeping sees it pass as if each pass took that long.
  bool NowNs(uint64_t* ns) override;
  void SleepMs(uint32_t ms) override;

  void Advance(uint64_t ms) { mNowNs += ms * kNsPerMs; }
  void AdvanceNs(uint64_t ns) { mNowNs += ns; }
  void SetStepPerRead(uint64_t ns) { mStepPerRead = ns; }
  uint64_t ReadCount() const { return mReads.load(); }
  // Makes the next n reads fail, as a clock that cannot be read does.
  void FailNextReads(int n) { mFailReads = n; }
  uint64_t SleepCount() const { return mSleeps.load(); }
  uint64_t SleptMs() const { return mSlept.load(); }
  void ResetCounts() { mSleeps = 0; mSlept = 0; }

  // Called after every sleep (from the sleeping thread), e.g. to let a test answer a request
  // while a wait loop polls. Set it before the code under test runs.
  void SetOnSleep(void (*hook)(void* user, uint32_t ms), void* user) { mHook = hook; mHookUser = user; }

 private:
  static constexpr uint64_t kNsPerMs = 1000000;
  std::atomic<uint64_t> mNowNs;
  std::atomic<uint64_t> mStepPerRead{0};
  std::atomic<uint64_t> mReads{0};
  std::atomic<int> mFailReads{0};
  std::atomic<uint64_t> mSleeps{0};
  std::atomic<uint64_t> mSlept{0};
  void (*mHook)(void*, uint32_t) = nullptr;
  void* mHookUser = nullptr;
};

// The clock in force. SetClock(nullptr) restores the system clock. The caller keeps ownership.
Clock& GetClock();
void SetClock(Clock* clock);

// Installs a clock for the life of a scope (tests).
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock) { SetClock(&clock); }
  ~ScopedClock() { SetClock(nullptr); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform

// The Win32-style time functions of the system, on the clock above.
void Sleep(uint32_t milliseconds);
uint32_t GetTickCount();
