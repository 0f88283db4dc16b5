#pragma once
// MIDI ports inside the process, for tests. A test adds named system ports, reads every message the
// plug-in sent to a system output port (whole messages, in order) and injects messages into a system
// input port; they reach the callbacks of the input objects that have that port open, on the calling
// thread, filtered as each object's IgnoreTypes says (RtMidi's defaults: SysEx, timing and active
// sensing all dropped until changed). Port objects make no virtual ports (OpenVirtualPort throws):
// a simulated device adds system ports instead. Port numbers follow the order of adding; removing a port
// renumbers those after it, as a real system does.
//
// The backend must outlive the port objects it created. All operations may be called from any thread.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MidiPorts.h"

namespace platform {

class InProcessMidiBackend : public MidiBackend {
 public:
  using Message = std::vector<unsigned char>;

  // Failures to simulate: each makes the matching operation of every port object throw MidiPortError.
  struct Failures {
    bool create = false;     // CreateOut and CreateIn (no MIDI system)
    bool enumerate = false;  // GetPortCount and GetPortName
    bool open = false;       // OpenPort (a driver failure)
    bool send = false;       // SendMessage on an open port
  };

  InProcessMidiBackend();
  ~InProcessMidiBackend() override;

  std::unique_ptr<MidiOutPort> CreateOut(const std::string& clientName) override;
  std::unique_ptr<MidiInPort> CreateIn(const std::string& clientName, unsigned queueSizeLimit) override;
  std::string Name() const override { return "in-process"; }

  // System ports the plug-in's output objects list (destinations, such as the device's MIDI in).
  void AddOutputPort(const std::string& name);
  bool RemoveOutputPort(const std::string& name);
  // System ports the plug-in's input objects list (sources, such as the device's MIDI out).
  void AddInputPort(const std::string& name);
  bool RemoveInputPort(const std::string& name);

  // Called with every message that reaches the system output port (a simulated device listening on
  // it), after Received() holds it, in the order Received() keeps. It runs on a sending thread, outside
  // the backend's lock but inside the sender's SendMessage, whose port send lock is held: it must not
  // send on that port object, and a device answers from a thread of its own. Setting an empty function
  // removes it; setting or removing waits for a call in flight. False when there is no such port.
  using OutputObserver = std::function<void(const Message& message)>;
  bool SetOutputObserver(const std::string& outputPortName, OutputObserver observer);

  // Every message that reached the system output port since it was added or last cleared.
  std::vector<Message> Received(const std::string& outputPortName) const;
  void ClearReceived(const std::string& outputPortName);

  // Plays one whole message from the system input port. Returns how many callbacks got it.
  int Inject(const std::string& inputPortName, const Message& message);

  // How many port objects have the named system output (input) port open now.
  int OpenOutputCount(const std::string& outputPortName) const;
  int OpenInputCount(const std::string& inputPortName) const;

  void SetFailures(const Failures& failures);

  // What the port objects were created and opened with.
  int CreatedOutCount() const;
  int CreatedInCount() const;
  std::string LastOutClientName() const;
  std::string LastInClientName() const;
  unsigned LastInQueueSizeLimit() const;
  std::string LastOutOpenName() const;  // the port name given to the last successful OpenPort
  std::string LastInOpenName() const;

 private:
  struct ObserverSlot;
  struct SystemPort;
  struct InEndpoint;
  class OutPort;
  class InPort;

  std::shared_ptr<SystemPort> FindLocked(const std::vector<std::shared_ptr<SystemPort>>& ports,
                                         const std::string& name) const;

  mutable std::mutex mLock;
  std::vector<std::shared_ptr<SystemPort>> mOutputs;
  std::vector<std::shared_ptr<SystemPort>> mInputs;
  std::vector<std::shared_ptr<InEndpoint>> mInEndpoints;  // one per live input object
  Failures mFailures;
  int mCreatedOut = 0;
  int mCreatedIn = 0;
  std::string mLastOutClient;
  std::string mLastInClient;
  unsigned mLastInQueueLimit = 0;
  std::string mLastOutOpenName;
  std::string mLastInOpenName;
};

}  // namespace platform
