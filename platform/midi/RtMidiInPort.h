#pragma once
// An input port object on RtMidiIn. Every error of the library comes out as MidiPortError.
//
// The library's callback runs on the MIDI system's thread; it only hands the whole message to the
// object's MidiInputQueue, whose delivery thread calls the callback set with SetCallback (see
// MidiInputQueue.h for the order, the overflow rule, and what closing and deleting wait for).
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "MidiInputQueue.h"
#include "MidiPorts.h"

namespace platform {

class RtMidiInPort : public MidiInPort {
 public:
  // queueSizeLimit: messages waiting for delivery at most (at least 1 is kept).
  RtMidiInPort(std::unique_ptr<RtMidiIn> in, unsigned queueSizeLimit);
  ~RtMidiInPort() override;

  // ---- Any thread
  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void OpenVirtualPort(const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;
  void SetCallback(MidiInputCallback callback, void* userData) override;
  void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) override;

  std::string ApiName() const;

 private:
  // The MIDI system's thread: hand a copy over, never wait for the delivery thread.
  static void DriverCallback(double timeStamp, std::vector<unsigned char>* message, void* self);
  // Opens through open (a port or a virtual one) with the queue taking messages.
  template <typename Open>
  void OpenWith(Open open);

  MidiInputQueue mQueue;
  // RtMidi does not count a virtual port as open; set by OpenVirtualPort, cleared by ClosePort.
  std::atomic<bool> mVirtualOpen{false};
  std::mutex mLock;  // guards mIn's port state: opening, closing, filters come from more than one thread
  std::unique_ptr<RtMidiIn> mIn;
};

}  // namespace platform
