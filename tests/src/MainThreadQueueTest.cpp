/*
 * Tests a queue whose posted work runs only on the thread that made it, here the test's own
 * thread. Work posted from another thread waits for runPending, which returns how many items it
 * ran and runs them in posting order. A post with a key replaces the waiting item with that key in
 * its place. A Hold, or a constructor predicate that returns true, keeps runOrPost from running at
 * once and runPending from running anything. Work posted during a pass runs in that same pass.
 */
#include "MainThreadQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadQueue, WorkFromAnotherThreadWaitsForTheMainThreadAndRunsInOrder) {
  MainThreadQueue queue;
  std::vector<std::string> ran;
  int key = 0;
  std::thread worker([&] {
    EXPECT_FALSE(queue.isMainThread());
    EXPECT_FALSE(queue.runOrPost([&] { ran.push_back("a"); }));
    queue.post([&] { ran.push_back("b1"); }, &key);
    queue.post([&] { ran.push_back("c"); });
    queue.post([&] { ran.push_back("b2"); }, &key);  // replaces b1 in its place
    EXPECT_EQ(queue.runPending(), 0);                // not the main thread
  });
  worker.join();
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(queue.pendingCount(), 3u);
  EXPECT_EQ(queue.runPending(), 3);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b2", "c"}));
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(MainThreadQueue, HeldQueueKeepsWorkUntilTheHoldEnds) {
  bool modal = false;
  MainThreadQueue queue([&] { return modal; });
  int ran = 0;
  {
    MainThreadQueue::Hold hold(&queue);
    // Under the hold, runOrPost returns false and the work stays queued; it runs only in the pass
    // at the end of the test.
    EXPECT_FALSE(queue.runOrPost([&] { ++ran; }));
    EXPECT_EQ(queue.runPending(), 0);
  }
  modal = true;
  EXPECT_FALSE(queue.canRunNow());
  EXPECT_EQ(queue.runPending(), 0);
  modal = false;
  EXPECT_TRUE(queue.runOrPost([&] { ran += 10; }));  // at once
  EXPECT_EQ(ran, 10);
  EXPECT_EQ(queue.runPending(), 1);
  EXPECT_EQ(ran, 11);
}

TEST(MainThreadQueue, WorkPostedByRunningWorkRunsInTheSamePass) {
  MainThreadQueue queue;
  std::vector<int> ran;
  queue.post([&] {
    ran.push_back(1);
    EXPECT_EQ(queue.runPending(), 0);  // nested: the outer pass goes on
    queue.post([&] { ran.push_back(2); });
  });
  EXPECT_EQ(queue.runPending(), 2);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

}  // namespace
