/*
 * Simulates a MIDI system in memory, for tests: system ports are added and removed by name, output
 * objects record what they send and pass it to an optional per-port observer, and input objects
 * receive messages given to Inject through their callback. mLock guards the port lists, open
 * counts, failure switches and recorded names. Callbacks run outside mLock: each input object has
 * its own deliver lock and each observed output port its own call lock. Where both are needed, the
 * object's own lock (deliver, or the send lock) is taken before mLock. SetFailures makes later
 * calls throw MidiPortError, so tests can drive the error paths.
 */
#include "InProcessMidiBackend.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "PlatformLog.h"

namespace platform {

// The observer of an output port. Messages wait in pending (in the order they were kept) until a
// sending thread holding call hands them over, so the observer sees them in order and one at a time,
// without the backend's lock.
struct InProcessMidiBackend::ObserverSlot {
  std::mutex call;  // held while the observer runs; guards observer
  OutputObserver observer;
  std::mutex queue;  // guards pending
  std::deque<Message> pending;

  // Any sending thread may drain messages queued by others. Holding call for the whole loop means
  // a second sender waits here, then often finds the queue already empty and returns. The queue
  // lock is dropped while the observer runs, so new sends can keep appending.
  void Deliver() {
    std::lock_guard<std::mutex> calling(call);
    for (;;) {
      Message m;
      {
        std::lock_guard<std::mutex> lock(queue);
        if (pending.empty()) return;
        m = std::move(pending.front());
        pending.pop_front();
      }
      // An empty observer still has its messages popped, so they are dropped, not kept for a later
      // observer.
      if (observer) observer(m);
    }
  }
};

// Shared by the backend's list and by every object that opened it. A removed port therefore stays
// alive, with its counts, while an object still holds it.
struct InProcessMidiBackend::SystemPort {
  explicit SystemPort(std::string n) : name(std::move(n)) {}
  std::string name;
  std::vector<Message> received;  // output ports only
  // Raised by each open and lowered by each close, so it counts the objects currently open on this
  // port.
  int openCount = 0;
  std::shared_ptr<ObserverSlot> observer;  // output ports only; null until one is set
};

// The receiving side of one input object. The delivery lock is held while its callback runs, so
// closing or destroying the object waits for a callback in flight.
struct InProcessMidiBackend::InEndpoint {
  // Recursive, so a callback, run by Inject with this lock held, can call SetCallback, IgnoreTypes
  // or ClosePort on its own object without deadlocking.
  std::recursive_mutex deliver;
  // Guarded by deliver.
  MidiInputCallback callback = nullptr;
  void* userData = nullptr;
  bool ignoreSysex = true;
  bool ignoreTime = true;
  bool ignoreSense = true;
  // Guarded by the backend's lock.
  std::shared_ptr<SystemPort> source;
};

class InProcessMidiBackend::OutPort : public MidiOutPort {
 public:
  explicit OutPort(InProcessMidiBackend& backend) : mBackend(backend) {}
  ~OutPort() override { ClosePort(); }

  unsigned GetPortCount() override {
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.enumerate) throw MidiPortError("in-process MIDI output: enumeration failed");
    return static_cast<unsigned>(mBackend.mOutputs.size());
  }

