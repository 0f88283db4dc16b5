/*
 * Wraps an RtMidiOut so that opening, closing, sending and releasing each run under the base
 * class's send lock. Library errors become MidiPortError through the error scope helpers. A
 * virtual port is tracked in mVirtualOpen, since the library does not count it as open.
 */
#include "RtMidiOutPort.h"

#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiPortCalls.h"

namespace platform {

RtMidiOutPort::RtMidiOutPort(std::unique_ptr<RtMidiOut> out) : mOut(std::move(out)) {
  // With Report installed, RtMidi reports through the current scope instead of printing or
  // throwing.
  mOut->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
}

RtMidiOutPort::~RtMidiOutPort() {
  // Holding the send lock lets a SendMessage in flight on another thread finish before the library
  // object is released.
  std::lock_guard<std::mutex> lock(SendLock());
  RtMidiRelease(mOut, "MIDI output");
}

unsigned RtMidiOutPort::GetPortCount() {
  return RtMidiPortCount(*mOut, "MIDI output");
}

std::string RtMidiOutPort::GetPortName(unsigned portNumber) {
  return RtMidiPortName(*mOut, "MIDI output", portNumber);
}

void RtMidiOutPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(SendLock());
  RtMidiOpenPort(*mOut, "MIDI output", portNumber, portName);
}

void RtMidiOutPort::OpenVirtualPort(const std::string& portName) {
  std::lock_guard<std::mutex> lock(SendLock());
  if (IsPortOpen()) {
    Log("MIDI output: a port is already open; close it first");
    return;
  }
  RtMidiOpenVirtualPort(*mOut, "MIDI output", portName);
  // Set only once the open call has returned.
  mVirtualOpen = true;
}

void RtMidiOutPort::ClosePort() {
  std::lock_guard<std::mutex> lock(SendLock());
  mVirtualOpen = false;
  RtMidiClosePort(*mOut, "MIDI output");
}

bool RtMidiOutPort::IsPortOpen() const { return mVirtualOpen || mOut->isPortOpen(); }

std::string RtMidiOutPort::ApiName() const { return RtMidi::getApiDisplayName(mOut->getCurrentApi()); }

void RtMidiOutPort::WriteMessage(const std::vector<unsigned char>& message) {
  // SendMessage already holds the send lock here. An error reported during the send comes out of
  // SendMessage as MidiPortError.
  RtMidiCall("MIDI output: send", [&] { mOut->sendMessage(message.data(), message.size()); });
}

}  // namespace platform
