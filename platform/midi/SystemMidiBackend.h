#pragma once
// The real MIDI ports: on JACK through libjack (JackMidiOutPort, JackMidiInPort), on the ALSA
// sequencer through the RtMidi library (RtMidiOutPort, RtMidiInPort).
//
// Which system is used is a setting: the environment variable RAVAZED_MIDI_API = "alsa", "jack" or
// "auto" (the default). "auto" tries the ALSA sequencer and falls back to a running JACK server. The
// system actually reached is checked, so RtMidi never falls back on its own to another interface or
// to its non-functional dummy; when no system can be reached, creating a port object throws
// MidiPortError saying why. An unknown value of the variable is logged and taken as "auto". The
// variable is read at every port creation.
#include <optional>
#include <string>

#include "MidiPorts.h"

namespace platform {

enum class MidiApi { Auto, Alsa, Jack };

// Parses a value of RAVAZED_MIDI_API (case does not matter; empty means "auto"). Returns nothing for
// an unknown value.
std::optional<MidiApi> ParseMidiApi(const std::string& value);

// The setting in force: the parsed variable, or Auto (with a log line) when the value is unknown.
MidiApi MidiApiFromEnvironment();

const char* MidiApiName(MidiApi api);

class SystemMidiBackend : public MidiBackend {
 public:
  // Follows RAVAZED_MIDI_API.
  SystemMidiBackend() = default;
  // Always uses the given system, whatever the variable says (Auto: ALSA, then JACK).
  explicit SystemMidiBackend(MidiApi api) : mFixedApi(api) {}

  std::unique_ptr<MidiOutPort> CreateOut(const std::string& clientName) override;
  std::unique_ptr<MidiInPort> CreateIn(const std::string& clientName, unsigned queueSizeLimit) override;
  std::string Name() const override { return "system"; }

  // The system this backend asks for (Auto, Alsa or Jack), before any fall-back.
  MidiApi RequestedApi() const;

 private:
  std::optional<MidiApi> mFixedApi;
};

}  // namespace platform
