#pragma once
// The real MIDI ports, on the RtMidi library.
//
// Which of RtMidi's system interfaces is used is a setting: the environment variable
// RAVAZED_MIDI_API = "alsa", "jack" or "auto" (the default). "auto" tries the ALSA sequencer and falls
// back to a running JACK server. The interface actually obtained is checked, so RtMidi never falls
// back on its own to another interface or to its non-functional dummy; when no interface can be
// reached, creating a port object throws MidiPortError saying why. An unknown value of the variable
// is logged and taken as "auto". The variable is read at every port creation.
#include <optional>
#include <string>

#include "MidiPorts.h"

class RtMidiIn;
class RtMidiOut;

namespace platform {

enum class MidiApi { Auto, Alsa, Jack };

// Parses a value of RAVAZED_MIDI_API (case does not matter; empty means "auto"). Returns nothing for
// an unknown value.
std::optional<MidiApi> ParseMidiApi(const std::string& value);

// The setting in force: the parsed variable, or Auto (with a log line) when the value is unknown.
MidiApi MidiApiFromEnvironment();

const char* MidiApiName(MidiApi api);

// RtMidi's own objects, made and checked exactly as the port objects below make theirs, for a caller
// that needs more of the library (a simulated device opens virtual ports). Auto tries ALSA, then JACK.
// Throw MidiPortError saying why when the interface cannot be reached.
std::unique_ptr<RtMidiOut> CreateRtMidiOut(MidiApi api, const std::string& clientName);
std::unique_ptr<RtMidiIn> CreateRtMidiIn(MidiApi api, const std::string& clientName, unsigned queueSizeLimit);

class RtMidiBackend : public MidiBackend {
 public:
  // Follows RAVAZED_MIDI_API.
  RtMidiBackend() = default;
  // Always uses the given interface, whatever the variable says.
  explicit RtMidiBackend(MidiApi api) : mFixedApi(api) {}

  std::unique_ptr<MidiOutPort> CreateOut(const std::string& clientName) override;
  std::unique_ptr<MidiInPort> CreateIn(const std::string& clientName, unsigned queueSizeLimit) override;
  std::string Name() const override { return "RtMidi"; }

  // The interface this backend asks for (Auto, Alsa or Jack), before any fall-back.
  MidiApi RequestedApi() const;

 private:
  std::optional<MidiApi> mFixedApi;
};

}  // namespace platform
