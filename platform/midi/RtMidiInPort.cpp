#include "RtMidiInPort.h"

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"

namespace platform {

RtMidiInPort::RtMidiInPort(std::unique_ptr<RtMidiIn> in) : mIn(std::move(in)) {
  mIn->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
}

RtMidiInPort::~RtMidiInPort() {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiErrorScope scope("MIDI input: close");
  mIn.reset();  // closes the port and stops the input thread
  try {
    scope.Finish();
  } catch (const MidiPortError&) {
  }
}

unsigned RtMidiInPort::GetPortCount() {
  return RtMidiCall("MIDI input: count ports", [&] { return mIn->getPortCount(); });
}

std::string RtMidiInPort::GetPortName(unsigned portNumber) {
  if (portNumber >= GetPortCount()) {
    throw MidiPortError("MIDI input: there is no port number " + std::to_string(portNumber));
  }
  return RtMidiCall("MIDI input: port name", [&] { return mIn->getPortName(portNumber); });
}

void RtMidiInPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(mLock);
  if (portNumber >= GetPortCount()) {
    throw MidiPortError("MIDI input: there is no port number " + std::to_string(portNumber));
  }
  if (mIn->isPortOpen()) {
    // ALSA keeps the open connection, JACK would add a second one: keep the first everywhere.
    Log("MIDI input: a port is already open; close it first");
    return;
  }
  RtMidiCall("MIDI input: open port", [&] { mIn->openPort(portNumber, portName); });
  if (!mIn->isPortOpen()) throw MidiPortError("MIDI input: port " + std::to_string(portNumber) + " did not open");
}

void RtMidiInPort::ClosePort() {
  std::lock_guard<std::mutex> lock(mLock);
  RtMidiCall("MIDI input: close port", [&] { mIn->closePort(); });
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
