/*
 * Turns the events of a JACK MIDI input port into whole messages for a MidiInputQueue. Create
 * makes the object before its JACK client and hands Process the object's address, so each cycle
 * Process can pass events to Take, which joins split SysEx, and then to Deliver, which filters and
 * time-stamps them. Opening resets Take's state under mLock before the process thread runs for the
 * port. The destructor stops the queue's callback and then destroys the client, so Process has
 * stopped before the queue and buffers go.
 */
#include "JackMidiInPort.h"

#include <jack/midiport.h>

#include <cstring>

namespace platform {

std::unique_ptr<JackMidiInPort> JackMidiInPort::Create(const std::string& clientName, unsigned queueSizeLimit,
                                                       std::string& reason) {
  std::unique_ptr<JackMidiInPort> port(new JackMidiInPort(queueSizeLimit));
  port->mClient = JackMidiClient::Open(JackMidiClient::Direction::Input, clientName, &JackMidiInPort::Process,
                                       port.get(), reason);
  if (!port->mClient) return nullptr;
  return port;
}

// mSysex is sized to the queue's largest message, so a joined SysEx longer than that is counted
// but never copied.
JackMidiInPort::JackMidiInPort(unsigned queueSizeLimit)
    : mQueue(queueSizeLimit), mSysex(mQueue.MaxMessageSize()) {}

JackMidiInPort::~JackMidiInPort() {
  // The callback in flight ends first, while the object is still whole.
  mQueue.SetCallback(nullptr, nullptr);
  std::lock_guard<std::mutex> lock(mLock);
  mClient.reset();  // no Process after this, so the queue can go
}

void JackMidiInPort::Process(void* self, jack_client_t* client, void* portBuffer, jack_nframes_t) {
  JackMidiInPort& port = *static_cast<JackMidiInPort*>(self);
  const jack_nframes_t cycleStart = jack_last_frame_time(client);
  const uint32_t count = jack_midi_get_event_count(portBuffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    // Failed or empty events are skipped because Take reads bytes[0] and bytes[size - 1].
    if (jack_midi_event_get(&event, portBuffer, i) != 0 || event.size == 0) continue;
    // event.time is the offset within the cycle; adding the cycle's first frame gives a frame on
    // the server's clock.
    port.Take(event.buffer, event.size, cycleStart + event.time);
  }
}

void JackMidiInPort::Take(const unsigned char* bytes, size_t size, jack_nframes_t frame) {
  if (mInSysex) {
    if (bytes[0] < 0x80) {  // the next piece
      // Bytes past the buffer are still counted, so the check at the F7 can tell that the message
      // was too long.
      if (mSysexSize + size <= mSysex.size()) std::memcpy(&mSysex[mSysexSize], bytes, size);
      mSysexSize += size;
      if (bytes[size - 1] != 0xF7) return;
      mInSysex = false;
      if (mSysexSize > mSysex.size()) {
        mQueue.NoteDropped();  // longer than the queue can hold
      } else {
        Deliver(mSysex.data(), mSysexSize, frame);
      }
      return;
    }
    // A real-time byte (F8 and above) between pieces leaves the SysEx open and is delivered below
    // on its own; any other status ends it.
    if (bytes[0] < 0xF8) mInSysex = false;  // cut off: what came of it is lost
  }
  // For example, an event F0 43 10 with no F7 starts gathering, and a next event 7F F7 completes a
  // five-byte message.
  if (bytes[0] == 0xF0 && bytes[size - 1] != 0xF7) {
    mInSysex = true;
    if (size <= mSysex.size()) std::memcpy(mSysex.data(), bytes, size);
    mSysexSize = size;
    return;
  }
  Deliver(bytes, size, frame);
}

void JackMidiInPort::Deliver(const unsigned char* bytes, size_t size, jack_nframes_t frame) {
  const unsigned char status = bytes[0];
  if (status == 0xF0 && mIgnoreSysex.load()) return;
  if ((status == 0xF1 || status == 0xF8) && mIgnoreTime.load()) return;
  if (status == 0xFE && mIgnoreSense.load()) return;
  // The difference is taken in jack_nframes_t so it stays right when the frame counter wraps; 480
  // frames at 48000 Hz gives 0.01 seconds.
  const double sinceLast = mFirst ? 0.0 : static_cast<jack_nframes_t>(frame - mLastFrame) / mSampleRate;
  mFirst = false;
  mLastFrame = frame;
  mQueue.Push(bytes, size, sinceLast);
}

unsigned JackMidiInPort::GetPortCount() {
  std::lock_guard<std::mutex> lock(mLock);
  return mClient->PortCount();
}

std::string JackMidiInPort::GetPortName(unsigned portNumber) {
  std::lock_guard<std::mutex> lock(mLock);
  return mClient->PortName(portNumber);
}

template <typename Open>
void JackMidiInPort::OpenWith(Open open) {
  std::lock_guard<std::mutex> lock(mLock);
  // With a port already open the process thread is running, so its state is left alone.
  if (!mClient->IsPortOpen()) {
    // The process thread does not run for this object now; it starts on what is set here.
    mInSysex = false;
    mFirst = true;
    mSampleRate = jack_get_sample_rate(mClient->Handle());
  }
  mQueue.Open();
  try {
    open();
  } catch (...) {
    // The queue is closed again only when nothing is open; a throw while a port stays open keeps
    // it taking messages.
    if (!mClient->IsPortOpen()) mQueue.Close();
    throw;
  }
}

void JackMidiInPort::OpenPort(unsigned portNumber, const std::string& portName) {
  OpenWith([&] { mClient->OpenPort(portNumber, portName); });
}

void JackMidiInPort::OpenVirtualPort(const std::string& portName) {
  OpenWith([&] { mClient->OpenVirtualPort(portName); });
}

void JackMidiInPort::ClosePort() {
  // The queue stops delivering before the lock is taken and the client's port is closed.
  mQueue.Close();
  std::lock_guard<std::mutex> lock(mLock);
  mClient->ClosePort();
}

bool JackMidiInPort::IsPortOpen() const { return mClient->IsPortOpen(); }

void JackMidiInPort::SetCallback(MidiInputCallback callback, void* userData) { mQueue.SetCallback(callback, userData); }

void JackMidiInPort::IgnoreTypes(bool midiSysex, bool midiTime, bool midiSense) {
  mIgnoreSysex = midiSysex;
  mIgnoreTime = midiTime;
  mIgnoreSense = midiSense;
}

}  // namespace platform
