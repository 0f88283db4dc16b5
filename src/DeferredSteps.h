#pragma once
// Steps that must not run on the thread that asks for them (they pause, or wait for a lock that
// thread may hold), run one after the other, in the order asked, on a thread of their own. The
// device-communication manager uses it for the pause and the steps after it of a program change
// from the host, whose MIDI thread may be its render thread and holds the plug lock.
//
// The thread is started by the first step and lives until the object goes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class DeferredSteps {
 public:
  DeferredSteps() = default;
  // Steps not begun are dropped; the one that runs is waited for.
  ~DeferredSteps();
  DeferredSteps(const DeferredSteps&) = delete;
  DeferredSteps& operator=(const DeferredSteps&) = delete;

  // Any thread. Nothing happens once the object is being destroyed. A step must not throw.
  void post(std::function<void()> step);
  // Any thread but the steps' own: returns once no step waits or runs.
  void waitIdle();

 private:
  void run();

  std::mutex mLock;  // guards mSteps, mRunning, mStop, mThread's start
  std::condition_variable mChanged;  // a step posted or finished, or the stop
  std::deque<std::function<void()>> mSteps;
  bool mRunning = false;
  bool mStop = false;
  std::thread mThread;
};