  std::string GetPortName(unsigned portNumber) override {
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.enumerate) throw MidiPortError("in-process MIDI output: enumeration failed");
    if (portNumber >= mBackend.mOutputs.size()) {
      throw MidiPortError("in-process MIDI output: there is no port number " + std::to_string(portNumber));
    }
    return mBackend.mOutputs[portNumber]->name;
  }

  void OpenPort(unsigned portNumber, const std::string& portName) override {
    // Same lock order as ClosePort: the send lock first, then mLock.
    std::lock_guard<std::mutex> send(SendLock());
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.open) throw MidiPortError("in-process MIDI output: driver failure while opening");
    if (portNumber >= mBackend.mOutputs.size()) {
      throw MidiPortError("in-process MIDI output: there is no port number " + std::to_string(portNumber));
    }
    // The failure switch and the port number are checked first, so they throw even when a port is
    // already open. A second open leaves the count and the recorded name unchanged.
    if (mTarget) {
      Log("MIDI output: a port is already open");  // as the MIDI library does: a warning, nothing changes
      return;
    }
    mTarget = mBackend.mOutputs[portNumber];
    ++mTarget->openCount;
    mOpen = true;
    // Records the name the caller passed, which need not match the system port's own name.
    mBackend.mLastOutOpenName = portName;
  }

  // The simulated device adds system ports instead (AddInputPort, AddOutputPort).
  void OpenVirtualPort(const std::string&) override {
    throw MidiPortError("in-process MIDI output: no virtual ports; add a system port instead");
  }

  void ClosePort() override {
    std::lock_guard<std::mutex> send(SendLock());
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    // Closing an object that was never opened changes no count.
    if (mTarget) --mTarget->openCount;
    mTarget.reset();
    mOpen = false;
  }

  bool IsPortOpen() const override { return mOpen; }

 protected:
  void WriteMessage(const Message& message) override {
    std::shared_ptr<ObserverSlot> slot;
    {
      std::lock_guard<std::mutex> lock(mBackend.mLock);
      // The send failure is checked before the open state, so it throws even on a closed object.
      if (mBackend.mFailures.send) throw MidiPortError("in-process MIDI output: driver failure while sending");
      // A port removed from the system while open swallows what is sent to it.
      if (!mTarget || mBackend.FindLocked(mBackend.mOutputs, mTarget->name) != mTarget) return;
      mTarget->received.push_back(message);
      slot = mTarget->observer;
      if (slot) {
        // Queued while mLock is still held, so concurrent senders reach pending in the same order
        // as received.
        std::lock_guard<std::mutex> queue(slot->queue);
        slot->pending.push_back(message);
      }
    }
    // Runs after mLock is released, so an observer may call the backend's own methods.
    if (slot) slot->Deliver();
  }

 private:
  InProcessMidiBackend& mBackend;
  std::shared_ptr<SystemPort> mTarget;  // guarded by the backend's lock
  std::atomic<bool> mOpen{false};
};

class InProcessMidiBackend::InPort : public MidiInPort {
 public:
  InPort(InProcessMidiBackend& backend, std::shared_ptr<InEndpoint> endpoint)
      : mBackend(backend), mEndpoint(std::move(endpoint)) {}

  // Dropping the endpoint from the list first keeps later Injects from finding it. Taking deliver
  // then waits for a callback already running from an Inject that found it earlier.
  ~InPort() override {
    ClosePort();
    {
      std::lock_guard<std::mutex> lock(mBackend.mLock);
      auto& eps = mBackend.mInEndpoints;
      eps.erase(std::remove(eps.begin(), eps.end(), mEndpoint), eps.end());
    }
    std::lock_guard<std::recursive_mutex> deliver(mEndpoint->deliver);
    mEndpoint->callback = nullptr;
  }

  unsigned GetPortCount() override {
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.enumerate) throw MidiPortError("in-process MIDI input: enumeration failed");
    return static_cast<unsigned>(mBackend.mInputs.size());
  }

  std::string GetPortName(unsigned portNumber) override {
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.enumerate) throw MidiPortError("in-process MIDI input: enumeration failed");
    if (portNumber >= mBackend.mInputs.size()) {
      throw MidiPortError("in-process MIDI input: there is no port number " + std::to_string(portNumber));
    }
    return mBackend.mInputs[portNumber]->name;
  }

  void OpenPort(unsigned portNumber, const std::string& portName) override {
    // deliver comes before mLock, the same order Inject uses, so opening or closing cannot
    // deadlock against a delivery.
    std::lock_guard<std::recursive_mutex> deliver(mEndpoint->deliver);
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mBackend.mFailures.open) throw MidiPortError("in-process MIDI input: driver failure while opening");
    if (portNumber >= mBackend.mInputs.size()) {
      throw MidiPortError("in-process MIDI input: there is no port number " + std::to_string(portNumber));
    }
    if (mEndpoint->source) {
      Log("MIDI input: a port is already open");
      return;
    }
    mEndpoint->source = mBackend.mInputs[portNumber];
    ++mEndpoint->source->openCount;
    mOpen = true;
    mBackend.mLastInOpenName = portName;
  }

  void OpenVirtualPort(const std::string&) override {
    throw MidiPortError("in-process MIDI input: no virtual ports; add a system port instead");
  }

  void ClosePort() override {
    std::lock_guard<std::recursive_mutex> deliver(mEndpoint->deliver);
    std::lock_guard<std::mutex> lock(mBackend.mLock);
    if (mEndpoint->source) --mEndpoint->source->openCount;
    mEndpoint->source.reset();
    mOpen = false;
  }

  bool IsPortOpen() const override { return mOpen; }

  void SetCallback(MidiInputCallback callback, void* userData) override {
    std::lock_guard<std::recursive_mutex> deliver(mEndpoint->deliver);
    mEndpoint->callback = callback;
    mEndpoint->userData = userData;
  }

  void IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) override {
    std::lock_guard<std::recursive_mutex> deliver(mEndpoint->deliver);
    mEndpoint->ignoreSysex = midiSysex;
    mEndpoint->ignoreTime = midiTime;
    mEndpoint->ignoreSense = midiSense;
  }

 private:
  InProcessMidiBackend& mBackend;
  std::shared_ptr<InEndpoint> mEndpoint;
  std::atomic<bool> mOpen{false};
};

