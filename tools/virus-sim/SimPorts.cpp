#include "SimPorts.h"

#include <atomic>

#include <rtmidi/RtMidi.h>

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiPortCalls.h"

namespace virussim {

// ---- In process --------------------------------------------------------------------------------

InProcessSimPorts::InProcessSimPorts(platform::InProcessMidiBackend& backend, std::string inName, std::string outName)
    : mBackend(backend), mInName(std::move(inName)), mOutName(std::move(outName)) {
  mBackend.AddOutputPort(mInName);
  mBackend.AddInputPort(mOutName);
}

InProcessSimPorts::~InProcessSimPorts() {
  Stop();
  mBackend.RemoveOutputPort(mInName);
  mBackend.RemoveInputPort(mOutName);
}

void InProcessSimPorts::Start(Receiver receiver) { mBackend.SetOutputObserver(mInName, std::move(receiver)); }

void InProcessSimPorts::Stop() { mBackend.SetOutputObserver(mInName, nullptr); }

void InProcessSimPorts::Send(const Message& message) { mBackend.Inject(mOutName, message); }

// ---- Virtual ports through RtMidi ----------------------------------------------------------------

namespace {
// The MIDI system's thread that calls Callback exists from the moment RtMidiIn is made, before the
// object it calls into, and RtMidi hands it the object's address without any ordering of its own.
// Released after each object is made, acquired at the top of each call: the call sees the object whole
// (its lock included). Constant-initialised, so it is in place before any such thread starts.
std::atomic<unsigned> gPortsMade{0};
}  // namespace

std::unique_ptr<RtMidiSimPorts> RtMidiSimPorts::Open(platform::MidiApi api, const std::string& clientName,
                                                     std::string* error) {
  try {
    auto in = platform::CreateRtMidiIn(api, clientName + " in", 100);
    auto out = platform::CreateRtMidiOut(api, clientName + " out");
    std::unique_ptr<RtMidiSimPorts> ports(new RtMidiSimPorts(std::move(in), std::move(out), clientName));
    gPortsMade.fetch_add(1, std::memory_order_release);  // before setCallback hands the object over
    platform::RtMidiCall("virus-sim: open the device's ports", [&] {
      ports->mIn->ignoreTypes(false, false, false);
      ports->mIn->setCallback(&RtMidiSimPorts::Callback, ports.get());
      ports->mIn->openVirtualPort("Device In");
      ports->mOut->openVirtualPort("Device Out");
    });
    return ports;
  } catch (const platform::MidiPortError& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

RtMidiSimPorts::RtMidiSimPorts(std::unique_ptr<RtMidiIn> in, std::unique_ptr<RtMidiOut> out, std::string clientName)
    : mIn(std::move(in)), mOut(std::move(out)), mClient(std::move(clientName)) {}

RtMidiSimPorts::~RtMidiSimPorts() {
  Stop();
  platform::RtMidiRelease(mIn, "virus-sim: device in");
  platform::RtMidiRelease(mOut, "virus-sim: device out");
}

void RtMidiSimPorts::Start(Receiver receiver) {
  std::lock_guard<std::mutex> lock(mReceiverLock);
  mReceiver = std::move(receiver);
}

void RtMidiSimPorts::Stop() {
  std::lock_guard<std::mutex> lock(mReceiverLock);
  mReceiver = nullptr;
}

void RtMidiSimPorts::Callback(double, std::vector<unsigned char>* message, void* user) {
  gPortsMade.load(std::memory_order_acquire);
  auto* self = static_cast<RtMidiSimPorts*>(user);
  std::lock_guard<std::mutex> lock(self->mReceiverLock);
  if (self->mReceiver && message) self->mReceiver(*message);
}

void RtMidiSimPorts::Send(const Message& message) {
  try {
    platform::RtMidiCall("virus-sim: send", [&] { mOut->sendMessage(&message); });
  } catch (const platform::MidiPortError& e) {
    platform::Log("%s", e.what());
  }
}

// JACK lists a port as "<client>:<port>"; ALSA's names start the same way and add the client and port
// numbers, which the editor's lookup by name accepts as the start of an entry.
std::string RtMidiSimPorts::InPortName() const { return mClient + " in:Device In"; }

std::string RtMidiSimPorts::OutPortName() const { return mClient + " out:Device Out"; }

}  // namespace virussim
