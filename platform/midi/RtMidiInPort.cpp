#include "RtMidiInPort.h"

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiPortCalls.h"

namespace platform {

RtMidiInPort::RtMidiInPort(std::unique_ptr<RtMidiIn> in, unsigned queueSizeLimit)
    : mQueue(queueSizeLimit), mIn(std::move(in)) {
  mIn->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
  // The library always calls our own callback; what it delivers is taken only while a port is open.
  RtMidiCall("MIDI input: set callback", [&] { mIn->setCallback(&RtMidiInPort::DriverCallback, this); });
}

RtMidiInPort::~RtMidiInPort() {
  // The callback in flight ends first, while the object is still whole.
  mQueue.SetCallback(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(mLock);
  // Deleting the library's object closes its port and ends its threads: no DriverCallback after,
  // so the queue can go.
  RtMidiRelease(mIn, "MIDI input");
}

void RtMidiInPort::DriverCallback(double timeStamp, std::vector<unsigned char>* message, void* self) {
  auto* port = static_cast<RtMidiInPort*>(self);
  if (!port || !message) return;
  port->mQueue.Push(message->data(), message->size(), timeStamp);
}

unsigned RtMidiInPort::GetPortCount() {
  return RtMidiPortCount(*mIn, "MIDI input");
}

std::string RtMidiInPort::GetPortName(unsigned portNumber) {
  return RtMidiPortName(*mIn, "MIDI input", portNumber);
}

template <typename Open>
void RtMidiInPort::OpenWith(Open open) {
  std::lock_guard<std::mutex> lock(mLock);
  mQueue.Open();
  try {
    open();
  } catch (...) {
    if (!IsPortOpen()) mQueue.Close();
    throw;
  }
}

void RtMidiInPort::OpenPort(unsigned portNumber, const std::string& portName) {
  OpenWith([&] { RtMidiOpenPort(*mIn, "MIDI input", portNumber, portName); });
}

void RtMidiInPort::OpenVirtualPort(const std::string& portName) {
  OpenWith([&] {
    if (IsPortOpen()) {
      Log("MIDI input: a port is already open; close it first");
      return;
    }
    RtMidiOpenVirtualPort(*mIn, "MIDI input", portName);
    mVirtualOpen = true;
  });
}

void RtMidiInPort::ClosePort() {
  mQueue.Close();
  std::lock_guard<std::mutex> lock(mLock);
  mVirtualOpen = false;
  RtMidiClosePort(*mIn, "MIDI input");
}

bool RtMidiInPort::IsPortOpen() const { return mVirtualOpen || mIn->isPortOpen(); }

void RtMidiInPort::SetCallback(MidiInputCallback callback, void* userData) { mQueue.SetCallback(callback, userData); }

void RtMidiInPort::IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiCall("MIDI input: filter", [&] { mIn->ignoreTypes(midiSysex, midiTime, midiSense); });
}

std::string RtMidiInPort::ApiName() const { return RtMidi::getApiDisplayName(mIn->getCurrentApi()); }

}  // namespace platform