InProcessMidiBackend::InProcessMidiBackend() = default;
InProcessMidiBackend::~InProcessMidiBackend() = default;

std::unique_ptr<MidiOutPort> InProcessMidiBackend::CreateOut(const std::string& clientName) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mFailures.create) throw MidiPortError("in-process MIDI output: no MIDI system can be reached");
  ++mCreatedOut;
  mLastOutClient = clientName;
  return std::make_unique<OutPort>(*this);
}

// The queue size limit is only recorded, for LastInQueueSizeLimit; nothing is queued against it.
std::unique_ptr<MidiInPort> InProcessMidiBackend::CreateIn(const std::string& clientName, unsigned queueSizeLimit) {
  std::lock_guard<std::mutex> lock(mLock);
  if (mFailures.create) throw MidiPortError("in-process MIDI input: no MIDI system can be reached");
  ++mCreatedIn;
  mLastInClient = clientName;
  mLastInQueueLimit = queueSizeLimit;
  auto endpoint = std::make_shared<InEndpoint>();
  mInEndpoints.push_back(endpoint);
  return std::make_unique<InPort>(*this, endpoint);
}

// The caller holds mLock. With duplicate names, the port added first is found.
std::shared_ptr<InProcessMidiBackend::SystemPort> InProcessMidiBackend::FindLocked(
    const std::vector<std::shared_ptr<SystemPort>>& ports, const std::string& name) const {
  for (const auto& p : ports) {
    if (p->name == name) return p;
  }
  return nullptr;
}

// Duplicate names are accepted; every lookup by name finds the first port with that name.
void InProcessMidiBackend::AddOutputPort(const std::string& name) {
  std::lock_guard<std::mutex> lock(mLock);
  mOutputs.push_back(std::make_shared<SystemPort>(name));
}

void InProcessMidiBackend::AddInputPort(const std::string& name) {
  std::lock_guard<std::mutex> lock(mLock);
  mInputs.push_back(std::make_shared<SystemPort>(name));
}

namespace {
template <typename Ports>
bool RemoveByName(Ports& ports, const std::string& name) {
  for (auto it = ports.begin(); it != ports.end(); ++it) {
    if ((*it)->name == name) {
      ports.erase(it);
      return true;
    }
  }
  return false;
}
}  // namespace

bool InProcessMidiBackend::RemoveOutputPort(const std::string& name) {
  std::lock_guard<std::mutex> lock(mLock);
  return RemoveByName(mOutputs, name);
}

bool InProcessMidiBackend::RemoveInputPort(const std::string& name) {
  std::lock_guard<std::mutex> lock(mLock);
  return RemoveByName(mInputs, name);
}

// Returns false for an unknown port. The slot is made once per port and then reused. The observer
// is replaced under call, so when this returns, no delivery to the old observer is still running.
bool InProcessMidiBackend::SetOutputObserver(const std::string& outputPortName, OutputObserver observer) {
  std::shared_ptr<ObserverSlot> slot;
  {
    std::lock_guard<std::mutex> lock(mLock);
    auto port = FindLocked(mOutputs, outputPortName);
    if (!port) return false;
    if (!port->observer) port->observer = std::make_shared<ObserverSlot>();
    slot = port->observer;
  }
  std::lock_guard<std::mutex> calling(slot->call);
  slot->observer = std::move(observer);
  return true;
}

