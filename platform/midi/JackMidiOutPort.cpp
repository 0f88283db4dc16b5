/*
 * Feeds a JACK MIDI output port from a MidiMessageRing: senders push whole messages under the send
 * lock, and Process, on JACK's process thread, copies them into the port's buffer each cycle at
 * frame 0. Opening, closing and destruction take the same send lock, so none of them runs while a
 * send writes the ring, and the client is reset before the ring is destroyed.
 */
#include "JackMidiOutPort.h"

#include <jack/midiport.h>

#include "PlatformLog.h"

namespace platform {

std::unique_ptr<JackMidiOutPort> JackMidiOutPort::Create(const std::string& clientName, std::string& reason) {
  std::unique_ptr<JackMidiOutPort> port(new JackMidiOutPort);
  port->mClient = JackMidiClient::Open(JackMidiClient::Direction::Output, clientName, &JackMidiOutPort::Process,
                                       port.get(), reason);
  if (!port->mClient) return nullptr;
  return port;
}

JackMidiOutPort::~JackMidiOutPort() {
  std::lock_guard<std::mutex> lock(SendLock());
  mClient.reset();
}

unsigned JackMidiOutPort::GetPortCount() { return mClient->PortCount(); }

std::string JackMidiOutPort::GetPortName(unsigned portNumber) { return mClient->PortName(portNumber); }

void JackMidiOutPort::OpenPort(unsigned portNumber, const std::string& portName) {
  std::lock_guard<std::mutex> lock(SendLock());
  mClient->OpenPort(portNumber, portName);
}

void JackMidiOutPort::OpenVirtualPort(const std::string& portName) {
  std::lock_guard<std::mutex> lock(SendLock());
  mClient->OpenVirtualPort(portName);
}

void JackMidiOutPort::ClosePort() {
  std::lock_guard<std::mutex> lock(SendLock());
  mClient->ClosePort();
  // The client's close has stopped the process thread for the port, so the ring and mSentOfFront
  // can be reset here without a race.
  mRing.Clear();
  mSentOfFront = 0;
}

bool JackMidiOutPort::IsPortOpen() const { return mClient->IsPortOpen(); }

void JackMidiOutPort::WriteMessage(const std::vector<unsigned char>& message) {
  if (message.size() > mRing.MaxMessageSize()) {
    Log("MIDI output: a message of %zu bytes is longer than the JACK output buffer (%zu bytes); not sent",
        message.size(), mRing.MaxMessageSize());
    return;
  }
  if (!mRing.Push(message.data(), message.size())) {
    // The post-increment makes only the first drop of a run log; the run's count is logged once a
    // later message fits.
    if (mDroppedInRun++ == 0) {
      Log("MIDI output: the JACK output buffer is full (the server takes no messages); messages are dropped");
    }
    return;
  }
  if (mDroppedInRun > 0) {
    Log("MIDI output: %zu message(s) dropped while the JACK output buffer was full", mDroppedInRun);
    mDroppedInRun = 0;
  }
}

void JackMidiOutPort::Process(void* self, jack_client_t*, void* portBuffer, jack_nframes_t) {
  JackMidiOutPort& port = *static_cast<JackMidiOutPort*>(self);
  jack_midi_clear_buffer(portBuffer);
  // Room in the freshly cleared buffer: a message up to this size always fits whole in some cycle.
  const size_t wholeCycle = jack_midi_max_event_size(portBuffer);
  MidiMessageRing::Head head;
  while (port.mRing.Front(head)) {
    const size_t left = head.size - port.mSentOfFront;
    const size_t room = jack_midi_max_event_size(portBuffer);
    size_t piece = left;
    if (left > room) {
      // Waits whole for the next cycle, unless no cycle can ever take it whole.
      if (head.size <= wholeCycle || room == 0) break;
      piece = room;
    }
    jack_midi_data_t* data = jack_midi_event_reserve(portBuffer, 0, piece);
    if (!data) break;
    port.mRing.CopyFront(port.mSentOfFront, piece, data);
    port.mSentOfFront += piece;
    // A piece was sent, so this cycle's buffer has no room left.
    if (port.mSentOfFront < head.size) break;  // the buffer is full; the rest goes next cycle
    port.mRing.Pop();
    port.mSentOfFront = 0;
  }
}

}  // namespace platform
