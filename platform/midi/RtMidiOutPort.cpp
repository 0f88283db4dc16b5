#include "RtMidiOutPort.h"

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"

namespace platform {

RtMidiOutPort::RtMidiOutPort(std::unique_ptr<RtMidiOut> out) : mOut(std::move(out)) {
  mOut->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
}

RtMidiOutPort::~RtMidiOutPort() {
  std::lock_guard<std::mutex> lock(SendLock());
  RtMidiErrorScope scope("MIDI output: close");  // reports while tearing down are only logged
  mOut.reset();
  try {
    scope.Finish();
  } catch (const MidiPortError&) {
  }
}

unsigned RtMidiOutPort::GetPortCount() {
  return RtMidiCall("MIDI output: count ports", [&] { return mOut->getPortCount(); });
}

std::string RtMidiOutPort::GetPortName(unsigned portNumber) {
  if (portNumber >= GetPortCount()) {
    throw MidiPortError("MIDI output: there is no port number " + std::to_string(portNumber));
  }
  return RtMidiCall("MIDI output: port name", [&] { return mOut->getPortName(portNumber); });
}

void RtMidiOutPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(SendLock());
  if (portNumber >= GetPortCount()) {
    throw MidiPortError("MIDI output: there is no port number " + std::to_string(portNumber));
  }
  if (mOut->isPortOpen()) {
    // ALSA keeps the open connection, JACK would add a second one: keep the first everywhere.
    Log("MIDI output: a port is already open; close it first");
    return;
  }
  RtMidiCall("MIDI output: open port", [&] { mOut->openPort(portNumber, portName); });
  if (!mOut->isPortOpen()) throw MidiPortError("MIDI output: port " + std::to_string(portNumber) + " did not open");
}

void RtMidiOutPort::ClosePort() {
  std::lock_guard<std::mutex> lock(SendLock());
  RtMidiCall("MIDI output: close port", [&] { mOut->closePort(); });
}

bool RtMidiOutPort::IsPortOpen() const { return mOut->isPortOpen(); }

std::string RtMidiOutPort::ApiName() const { return RtMidi::getApiDisplayName(mOut->getCurrentApi()); }

void RtMidiOutPort::WriteMessage(const std::vector<unsigned char>& message) {
  RtMidiCall("MIDI output: send", [&] { mOut->sendMessage(message.data(), message.size()); });
}

}  // namespace platform