// Returns a copy of everything recorded since the last ClearReceived; unknown names give an empty
// list.
std::vector<InProcessMidiBackend::Message> InProcessMidiBackend::Received(const std::string& outputPortName) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto port = FindLocked(mOutputs, outputPortName);
  return port ? port->received : std::vector<Message>{};
}

void InProcessMidiBackend::ClearReceived(const std::string& outputPortName) {
  std::lock_guard<std::mutex> lock(mLock);
  if (auto port = FindLocked(mOutputs, outputPortName)) port->received.clear();
}

namespace {
// Decided by the status byte alone: 0xF0 is sysex, 0xF1 and 0xF8 are timing, 0xFE is active
// sensing. Every other status always passes.
bool Filtered(bool ignoreSysex, bool ignoreTime, bool ignoreSense, unsigned char status) {
  switch (status) {
    case 0xF0: return ignoreSysex;
    case 0xF1:  // time code quarter frame
    case 0xF8: return ignoreTime;
    case 0xFE: return ignoreSense;
    default: return false;
  }
}
}  // namespace

// Targets are collected under mLock, and each callback then runs with only that endpoint's deliver
// lock held. Returns the number of callbacks made. For example, with two objects open on "In", one
// ignoring sysex, injecting F0 … returns 1. An empty message returns 0 without a log line.
int InProcessMidiBackend::Inject(const std::string& inputPortName, const Message& message) {
  if (message.empty()) return 0;
  std::shared_ptr<SystemPort> port;
  std::vector<std::shared_ptr<InEndpoint>> targets;
  {
    std::lock_guard<std::mutex> lock(mLock);
    port = FindLocked(mInputs, inputPortName);
    if (!port) {
      Log("in-process MIDI: there is no input port named \"%s\"", inputPortName.c_str());
      return 0;
    }
    for (const auto& ep : mInEndpoints) {
      if (ep->source == port) targets.push_back(ep);
    }
  }
  int delivered = 0;
  for (const auto& ep : targets) {
    std::lock_guard<std::recursive_mutex> deliver(ep->deliver);
    {
      std::lock_guard<std::mutex> lock(mLock);
      // Checked again after getting deliver, because ClosePort resets source while holding deliver
      // and may have run since the snapshot.
      if (ep->source != port) continue;  // closed meanwhile
    }
    if (!ep->callback || Filtered(ep->ignoreSysex, ep->ignoreTime, ep->ignoreSense, message[0])) continue;
    // Each callback gets its own copy of the message, with timestamp 0.0, so one callback cannot
    // change what the next one sees.
    Message copy = message;
    ep->callback(0.0, &copy, ep->userData);
    ++delivered;
  }
  return delivered;
}

// Gives 0 for an unknown name, even if objects still hold a port of that name that was removed.
int InProcessMidiBackend::OpenOutputCount(const std::string& outputPortName) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto port = FindLocked(mOutputs, outputPortName);
  return port ? port->openCount : 0;
}

int InProcessMidiBackend::OpenInputCount(const std::string& inputPortName) const {
  std::lock_guard<std::mutex> lock(mLock);
  auto port = FindLocked(mInputs, inputPortName);
  return port ? port->openCount : 0;
}

// Replaces every switch at once; calls already past their check are not affected.
void InProcessMidiBackend::SetFailures(const Failures& failures) {
  std::lock_guard<std::mutex> lock(mLock);
  mFailures = failures;
}

int InProcessMidiBackend::CreatedOutCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCreatedOut;
}

int InProcessMidiBackend::CreatedInCount() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mCreatedIn;
}

std::string InProcessMidiBackend::LastOutClientName() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastOutClient;
}

std::string InProcessMidiBackend::LastInClientName() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastInClient;
}

unsigned InProcessMidiBackend::LastInQueueSizeLimit() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastInQueueLimit;
}

std::string InProcessMidiBackend::LastOutOpenName() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastOutOpenName;
}

std::string InProcessMidiBackend::LastInOpenName() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mLastInOpenName;
}

}  // namespace platform
