#pragma once
// An output port object on RtMidiOut. Every error of the library comes out as MidiPortError.
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <memory>

#include "MidiPorts.h"

namespace platform {

class RtMidiOutPort : public MidiOutPort {
 public:
  // Takes an RtMidiOut that is already on the interface wanted.
  explicit RtMidiOutPort(std::unique_ptr<RtMidiOut> out);
  ~RtMidiOutPort() override;

  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void OpenVirtualPort(const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;

  // "ALSA" or "JACK": the interface the port object is on.
  std::string ApiName() const;

 protected:
  void WriteMessage(const std::vector<unsigned char>& message) override;

 private:
  std::unique_ptr<RtMidiOut> mOut;
  // RtMidi does not count a virtual port as open; set by OpenVirtualPort, cleared by ClosePort
  // (both under the send lock), read by IsPortOpen from any thread.
  std::atomic<bool> mVirtualOpen{false};
};

}  // namespace platform
