#include "SystemMidiBackend.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "JackMidiInPort.h"
#include "JackMidiOutPort.h"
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

MidiApi SystemMidiBackend::RequestedApi() const { return mFixedApi ? *mFixedApi : MidiApiFromEnvironment(); }

namespace {

bool IsCompiled(RtMidi::Api api) {
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  return std::find(apis.begin(), apis.end(), api) != apis.end();
}

// Makes an RtMidiOut or RtMidiIn on exactly RtMidi's ALSA interface, and checks that the sequencer can
// really be reached (RtMidi only warns when it cannot and keeps a dead object). Returns null and sets
// reason when it cannot.
template <typename T, typename... Extra>
std::unique_ptr<T> TryRtMidi(std::string& reason, const std::string& clientName, Extra... extra) {
  const RtMidi::Api rtApi = RtMidi::LINUX_ALSA;
  if (!IsCompiled(rtApi)) {
    reason = "the MIDI library was built without ALSA support";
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
  RtMidiErrorScope probe("MIDI: ALSA");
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

// The port object on one system, or null with why in reason. JACK is served by our own ports on
// libjack; RtMidi serves ALSA.
std::unique_ptr<MidiOutPort> TryOut(MidiApi api, std::string& reason, const std::string& clientName) {
  if (api == MidiApi::Jack) return JackMidiOutPort::Create(clientName, reason);
  auto out = TryRtMidi<RtMidiOut>(reason, clientName);
  return out ? std::make_unique<RtMidiOutPort>(std::move(out)) : nullptr;
}

std::unique_ptr<MidiInPort> TryIn(MidiApi api, std::string& reason, const std::string& clientName, unsigned queueLimit) {
  if (api == MidiApi::Jack) return JackMidiInPort::Create(clientName, queueLimit, reason);
  auto in = TryRtMidi<RtMidiIn>(reason, clientName, queueLimit);
  return in ? std::make_unique<RtMidiInPort>(std::move(in), queueLimit) : nullptr;
}

// try(api, reason) makes the port object on one system.
template <typename Port, typename Try>
std::unique_ptr<Port> CreateOnSetting(MidiApi requested, const char* direction, Try tryOn) {
  std::string reason;  // set by tryOn only when it fails
  if (requested != MidiApi::Auto) {
    if (auto port = tryOn(requested, reason)) return port;
    throw MidiPortError(std::string(direction) + ": the " + MidiApiName(requested) + " MIDI interface cannot be reached (" +
                        reason + ")");
  }
  if (auto port = tryOn(MidiApi::Alsa, reason)) return port;
  std::string alsaReason = reason;
  reason.clear();
  Log("MIDI: %s: the ALSA sequencer cannot be reached (%s); trying JACK", direction, alsaReason.c_str());
  if (auto port = tryOn(MidiApi::Jack, reason)) return port;
  throw MidiPortError(std::string(direction) + ": no MIDI system can be reached (ALSA: " + alsaReason + "; JACK: " +
                      reason + ")");
}

}  // namespace

std::unique_ptr<MidiOutPort> SystemMidiBackend::CreateOut(const std::string& clientName) {
  return CreateOnSetting<MidiOutPort>(RequestedApi(), "MIDI output",
                                      [&](MidiApi api, std::string& reason) { return TryOut(api, reason, clientName); });
}

std::unique_ptr<MidiInPort> SystemMidiBackend::CreateIn(const std::string& clientName, unsigned queueSizeLimit) {
  return CreateOnSetting<MidiInPort>(RequestedApi(), "MIDI input", [&](MidiApi api, std::string& reason) {
    return TryIn(api, reason, clientName, queueSizeLimit);
  });
}

}  // namespace platform
