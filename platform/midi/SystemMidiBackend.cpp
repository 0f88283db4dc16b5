#include "RtMidiBackend.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "MidiLibraryMessages.h"
#include "PlatformLog.h"
#include "RtMidiErrorScope.h"
#include "RtMidiInPort.h"
#include "RtMidiOutPort.h"

namespace platform {

std::optional<MidiApi> ParseMidiApi(const std::string& value) {
  std::string v = value;
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v.empty() || v == "auto") return MidiApi::Auto;
  if (v == "alsa") return MidiApi::Alsa;
  if (v == "jack") return MidiApi::Jack;
  return std::nullopt;
}

MidiApi MidiApiFromEnvironment() {
  const char* value = std::getenv("RAVAZED_MIDI_API");
  if (!value) return MidiApi::Auto;
  std::optional<MidiApi> api = ParseMidiApi(value);
  if (!api) {
    Log("MIDI: unknown RAVAZED_MIDI_API value \"%s\" (use alsa, jack or auto); using auto", value);
    return MidiApi::Auto;
  }
  return *api;
}

const char* MidiApiName(MidiApi api) {
  switch (api) {
    case MidiApi::Alsa: return "ALSA";
    case MidiApi::Jack: return "JACK";
    case MidiApi::Auto: break;
  }
  return "auto";
}

MidiApi RtMidiBackend::RequestedApi() const { return mFixedApi ? *mFixedApi : MidiApiFromEnvironment(); }

namespace {

RtMidi::Api ToRtMidi(MidiApi api) { return api == MidiApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK; }

bool IsCompiled(RtMidi::Api api) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// Makes an RtMidiOut or RtMidiIn on exactly the interface asked for, and checks that the interface can
// really be reached (RtMidi only warns when a JACK server is missing and keeps a dead object).
// Returns null and sets reason when it cannot.
template <typename T, typename... Extra>
std::unique_ptr<T> TryCreate(MidiApi api, std::string& reason, const std::string& clientName, Extra... extra) {
  RtMidi::Api rtApi = ToRtMidi(api);
  if (!IsCompiled(rtApi)) {
    reason = std::string("the MIDI library was built without ") + MidiApiName(api) + " support";
    return nullptr;
  }
  RouteMidiLibraryMessages();
  std::unique_ptr<T> port;
  try {
    // RtMidi prints a failure of its constructor before any error callback can be set.
    MidiLibraryStderrScope stderrToLog("MIDI library (RtMidi): ");
    port = std::make_unique<T>(rtApi, clientName, extra...);
  } catch (const RtMidiError& e) {
    reason = e.getMessage();
    return nullptr;
  }
  if (port->getCurrentApi() != rtApi) {
    reason = "the MIDI library gave the " + RtMidi::getApiDisplayName(port->getCurrentApi()) + " interface instead";
    return nullptr;
  }
  RtMidiErrorScope probe(std::string("MIDI: ") + MidiApiName(api));
  port->setErrorCallback(&RtMidiErrorScope::Report, nullptr);
  try {
    port->getPortCount();
  } catch (const RtMidiError& e) {
    reason = e.getMessage();
  }
  if (reason.empty() && (!probe.Warnings().empty() || probe.HasError())) {
    reason = probe.Warnings().empty() ? "enumeration failed" : probe.Warnings().front();
  }
  if (!reason.empty()) {
    port.reset();  // whatever it reports while going goes to the probe and is dropped
    return nullptr;
  }
  return port;
}

template <typename T, typename... Extra>
std::unique_ptr<T> CreateOnSetting(MidiApi requested, const char* direction, const std::string& clientName,
                                   Extra... extra) {
  std::string reason;  // set by TryCreate only when it fails
  if (requested != MidiApi::Auto) {
    if (auto port = TryCreate<T>(requested, reason, clientName, extra...)) return port;
    throw MidiPortError(std::string(direction) + ": the " + MidiApiName(requested) + " MIDI interface cannot be reached (" +
                        reason + ")");
  }
  if (auto port = TryCreate<T>(MidiApi::Alsa, reason, clientName, extra...)) return port;
  std::string alsaReason = reason;
  reason.clear();
  Log("MIDI: %s: the ALSA sequencer cannot be reached (%s); trying JACK", direction, alsaReason.c_str());
  if (auto port = TryCreate<T>(MidiApi::Jack, reason, clientName, extra...)) return port;
  throw MidiPortError(std::string(direction) + ": no MIDI system can be reached (ALSA: " + alsaReason + "; JACK: " +
                      reason + ")");
}

}  // namespace

std::unique_ptr<RtMidiOut> CreateRtMidiOut(MidiApi api, const std::string& clientName) {
  return CreateOnSetting<RtMidiOut>(api, "MIDI output", clientName);
}

std::unique_ptr<RtMidiIn> CreateRtMidiIn(MidiApi api, const std::string& clientName, unsigned queueSizeLimit) {
  return CreateOnSetting<RtMidiIn>(api, "MIDI input", clientName, queueSizeLimit);
}

std::unique_ptr<MidiOutPort> RtMidiBackend::CreateOut(const std::string& clientName) {
  return std::make_unique<RtMidiOutPort>(CreateRtMidiOut(RequestedApi(), clientName));
}

std::unique_ptr<MidiInPort> RtMidiBackend::CreateIn(const std::string& clientName, unsigned queueSizeLimit) {
  return std::make_unique<RtMidiInPort>(CreateRtMidiIn(RequestedApi(), clientName, queueSizeLimit), queueSizeLimit);
}

}  // namespace platform
