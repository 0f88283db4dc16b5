/*
 * Wraps the port calls that the RtMidi output and input objects share. Each library call runs
 * through RtMidiCall under a label built from side plus the action. Port numbers are checked
 * against a fresh count before a port is named or opened.
 */
#include "RtMidiPortCalls.h"

#include "PlatformLog.h"

namespace platform {

unsigned RtMidiPortCount(RtMidi& midi, const std::string& side) {
  return RtMidiCall((side + ": count ports").c_str(), [&] { return midi.getPortCount(); });
}

std::string RtMidiPortName(RtMidi& midi, const std::string& side, unsigned portNumber) {
  // The count is asked for anew on every call, so a number taken from an earlier listing that is
  // now out of range throws MidiPortError here.
  if (portNumber >= RtMidiPortCount(midi, side)) {
    throw MidiPortError(side + ": there is no port number " + std::to_string(portNumber));
  }
  return RtMidiCall((side + ": port name").c_str(), [&] { return midi.getPortName(portNumber); });
}

void RtMidiOpenPort(RtMidi& midi, const std::string& side, unsigned portNumber, const std::string& portName) {
  if (portNumber >= RtMidiPortCount(midi, side)) {
    throw MidiPortError(side + ": there is no port number " + std::to_string(portNumber));
  }
  if (midi.isPortOpen()) {
    // ALSA keeps the open connection, JACK would add a second one: keep the first everywhere.
    Log("%s: a port is already open; close it first", side.c_str());
    return;
  }
  RtMidiCall((side + ": open port").c_str(), [&] { midi.openPort(portNumber, portName); });
  // A call that returns without reporting an error but leaves no port open is turned into
  // MidiPortError here.
  if (!midi.isPortOpen()) throw MidiPortError(side + ": port " + std::to_string(portNumber) + " did not open");
}

void RtMidiOpenVirtualPort(RtMidi& midi, const std::string& side, const std::string& portName) {
  RtMidiCall((side + ": open virtual port").c_str(), [&] { midi.openVirtualPort(portName); });
}

void RtMidiClosePort(RtMidi& midi, const std::string& side) {
  RtMidiCall((side + ": close port").c_str(), [&] { midi.closePort(); });
}

}  // namespace platform
