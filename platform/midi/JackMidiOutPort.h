#pragma once
// An output port object on libjack: one JACK client with one MIDI output port.
//
// A send copies the whole message into a ring that JACK's process thread empties into the port's
// buffer once per cycle, all at the cycle's first frame, in the order sent:
//
//   senders ──SendMessage (send lock)──▶ ring ──process thread, each cycle──▶ JACK MIDI buffer
//
// - A message goes into the ring whole or not at all. When the ring is full (the server takes
//   nothing: stopped, or its cycle stalled), messages are dropped; the first drop of a run is logged,
//   and the count of the run at the next message that fits.
// - A message that does not fit in what is left of a cycle's buffer waits whole for the next cycle;
//   only a message longer than a whole cycle's buffer (a SysEx) goes in pieces in the cycles after,
//   which a receiver joins up to its F7, as the input port object on libjack does.
// - Closing drops what is still in the ring: nothing sent before a close reaches a port opened after.
// - Teardown: the client is deactivated and closed before the ring is freed (see JackMidiClient.h).
#include <memory>
#include <string>

#include "JackMidiClient.h"
#include "MidiMessageRing.h"
#include "MidiPorts.h"

namespace platform {

class JackMidiOutPort : public MidiOutPort {
 public:
  // Null, with why in reason, when no JACK server answers.
  static std::unique_ptr<JackMidiOutPort> Create(const std::string& clientName, std::string& reason);
  ~JackMidiOutPort() override;

  static constexpr size_t kRingBytes = 256 * 1024;

  unsigned GetPortCount() override;
  std::string GetPortName(unsigned portNumber) override;
  void OpenPort(unsigned portNumber, const std::string& portName) override;
  void OpenVirtualPort(const std::string& portName) override;
  void ClosePort() override;
  bool IsPortOpen() const override;

 protected:
  void WriteMessage(const std::vector<unsigned char>& message) override;

 private:
  JackMidiOutPort() : mRing(kRingBytes) {}
  // JACK's process thread.
  static void Process(void* self, jack_client_t* client, void* portBuffer, jack_nframes_t frames);

  MidiMessageRing mRing;  // written under the send lock, read by the process thread
  // Bytes of the ring's oldest message already in a buffer (a message that goes in pieces). The
  // process thread's; reset by ClosePort once that thread has stopped.
  size_t mSentOfFront = 0;
  size_t mDroppedInRun = 0;  // guarded by the send lock
  // Made after the ring and reset before it: JACK stops calling Process before the ring goes.
  std::unique_ptr<JackMidiClient> mClient;
};

}  // namespace platform
