/*
 * Serializes the sends of each output port under its send lock. It also keeps the process-wide
 * backend choice: an installed backend wins over the system one, which is built on first use, and
 * each install raises a generation counter.
 */
#include "MidiPorts.h"

#include <atomic>

#include "SystemMidiBackend.h"

namespace platform {

void MidiOutPort::SendMessage(const std::vector<unsigned char>& message) {
  std::lock_guard<std::mutex> lock(mSendLock);
  // Checked under the lock, so a port that another thread is closing under the same lock gets no
  // write.
  if (message.empty() || !IsPortOpen()) return;
  WriteMessage(message);
}

namespace {
std::atomic<MidiBackend*> gInstalledBackend{nullptr};
std::atomic<unsigned> gBackendGeneration{0};

MidiBackend& DefaultBackend() {
  static SystemMidiBackend backend;  // follows RAVAZED_MIDI_API at every port creation
  return backend;
}
}  // namespace

MidiBackend& GetMidiBackend() {
  MidiBackend* installed = gInstalledBackend.load();
  return installed ? *installed : DefaultBackend();
}

void SetMidiBackend(MidiBackend* backend) {
  gInstalledBackend.store(backend);
  gBackendGeneration.fetch_add(1);
}

unsigned MidiBackendGeneration() { return gBackendGeneration.load(); }

}  // namespace platform
