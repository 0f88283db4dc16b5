/*
 * Runs posted steps one at a time, in the order posted, on a worker thread started by the first
 * post. The destructor sets mStop, drops queued steps and joins, so a step already running
 * finishes first.
 */
#include "DeferredSteps.h"

DeferredSteps::~DeferredSteps() {
  {
    std::lock_guard<std::mutex> lock(mLock);
    mStop = true;
    mSteps.clear();
  }
  mChanged.notify_all();
  if (mThread.joinable()) mThread.join();
}

void DeferredSteps::post(std::function<void()> step) {
  {
    std::lock_guard<std::mutex> lock(mLock);
    if (mStop) return;
    mSteps.push_back(std::move(step));
    if (!mThread.joinable()) mThread = std::thread([this] { run(); });
  }
  mChanged.notify_all();
}

void DeferredSteps::waitIdle() {
  std::unique_lock<std::mutex> lock(mLock);
  mChanged.wait(lock, [&] { return mStop || (mSteps.empty() && !mRunning); });
}

void DeferredSteps::run() {
  std::unique_lock<std::mutex> lock(mLock);
  for (;;) {
    mChanged.wait(lock, [&] { return mStop || !mSteps.empty(); });
    if (mStop) return;
    std::function<void()> step = std::move(mSteps.front());
    mSteps.pop_front();
    mRunning = true;
    // The lock is released while the step runs, so post and waitIdle on other threads are not held
    // up by it.
    lock.unlock();
    step();
    lock.lock();
    mRunning = false;
    mChanged.notify_all();
  }
}
