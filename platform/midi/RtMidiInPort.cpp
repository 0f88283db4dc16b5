#include "RtMidiInPort.h"

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiPortCalls.h"

namespace platform {

RtMidiInPort::RtMidiInPort(std::unique_ptr<RtMidiIn> in) : mIn(std::move(in)) {
  mIn->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
}

RtMidiInPort::~RtMidiInPort() {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiRelease(mIn, "MIDI input");
}

unsigned RtMidiInPort::GetPortCount() {
  return RtMidiPortCount(*mIn, "MIDI input");
}

std::string RtMidiInPort::GetPortName(unsigned portNumber) {
  return RtMidiPortName(*mIn, "MIDI input", portNumber);
}

void RtMidiInPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiOpenPort(*mIn, "MIDI input", portNumber, portName);
}

void RtMidiInPort::ClosePort() {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiClosePort(*mIn, "MIDI input");
}

bool RtMidiInPort::IsPortOpen() const { return mIn->isPortOpen(); }

void RtMidiInPort::SetCallback(MidiInputCallback callback, void* userData) {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiCall("MIDI input: set callback", [&] {
    // RtMidi refuses a second callback until the first is cancelled.
    if (mHasCallback) mIn->cancelCallback();
    mHasCallback = false;
    if (callback) {
      mIn->setCallback(callback, userData);
      mHasCallback = true;
    }
  });
}

void RtMidiInPort::IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiCall("MIDI input: filter", [&] { mIn->ignoreTypes(midiSysex, midiTime, midiSense); });
}

std::string RtMidiInPort::ApiName() const { return RtMidi::getApiDisplayName(mIn->getCurrentApi()); }

}  // namespace platform
