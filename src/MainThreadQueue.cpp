/*
 * Runs work on the thread that built the queue. post appends work, or replaces keyed work, under
 * the lock. runPending takes items one at a time and runs each outside the lock, so running work
 * may post more, and it stops as soon as a hold or the held test forbids running.
 */
#include "MainThreadQueue.h"

#include <utility>

MainThreadQueue::MainThreadQueue(HeldTest held) : mMainThread(std::this_thread::get_id()), mHeld(std::move(held)) {}

MainThreadQueue::~MainThreadQueue() = default;

void MainThreadQueue::post(Work work, const void* key) {
  if (!work) return;
  std::lock_guard<std::mutex> lock(mLock);  // guards mItems
  // A key match replaces the work in place, keeping its place in the order.
  if (key) {
    for (Item& item : mItems) {
      if (item.key == key) {
        item.work = std::move(work);
        return;
      }
    }
  }
  mItems.push_back(Item{std::move(work), key});
}

size_t MainThreadQueue::pendingCount() const {
  std::lock_guard<std::mutex> lock(mLock);  // guards mItems
  return mItems.size();
}

bool MainThreadQueue::canRunNow() const {
  if (!isMainThread() || mHolds > 0) return false;
  return !mHeld || !mHeld();
}

bool MainThreadQueue::runOrPost(Work work, const void* key) {
  if (!work) return false;
  if (!canRunNow()) {
    post(std::move(work), key);
    return false;
  }
  work();
  return true;
}

int MainThreadQueue::runPending() {
  if (mRunning || !canRunNow()) return 0;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{mRunning};
  mRunning = true;
  int ran = 0;
  for (;;) {
    Item item;
    {
      std::lock_guard<std::mutex> lock(mLock);  // guards mItems; the work runs after it
      if (mItems.empty()) break;
      item = std::move(mItems.front());
      mItems.pop_front();
    }
    item.work();
    ++ran;
    // Work may open a Hold; whatever is left waits for the next call.
    if (!canRunNow()) break;
  }
  return ran;
}
