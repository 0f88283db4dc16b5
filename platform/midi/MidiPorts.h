#pragma once
// The plug-in's own MIDI ports, behind a small interface. The real implementations call libjack
// (JACK) and RtMidi (ALSA); the in-process one lets tests play the system's ports and the device.
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// Raised for every failure of the MIDI library (enumeration, opening a port, a driver error).
class MidiPortError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Same shape as RtMidi's input callback, so the framework's class-level callback fits it as it is.
using MidiInputCallback = void (*)(double timeStamp, std::vector<unsigned char>* message, void* userData);

class MidiOutPort {
 public:
  virtual ~MidiOutPort() = default;
  virtual unsigned GetPortCount() = 0;
  virtual std::string GetPortName(unsigned portNumber) = 0;
  virtual void OpenPort(unsigned portNumber, const std::string& portName) = 0;
  // Makes a port of the object's own, named portName, connected to nothing, for other programs to
  // connect to (the simulated device's ports); it counts as open. JACK lists it as
  // "<client>:<portName>". With a port already open it logs and changes nothing.
  virtual void OpenVirtualPort(const std::string& portName) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() const = 0;

  // Hands one whole message to the port. Sending with no port open, or an empty message, reaches no
  // device (nothing is kept for a port opened later). Safe to call from any number of threads at
  // once: the port's send lock keeps each message whole on the wire, since the MIDI library's output
  // takes only one writer at a time.
  void SendMessage(const std::vector<unsigned char>& message);

 protected:
  // Writes one non-empty message to the open port. Called with the send lock held.
  virtual void WriteMessage(const std::vector<unsigned char>& message) = 0;
  // The send lock. Implementations also hold it while opening and closing, so no write runs on a
  // port that is being torn down.
  std::mutex& SendLock() { return mSendLock; }

 private:
  std::mutex mSendLock;
};

class MidiInPort {
 public:
  virtual ~MidiInPort() = default;
  virtual unsigned GetPortCount() = 0;
  virtual std::string GetPortName(unsigned portNumber) = 0;
  virtual void OpenPort(unsigned portNumber, const std::string& portName) = 0;
  // As MidiOutPort::OpenVirtualPort.
  virtual void OpenVirtualPort(const std::string& portName) = 0;
  virtual void ClosePort() = 0;
  virtual bool IsPortOpen() const = 0;
  virtual void SetCallback(MidiInputCallback callback, void* userData) = 0;
  virtual void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) = 0;
};

class MidiBackend {
 public:
  virtual ~MidiBackend() = default;
  // Both may throw MidiPortError when no MIDI system can be reached.
  virtual std::unique_ptr<MidiOutPort> CreateOut(const std::string& clientName) = 0;
  virtual std::unique_ptr<MidiInPort> CreateIn(const std::string& clientName, unsigned queueSizeLimit) = 0;
  virtual std::string Name() const = 0;
};

// The backend in force: by default the system's (see SystemMidiBackend.h for how it is chosen).
// Tests install an in-process backend; SetMidiBackend(nullptr) restores the default.
MidiBackend& GetMidiBackend();
void SetMidiBackend(MidiBackend* backend);
// Changes with every SetMidiBackend, so that what was read from one backend is not taken for another's.
unsigned MidiBackendGeneration();

}  // namespace platform
