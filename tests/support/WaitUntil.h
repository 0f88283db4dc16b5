#pragma once
// Waiting in a test for what another real thread does. The wait ends as soon as its condition holds;
// its limit only ends a test that hangs, so it is far beyond any real run (a sanitizer build on two
// busy cores runs many times slower than a quiet machine) and below ctest's limit of a test, so that
// the test fails with its own message. How fast the threads run then decides how long a test takes,
// never what it finds. A test that needs time itself to pass drives the virtual clock instead
// (platform/win32/Clock.h), and a test that needs two threads in a given order holds one of them at a
// gate until the other is done.
#include <chrono>
#include <thread>

namespace testsupport {

constexpr std::chrono::milliseconds kHungAfter{100000};

// Polls cond about every millisecond until it holds. False when the limit passed first.
template <typename Cond>
bool WaitUntil(Cond&& cond, std::chrono::milliseconds limit = kHungAfter) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
