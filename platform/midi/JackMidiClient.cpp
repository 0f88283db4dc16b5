#include "JackMidiClient.h"

#include <jack/midiport.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

#include "MidiLibraryMessages.h"
#include "MidiPorts.h"
#include "PlatformLog.h"

namespace platform {

namespace {

// The full names of the other side's MIDI ports, in JACK's order.
std::vector<std::string> ListPorts(jack_client_t* client, JackMidiClient::Direction direction) {
  const unsigned long flags = direction == JackMidiClient::Direction::Output ? JackPortIsInput : JackPortIsOutput;
  std::vector<std::string> names;
  if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags)) {
    for (const char** p = ports; *p; ++p) names.emplace_back(*p);
    jack_free(ports);
  }
  return names;
}

std::string StatusText(jack_status_t status) {
  if (status & JackServerFailed) return "JACK server not running?";
  char text[64];
  std::snprintf(text, sizeof text, "the JACK client could not be opened (status 0x%x)", static_cast<unsigned>(status));
  return text;
}

}  // namespace

std::unique_ptr<JackMidiClient> JackMidiClient::Open(Direction direction, const std::string& clientName,
                                                     ProcessFunction process, void* owner, std::string& reason) {
  RouteMidiLibraryMessages();
  jack_status_t status{};
  jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!client) {
    reason = StatusText(status);
    return nullptr;
  }
  std::unique_ptr<JackMidiClient> made(new JackMidiClient(direction, client, process, owner));
  if (jack_set_process_callback(client, &JackMidiClient::OnProcess, made.get()) != 0) {
    reason = "the JACK client refused its process callback";
    return nullptr;
  }
  return made;
}

JackMidiClient::JackMidiClient(Direction direction, jack_client_t* client, ProcessFunction process, void* owner)
    : mDirection(direction),
      mSide(direction == Direction::Output ? "MIDI output" : "MIDI input"),
      mClient(client),
      mProcess(process),
      mOwner(owner) {}

JackMidiClient::~JackMidiClient() {
  ClosePort();
  jack_client_close(mClient);
}

int JackMidiClient::OnProcess(jack_nframes_t frames, void* arg) {
  auto* self = static_cast<JackMidiClient*>(arg);
  // Marked busy before looking at the flags: ClosePort clears a flag before it looks at mInProcess,
  // so either this cycle sees the flag cleared, or ClosePort waits for it.
  self->mInProcess.store(true);
  if (self->mPortLive.load()) {
    void* buffer = jack_port_get_buffer(self->mPort, frames);
    if (self->mRunning.load()) {
      self->mProcess(self->mOwner, self->mClient, buffer, frames);
    } else if (self->mDirection == Direction::Output) {
      // Closing: an output's buffer left as it was would be read again by the ports connected to it,
      // and the last cycle's messages would arrive twice.
      jack_midi_clear_buffer(buffer);
    }
  }
  self->mInProcess.store(false);
  return 0;
}

void JackMidiClient::WaitForCycleInFlight() {
  // A cycle ends within microseconds: the process functions neither wait nor lock.
  while (mInProcess.load()) std::this_thread::yield();
}

unsigned JackMidiClient::PortCount() { return static_cast<unsigned>(ListPorts(mClient, mDirection).size()); }

std::string JackMidiClient::PortName(unsigned portNumber) {
  std::vector<std::string> names = ListPorts(mClient, mDirection);
  if (portNumber >= names.size()) {
    throw MidiPortError(mSide + ": there is no port number " + std::to_string(portNumber));
  }
  return names[portNumber];
}

void JackMidiClient::Start(const std::string& portName) {
  const unsigned long flags = mDirection == Direction::Output ? JackPortIsOutput : JackPortIsInput;
  mPort = jack_port_register(mClient, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
  if (!mPort) throw MidiPortError(mSide + ": open port: JACK error creating port \"" + portName + "\"");
  mPortLive.store(true);
  mRunning.store(true);
  if (jack_activate(mClient) != 0) {
    Stop();
    throw MidiPortError(mSide + ": open port: JACK could not activate the client");
  }
  mOpen.store(true);
}

void JackMidiClient::Stop() {
  // The owner's function is off first (and a call of it in flight over), then the client leaves the
  // server's cycle, and only then does the port go.
  mRunning.store(false);
  WaitForCycleInFlight();
  jack_deactivate(mClient);
  mPortLive.store(false);
  WaitForCycleInFlight();
  jack_port_unregister(mClient, mPort);
  mPort = nullptr;
}

void JackMidiClient::OpenPort(unsigned portNumber, const std::string& portName) {
  const std::string target = PortName(portNumber);
  if (mOpen.load()) {
    Log("%s: a port is already open; close it first", mSide.c_str());
    return;
  }
  Start(portName);
  const std::string ours = jack_port_name(mPort);
  const bool output = mDirection == Direction::Output;
  const int rc = output ? jack_connect(mClient, ours.c_str(), target.c_str())
                        : jack_connect(mClient, target.c_str(), ours.c_str());
  if (rc != 0 && rc != EEXIST) {
    ClosePort();
    throw MidiPortError(mSide + ": open port: JACK could not connect \"" + (output ? ours : target) + "\" to \"" +
                        (output ? target : ours) + "\"");
  }
}

void JackMidiClient::OpenVirtualPort(const std::string& portName) {
  if (mOpen.load()) {
    Log("%s: a port is already open; close it first", mSide.c_str());
    return;
  }
  Start(portName);
}

void JackMidiClient::ClosePort() {
  if (!mPort) return;
  mOpen.store(false);
  Stop();
}

}  // namespace platform
