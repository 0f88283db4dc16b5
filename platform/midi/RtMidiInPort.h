#pragma once
// An input port object on RtMidiIn. Every error of the library comes out as MidiPortError.
//
// Delivery runs on a thread of the object's own. The library's callback runs on the MIDI system's
// thread (under JACK the server's real-time thread, which must never wait); it only copies the
// whole message into the object's queue and returns. The delivery thread hands the queued
// messages to the callback set with SetCallback, one at a time and in arrival order, so a callback
// may take its time (pauses, locks) without stalling the MIDI system or losing later messages.
//
//   MIDI system thread ──DriverCallback──▶ queue (at most queueSizeLimit) ──delivery thread──▶ callback
//
// - A message that finds the queue full is dropped; the first drop of a run is logged, and the
//   count of a run when the queue has room again.
// - Messages arriving while no callback is set are not kept.
// - ClosePort throws away what is still queued and returns at once: it is called under the plug-in's
//   lock when the user picks another port, while the callback in flight may be waiting for that
//   lock. A callback in flight then ends after ClosePort has returned; nothing queued before the
//   close is delivered.
// - The destructor (the plug-in's CloseMidiPorts at teardown) waits for a callback in flight and
//   ends the delivery thread; SetCallback waits too (unless the callback itself calls them).
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "MidiPorts.h"

namespace platform {

class RtMidiInPort : public MidiInPort {
 public:
  // queueSizeLimit: messages waiting for delivery at most (at least 1 is kept).
  RtMidiInPort(std::unique_ptr<RtMidiIn> in, unsigned queueSizeLimit);
  ~RtMidiInPort() override;

  // ---- Any thread ----
  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;
  // Replaces the callback; a null callback removes it. Returns once no callback runs any more
  // with the old one.
  void SetCallback(MidiInputCallback callback, void* userData) override;
  void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) override;

  std::string ApiName() const;

 private:
  struct Pending {
    double timeStamp;
    std::vector<unsigned char> bytes;
    uint64_t generation;  // mGeneration when it was queued
  };

  // The MIDI system's thread: queue a copy, never wait for the delivery thread.
  static void DriverCallback(double timeStamp, std::vector<unsigned char>* message, void* self);
  // The delivery thread's loop.
  void Deliver();
  // Throws away what waits and returns once no callback runs (at once on the delivery thread).
  void DropQueuedAndWait();
  bool OnDeliveryThread() const { return std::this_thread::get_id() == mThread.get_id(); }

  std::mutex mLock;  // guards mIn's port state: opening, closing, filters come from more than one thread
  std::unique_ptr<RtMidiIn> mIn;

  const size_t mQueueLimit;
  std::mutex mQueueLock;  // guards mQueue, mStop, mAccepting, mGeneration, mDropped
  std::condition_variable mQueueChanged;  // a message queued, a drop, or the stop
  std::deque<Pending> mQueue;
  bool mStop = false;
  bool mAccepting = false;   // from the start of an open to the start of a close
  uint64_t mGeneration = 0;  // raised whenever what waits is thrown away; older messages are not delivered
  size_t mDropped = 0;       // messages dropped since the delivery thread last looked

  // Held while the user callback runs; guards mCallback and mUserData. Never taken by the MIDI
  // system's thread.
  std::mutex mDeliveryLock;
  MidiInputCallback mCallback = nullptr;
  void* mUserData = nullptr;
  // Set and cleared with mCallback (under mDeliveryLock); read by the MIDI system's thread, which
  // queues nothing while it is clear.
  std::atomic<bool> mHasCallback{false};

  std::thread mThread;  // the delivery thread, from construction to destruction
};

}  // namespace platform
