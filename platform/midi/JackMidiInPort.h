#pragma once
// An input port object on libjack: one JACK client with one MIDI input port.
//
// JACK's process thread reads the port's events each cycle, drops the types the filter says, and
// hands each whole message to the object's MidiInputQueue, whose delivery thread calls the callback
// set with SetCallback (see MidiInputQueue.h for the order, the overflow rule, and what closing and
// deleting wait for). A SysEx that a sender split over several events (one longer than a cycle's
// buffer) is joined up to its F7 first; real-time bytes between the pieces pass on their own, and a
// piece cut off by any other message is lost with what came of it.
//
// The time stamp handed to the callback is the time in seconds since the message before (0 for the
// first after an open), on the server's frame clock.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JackMidiClient.h"
#include "MidiInputQueue.h"
#include "MidiPorts.h"

namespace platform {

class JackMidiInPort : public MidiInPort {
 public:
  // queueSizeLimit: messages waiting for delivery at most (at least 1 is kept). Null, with why in
  // reason, when no JACK server answers.
  static std::unique_ptr<JackMidiInPort> Create(const std::string& clientName, unsigned queueSizeLimit,
                                                std::string& reason);
  ~JackMidiInPort() override;

  // ---- Any thread
  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void OpenVirtualPort(const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;
  void SetCallback(MidiInputCallback callback, void* userData) override;
  // As RtMidi's: SysEx (F0), timing (F1 time code, F8 clock), active sensing (FE). All three are
  // dropped until changed.
  void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) override;

 private:
  explicit JackMidiInPort(unsigned queueSizeLimit);
  // JACK's process thread.
  static void Process(void* self, jack_client_t* client, void* portBuffer, jack_nframes_t frames);
  void Take(const unsigned char* bytes, size_t size, jack_nframes_t frame);
  void Deliver(const unsigned char* bytes, size_t size, jack_nframes_t frame);
  // Opens through open (a port or a virtual one) with the queue taking messages.
  template <typename Open>
  void OpenWith(Open open);

  MidiInputQueue mQueue;
  // Set by IgnoreTypes, read by the process thread.
  std::atomic<bool> mIgnoreSysex{true};
  std::atomic<bool> mIgnoreTime{true};
  std::atomic<bool> mIgnoreSense{true};

  // The process thread's; set up by an open before the thread runs for the port.
  std::vector<unsigned char> mSysex;  // a SysEx that comes in pieces, allocated once
  size_t mSysexSize = 0;              // bytes gathered (counted past the buffer when too long)
  bool mInSysex = false;
  bool mFirst = true;                 // no message yet since the open
  jack_nframes_t mLastFrame = 0;
  double mSampleRate = 48000;

  std::mutex mLock;  // guards mClient's port state: opening, closing come from more than one thread
  // Made after what Process uses and reset before it: JACK stops calling Process first.
  std::unique_ptr<JackMidiClient> mClient;
};

}  // namespace platform
