#pragma once
// An input port object on RtMidiIn. Every error of the library comes out as MidiPortError. The
// callback runs on the library's MIDI input thread.
#include <rtmidi/RtMidi.h>

#include <memory>
#include <mutex>

#include "MidiPorts.h"

namespace platform {

class RtMidiInPort : public MidiInPort {
 public:
  explicit RtMidiInPort(std::unique_ptr<RtMidiIn> in);
  ~RtMidiInPort() override;

  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;
  // Replaces the callback; a null callback removes it.
  void SetCallback(MidiInputCallback callback, void* userData) override;
  void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) override;

  std::string ApiName() const;

 private:
  std::mutex mLock;  // opening, closing and callback changes come from more than one thread
  std::unique_ptr<RtMidiIn> mIn;
  bool mHasCallback = false;
};

}  // namespace platform
