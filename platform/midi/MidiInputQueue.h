#pragma once
// The road from a MIDI system's input thread to an input port object's callback, shared by every
// system the real port objects run on (RtMidi's ALSA input, our own JACK input).
//
// The system's thread hands each whole message to Push, which only copies it into a ring and wakes
// the delivery thread: it never waits, locks or allocates, since under JACK it is the server's
// real-time thread. The delivery thread, the queue's own, hands the messages to the callback one at
// a time and in arrival order, so a callback may take its time (pauses, locks) without stalling the
// MIDI system or losing later messages.
//
//   MIDI system thread ──Push──▶ ring (at most limit messages) ──delivery thread──▶ callback
//
// - A message that finds the queue full (limit messages waiting, or no room in the ring) is
//   dropped; the delivery thread logs the count of a run of drops when it next wakes.
// - Messages arriving while no callback is set, or while the queue is closed, are not kept.
// - Close throws away what is still queued and returns at once: a port is closed under the
//   plug-in's lock when the user picks another port, while the callback in flight may be waiting
//   for that lock. A callback in flight then ends after Close has returned; nothing queued before
//   the close is delivered.
// - The destructor (the plug-in's teardown) waits for a callback in flight and ends the delivery
//   thread; SetCallback waits too. Called from within the callback, neither waits for itself: the
//   delivery thread then ends on its own once the callback returns, touching nothing of the object.
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "MidiPorts.h"

namespace platform {

class MidiInputQueue {
 public:
  // limit: messages waiting for delivery at most (at least 1). ringBytes: room for their bytes.
  explicit MidiInputQueue(unsigned limit, size_t ringBytes = kDefaultRingBytes);
  // The MIDI system must have stopped calling Push.
  ~MidiInputQueue();
  MidiInputQueue(const MidiInputQueue&) = delete;
  MidiInputQueue& operator=(const MidiInputQueue&) = delete;

  static constexpr size_t kDefaultRingBytes = 256 * 1024;

  // The longest message that can be queued; a longer one is dropped.
  size_t MaxMessageSize() const;

  // ---- The MIDI system's thread (one at a time)
  void Push(const unsigned char* bytes, size_t size, double timeStamp);
  // Counts a message the system's thread could not even hand over (too long), as a drop.
  void NoteDropped();

  // ---- Any thread
  // Messages are taken from now on (while a callback is set).
  void Open();
  // Messages are no longer taken; what waits is thrown away. Returns at once.
  void Close();
  // Replaces the callback; a null callback removes it. What waits is thrown away. Returns once no
  // callback runs any more with the old one.
  void SetCallback(MidiInputCallback callback, void* userData);

 private:
  struct Shared;
  static void Deliver(std::shared_ptr<Shared> shared);
  bool OnDeliveryThread() const { return std::this_thread::get_id() == mThread.get_id(); }

  // Everything the delivery thread uses; it keeps its own reference, so that a callback may delete
  // the object that owns the queue.
  std::shared_ptr<Shared> mShared;
  std::thread mThread;  // the delivery thread, from construction to destruction
};

}  // namespace platform
