/*
 * Implements the two SimPorts variants. The in-process variant registers, on a shared backend, a
 * system output port for the device's MIDI in and a system input port for its MIDI out; it
 * observes what the editor writes to the first and injects the device's messages into the second.
 * The system variant opens two virtual ports and passes the input port object's callbacks to a
 * receiver guarded by a mutex, and it logs send failures rather than throwing them.
 */
#include "SimPorts.h"

#include "PlatformLog.h"

namespace virussim {

// ---- In process --------------------------------------------------------------------------------

InProcessSimPorts::InProcessSimPorts(platform::InProcessMidiBackend& backend, std::string inName, std::string outName)
    : mBackend(backend), mInName(std::move(inName)), mOutName(std::move(outName)) {
  // Seen from the editor, the device's MIDI in is an output port and its MIDI out an input port.
  mBackend.AddOutputPort(mInName);
  mBackend.AddInputPort(mOutName);
}

InProcessSimPorts::~InProcessSimPorts() {
  // Stop runs first, so the observer is cleared before the ports it watches are removed.
  Stop();
  mBackend.RemoveOutputPort(mInName);
  mBackend.RemoveInputPort(mOutName);
}

void InProcessSimPorts::Start(Receiver receiver) { mBackend.SetOutputObserver(mInName, std::move(receiver)); }

// A null observer ends the delivery to the receiver.
void InProcessSimPorts::Stop() { mBackend.SetOutputObserver(mInName, nullptr); }

void InProcessSimPorts::Send(const Message& message) { mBackend.Inject(mOutName, message); }

// ---- Virtual ports of the system's port objects ---------------------------------------------------

std::unique_ptr<SystemSimPorts> SystemSimPorts::Open(platform::MidiApi api, const std::string& clientName,
                                                     std::string* error) {
  try {
    // The backend object lives only inside this function; the port objects it creates are kept in
    // ports.
    platform::SystemMidiBackend backend(api);
    std::unique_ptr<SystemSimPorts> ports(new SystemSimPorts(clientName));
    ports->mIn = backend.CreateIn(clientName + " in", kQueueLimit);
    ports->mOut = backend.CreateOut(clientName + " out");
    // Nothing is filtered, so clock and sensing messages reach the receiver too.
    ports->mIn->IgnoreTypes(false, false, false);
    // ports.get() is the user pointer that Callback casts back; the callback is installed before
    // the port opens.
    ports->mIn->SetCallback(&SystemSimPorts::Callback, ports.get());
    ports->mIn->OpenVirtualPort("Device In");
    ports->mOut->OpenVirtualPort("Device Out");
    return ports;
  } catch (const platform::MidiPortError& e) {
    // error may be null, in which case the reason is dropped.
    if (error) *error = e.what();
    return nullptr;
  }
}

SystemSimPorts::~SystemSimPorts() {
  // Stop clears the receiver under the lock before the port objects are released, input first.
  Stop();
  mIn.reset();
  mOut.reset();
}

void SystemSimPorts::Start(Receiver receiver) {
  std::lock_guard<std::mutex> lock(mReceiverLock);
  mReceiver = std::move(receiver);
}

void SystemSimPorts::Stop() {
  std::lock_guard<std::mutex> lock(mReceiverLock);
  mReceiver = nullptr;
}

void SystemSimPorts::Callback(double, std::vector<unsigned char>* message, void* user) {
  auto* self = static_cast<SystemSimPorts*>(user);
  // The lock is held while the receiver runs, so Stop waits for a call in flight.
  std::lock_guard<std::mutex> lock(self->mReceiverLock);
  if (self->mReceiver && message) self->mReceiver(*message);
}

void SystemSimPorts::Send(const Message& message) {
  try {
    mOut->SendMessage(message);
  } catch (const platform::MidiPortError& e) {
    // A failed send is logged and the message is lost; nothing is thrown to the caller.
    platform::Log("virus-sim: send: %s", e.what());
  }
}

// JACK lists a port as "<client>:<port>"; ALSA's names start the same way and add the client and port
// numbers, which the editor's lookup by name accepts as the start of an entry.
std::string SystemSimPorts::InPortName() const { return mClient + " in:Device In"; }

std::string SystemSimPorts::OutPortName() const { return mClient + " out:Device Out"; }

}  // namespace virussim
