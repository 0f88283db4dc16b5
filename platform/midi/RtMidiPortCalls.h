#pragma once
// The calls that the output and the input port make alike on their RtMidi object, with RtMidi's
// reports turned into MidiPortError. side names the port in error texts ("MIDI output").
#include <rtmidi/RtMidi.h>

#include <memory>
#include <string>

#include "MidiPorts.h"
#include "RtMidiErrorScope.h"

namespace platform {

unsigned RtMidiPortCount(RtMidi& midi, const std::string& side);
// Throws for a port number the system does not have.
std::string RtMidiPortName(RtMidi& midi, const std::string& side, unsigned portNumber);
// Keeps an open connection (ALSA keeps it, JACK would add a second one) and logs that it did.
void RtMidiOpenPort(RtMidi& midi, const std::string& side, unsigned portNumber, const std::string& portName);
// A port of the object's own that others connect to; it stays until the object is deleted.
void RtMidiOpenVirtualPort(RtMidi& midi, const std::string& side, const std::string& portName);
void RtMidiClosePort(RtMidi& midi, const std::string& side);
// Deletes the object (closing its port and stopping its threads); reports while tearing down are only
// logged.
template <class T>
void RtMidiRelease(std::unique_ptr<T>& midi, const std::string& side) {
  RtMidiErrorScope scope(side + ": close");
  midi.reset();
  try {
    scope.Finish();
  } catch (const MidiPortError&) {
  }
}

}  // namespace platform
