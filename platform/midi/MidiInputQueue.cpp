#include "MidiInputQueue.h"

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "MidiMessageRing.h"
#include "PlatformLog.h"

namespace platform {

struct MidiInputQueue::Shared {
  Shared(unsigned queueLimit, size_t ringBytes) : limit(std::max(1u, queueLimit)), ring(ringBytes) {
    sem_init(&wakeup, 0, 0);
  }
  ~Shared() { sem_destroy(&wakeup); }
  // A semaphore, not a condition variable: posting takes no lock, so the real-time thread can wake
  // the delivery thread.
  void Wake() { sem_post(&wakeup); }

  const size_t limit;
  MidiMessageRing ring;  // written by Push, read by the delivery thread; each message tagged with its generation
  sem_t wakeup;          // one post per queued message, per run of drops, and one for the stop

  // Messages in the ring: raised by Push before it writes (so the delivery thread never takes more
  // than was counted), lowered by the delivery thread when it takes one.
  std::atomic<size_t> waiting{0};
  // Raised by Push for each drop; taken, and logged, by the delivery thread.
  std::atomic<size_t> dropped{0};
  // Set by Open, cleared by Close.
  std::atomic<bool> accepting{false};
  // Raised by Close and SetCallback; messages of an older generation are not delivered.
  std::atomic<uint64_t> generation{0};
  // Set and cleared with callback (under deliveryLock); read by Push, which queues nothing while it
  // is clear.
  std::atomic<bool> hasCallback{false};
  // Set by the destructor; the delivery thread ends at its next wake.
  std::atomic<bool> stop{false};

  // Held while the callback runs; guards callback and userData. Never taken by Push.
  std::mutex deliveryLock;
  MidiInputCallback callback = nullptr;
  void* userData = nullptr;
};

MidiInputQueue::MidiInputQueue(unsigned limit, size_t ringBytes)
    : mShared(std::make_shared<Shared>(limit, ringBytes)) {
  mThread = std::thread(&MidiInputQueue::Deliver, mShared);
}

MidiInputQueue::~MidiInputQueue() {
  mShared->stop = true;
  mShared->Wake();
  // A callback in flight finishes first. A callback that deletes its own port object cannot wait
  // for itself: the thread ends once the callback returns, on its own reference to the shared part.
  if (OnDeliveryThread()) {
    mThread.detach();
  } else if (mThread.joinable()) {
    mThread.join();
  }
}

size_t MidiInputQueue::MaxMessageSize() const { return mShared->ring.MaxMessageSize(); }

void MidiInputQueue::Push(const unsigned char* bytes, size_t size, double timeStamp) {
  Shared& s = *mShared;
  if (size == 0) return;
  // The generation is read before the flags: a Close or SetCallback that clears a flag after this
  // point also raises the generation, and the message is thrown away by the delivery thread.
  const uint64_t generation = s.generation.load();
  if (!s.accepting.load() || !s.hasCallback.load() || s.stop.load()) return;
  if (s.waiting.fetch_add(1) >= s.limit || !s.ring.Push(bytes, size, generation, timeStamp)) {
    s.waiting.fetch_sub(1);
    NoteDropped();
    return;
  }
  s.Wake();
}

void MidiInputQueue::NoteDropped() {
  // Logged by the delivery thread, not on the MIDI system's thread; one wake per run of drops.
  if (mShared->dropped.fetch_add(1) == 0) mShared->Wake();
}

void MidiInputQueue::Open() { mShared->accepting = true; }

void MidiInputQueue::Close() {
  mShared->accepting = false;
  ++mShared->generation;
}

void MidiInputQueue::SetCallback(MidiInputCallback callback, void* userData) {
  Shared& s = *mShared;
  s.hasCallback = false;
  ++s.generation;
  // On the delivery thread (the callback replacing itself) the lock is held there already.
  std::unique_lock<std::mutex> delivery(s.deliveryLock, std::defer_lock);
  if (!OnDeliveryThread()) delivery.lock();
  s.callback = callback;
  s.userData = userData;
  s.hasCallback = callback != nullptr;
}

void MidiInputQueue::Deliver(std::shared_ptr<Shared> shared) {
  Shared& s = *shared;
  std::vector<unsigned char> bytes;
  for (;;) {
    while (sem_wait(&s.wakeup) != 0 && errno == EINTR) {
    }
    if (s.stop.load()) return;
    if (const size_t dropped = s.dropped.exchange(0)) {
      Log("MIDI input: the input queue was full (%zu messages waiting); %zu message(s) dropped", s.limit, dropped);
    }
    MidiMessageRing::Head head;
    if (!s.ring.Front(head)) continue;
    bytes.resize(head.size);
    s.ring.CopyFront(0, head.size, bytes.data());
    s.ring.Pop();
    s.waiting.fetch_sub(1);
    std::lock_guard<std::mutex> delivery(s.deliveryLock);
    // A close or a callback change since it was queued threw it away.
    if (s.stop.load() || head.tag != s.generation.load() || !s.callback) continue;
    s.callback(head.timeStamp, &bytes, s.userData);
  }
}

}  // namespace platform
