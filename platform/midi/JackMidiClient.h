#pragma once
// One JACK client with one MIDI port: the part that the output and the input port objects on libjack
// share. It opens the client (one per port object), lists the ports on the other side, opens a port
// by number (registered and connected to that port) or as a virtual port (registered only), closes
// it, and turns JACK's failures into MidiPortError, the operation first ("MIDI output: open port:
// ...").
//
// The owner's process function runs on JACK's process thread, once per cycle while a port is open,
// with the port's buffer. Closing stops it in this order: the function is switched off and a call in
// flight is waited for (until the client leaves the cycle an output's buffer is only cleared), the
// client is deactivated, the port unregistered. The destructor closes the port and then the client,
// so once it returns nothing of JACK's runs that could read the owner's data: the owner frees that
// data only after.
//
// Listing may run alongside anything; opening and closing are not for concurrent calls: each owner
// makes them under a lock of its own.
#include <jack/jack.h>

#include <atomic>
#include <memory>
#include <string>

namespace platform {

class JackMidiClient {
 public:
  enum class Direction { Output, Input };
  // Runs on JACK's process thread: real time, no locks, no allocation, no logging. It gets all it
  // may use of the client (the owner's pointer to this object may be going while it runs).
  using ProcessFunction = void (*)(void* owner, jack_client_t* client, void* portBuffer, jack_nframes_t frames);

  // Opens the client (JACK adds a number to a name that is taken). Null, with why in reason, when
  // no JACK server answers.
  static std::unique_ptr<JackMidiClient> Open(Direction direction, const std::string& clientName,
                                              ProcessFunction process, void* owner, std::string& reason);
  ~JackMidiClient();
  JackMidiClient(const JackMidiClient&) = delete;
  JackMidiClient& operator=(const JackMidiClient&) = delete;

  // The MIDI ports this one can connect to (inputs for an output, outputs for an input) by their
  // full names, "client:port", in JACK's order. A number past the end throws.
  unsigned PortCount();
  std::string PortName(unsigned portNumber);
  // Registers portName and connects it to the port of that number. With a port already open it
  // logs and keeps that one (a second connection would send everything to two devices).
  void OpenPort(unsigned portNumber, const std::string& portName);
  void OpenVirtualPort(const std::string& portName);
  // Nothing happens when no port is open.
  void ClosePort();
  // Any thread.
  bool IsPortOpen() const { return mOpen.load(); }

  jack_client_t* Handle() const { return mClient; }

 private:
  JackMidiClient(Direction direction, jack_client_t* client, ProcessFunction process, void* owner);
  static int OnProcess(jack_nframes_t frames, void* self);
  // Registers the port and activates the client; throws (with nothing left open) when JACK refuses.
  void Start(const std::string& portName);
  // Undoes Start.
  void Stop();
  void WaitForCycleInFlight();

  const Direction mDirection;
  const std::string mSide;  // "MIDI output" or "MIDI input", for log lines and errors
  jack_client_t* const mClient;
  const ProcessFunction mProcess;
  void* const mOwner;

  // Written only while mPortLive is clear and no cycle is in flight; the process thread reads it
  // after seeing mPortLive set.
  jack_port_t* mPort = nullptr;
  // Set by Start once the port is registered, cleared by Stop before it is unregistered; the process
  // thread touches the port only while it is set.
  std::atomic<bool> mPortLive{false};
  // Set by Start, cleared by Stop first of all; the process thread calls the owner only while it is
  // set.
  std::atomic<bool> mRunning{false};
  // Set by the process thread for the length of a cycle; ClosePort waits for it to clear.
  std::atomic<bool> mInProcess{false};
  // Set by a successful open, cleared by ClosePort.
  std::atomic<bool> mOpen{false};
};

}  // namespace platform
