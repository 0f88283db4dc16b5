#pragma once
// The simulated device's two MIDI connections: its MIDI in, where the editor sends, and its MIDI out,
// where the editor listens. In process, as two system ports of an InProcessMidiBackend; or as virtual
// ports of the real MIDI system (JACK, ALSA), which another process can connect to.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "InProcessMidiBackend.h"
#include "SystemMidiBackend.h"
#include "VirusDevice.h"

namespace virussim {

class SimPorts {
 public:
  using Receiver = std::function<void(const Message& message)>;
  virtual ~SimPorts() = default;

  // Hands every whole message that reaches the device's MIDI in to receiver, on the thread that
  // delivers it (an in-process sender's, or the MIDI system's). Called once, before anything is sent.
  virtual void Start(Receiver receiver) = 0;
  // Ends the delivery: when it returns the receiver is not running and will not run again.
  virtual void Stop() = 0;
  // Sends one whole message from the device's MIDI out. The caller makes the calls one at a time.
  // A failure is logged by the port layer and the message is lost, as on a cable.
  virtual void Send(const Message& message) = 0;
  // The names the editor's port lists show: the device's MIDI in (an output port to the editor) and
  // its MIDI out (an input port to the editor).
  virtual std::string InPortName() const = 0;
  virtual std::string OutPortName() const = 0;
};

// On the in-process backend. The constructor adds the system output port inName and the system input
// port outName (the backend must not have them yet, and must outlive this object); the destructor
// stops and removes both.
class InProcessSimPorts : public SimPorts {
 public:
  explicit InProcessSimPorts(platform::InProcessMidiBackend& backend, std::string inName = "Virus Sim In",
                             std::string outName = "Virus Sim Out");
  ~InProcessSimPorts() override;

  void Start(Receiver receiver) override;
  void Stop() override;
  void Send(const Message& message) override;
  std::string InPortName() const override { return mInName; }
  std::string OutPortName() const override { return mOutName; }

 private:
  platform::InProcessMidiBackend& mBackend;
  std::string mInName;
  std::string mOutName;
};

// Virtual ports of the system's port objects (SystemMidiBackend): "Device In" of the client
// clientName + " in" and "Device Out" of clientName + " out" (JACK names them "<client>:<port>").
// Every message is received, clock and sensing too; the input port object's delivery thread runs the
// receiver, in arrival order.
class SystemSimPorts : public SimPorts {
 public:
  // Messages waiting for the receiver at most; more are dropped (and logged) by the input port object.
  static constexpr unsigned kQueueLimit = 4096;

  // Null, with why in *error, when the MIDI system cannot be reached or the ports cannot be made.
  static std::unique_ptr<SystemSimPorts> Open(platform::MidiApi api, const std::string& clientName,
                                              std::string* error);
  ~SystemSimPorts() override;

  void Start(Receiver receiver) override;
  void Stop() override;
  void Send(const Message& message) override;
  std::string InPortName() const override;
  std::string OutPortName() const override;

 private:
  explicit SystemSimPorts(std::string clientName) : mClient(std::move(clientName)) {}
  static void Callback(double timeStamp, std::vector<unsigned char>* message, void* user);

  std::unique_ptr<platform::MidiInPort> mIn;
  std::unique_ptr<platform::MidiOutPort> mOut;
  std::string mClient;
  std::mutex mReceiverLock;  // guards mReceiver; held while it runs, so Stop waits for a call in flight
  Receiver mReceiver;
};

}  // namespace virussim
