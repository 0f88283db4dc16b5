#pragma once
// Library work (rescans, bank-menu refreshes, grid refills) asked for on another thread runs on the
// main thread: the thread that made the queue, which is the thread that made the plug-in object.
// The work waits in the queue until the main thread runs it: at the next redraw poll of the view
// back ends (the plug-in's OnIdle) or before the next librarian action. It never runs while the
// queue is held, that is while a librarian menu or file dialog is open.
//
//   other thread    post(work)          -> waits in the queue
//   main thread     runOrPost(work)     -> runs at once unless held, else waits
//   main thread     runPending()        -> OnIdle, librarian actions: runs what waits
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class MainThreadQueue {
 public:
  using Work = std::function<void()>;
  // Tells whether work must wait now although the caller is on the main thread, for instance
  // while a modal menu or dialog of the GUI is open. Called on the main thread only.
  using HeldTest = std::function<bool()>;

  // The calling thread becomes the queue's main thread.
  explicit MainThreadQueue(HeldTest held = HeldTest());
  // Work still waiting is dropped without running.
  ~MainThreadQueue();
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;

  // ---- Any thread ----
  // Appends work. With a key, work already waiting under the same key is replaced in its place,
  // so a burst of the same request runs once, with the last arguments.
  void post(Work work, const void* key = nullptr);
  bool isMainThread() const { return std::this_thread::get_id() == mMainThread; }
  size_t pendingCount() const;

  // ---- Main thread ----
  // True on the main thread when work may run now: no hold is in force.
  bool canRunNow() const;
  // Runs the work at once when canRunNow, else posts it (with its key). True when it ran.
  bool runOrPost(Work work, const void* key = nullptr);
  // Runs the waiting work in order, also work posted while it runs, and returns how many ran.
  // Does nothing off the main thread, while held, or when called from inside running work (the
  // outer call goes on with what was posted).
  int runPending();

  // Holds the queue for the life of the scope (main thread): a librarian menu or file dialog is
  // open. Work posted meanwhile waits for the next runPending after the scope.
  class Hold {
   public:
    explicit Hold(MainThreadQueue* queue) : mQueue(queue) {
      if (mQueue) ++mQueue->mHolds;
    }
    ~Hold() {
      if (mQueue) --mQueue->mHolds;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    MainThreadQueue* mQueue;
  };

 private:
  struct Item {
    Work work;
    const void* key;
  };
  const std::thread::id mMainThread;
  HeldTest mHeld;
  int mHolds = 0;         // main thread only: Hold scopes open now
  bool mRunning = false;  // main thread only: runPending is running work
  mutable std::mutex mLock;  // guards mItems
  std::deque<Item> mItems;   // guarded by mLock
};
