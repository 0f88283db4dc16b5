// The MIDI clock jobs: MIDI Start (job 18) and Stop (job 20) on the clock start/stop thread, and the
// continuous clock (job 19) on its own thread: 24 clock messages per quarter note at the host tempo
// or the device's tempo setting, from a loop that reads the fine time without sleeping, until its
// run flag is cleared or a tick finds no output port. The clock state lives in the manager, shared
// by the three records.
#include <cmath>

#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSender.h"

namespace {

constexpr uint8_t kMidiStart = 0xFA;
constexpr uint8_t kMidiStop = 0xFC;
constexpr uint8_t kMidiClock = 0xF8;
constexpr int kDeviceTempoOffset = 63;  // the device keeps its tempo as BPM minus 63
constexpr int64_t kNsPerMinute = 60000000000LL;
constexpr int64_t kClocksPerQuarter = 24;

// The time of the replaceable clock in ns; a clock that cannot be read leaves *ns as it was.
void readTime(uint64_t* ns) {
  uint64_t t;
  if (platform::GetClock().NowNs(&t)) *ns = t;
}

}  // namespace

void MIDIMessageSender::startMIDIClockOutput() {
  TransferHost* x = transferHost();
  if (x && x->sendClockStartStop()) x->SendMidiSysex2({kMidiStart});
}

void MIDIMessageSender::stopMIDIClockOutput() {
  TransferHost* x = transferHost();
  if (x && x->sendClockStartStop()) x->SendMidiSysex2({kMidiStop});
}

void MIDIMessageSender::sendContinuousMIDIClock(int) {
  DumpHost* h = dumpHost();
  TransferHost* x = transferHost();
  if (!h || !x || !x->sendClockTicks()) return;
  MIDIMessageManager& m = *mManager;

  IParam* override = h->param(JobParam::kOverrideTempo);
  IParam* deviceTempo = h->param(JobParam::kGlobalTempo);
  const double hostTempo = h->GetTempo();
  int64_t tempo;
  if (override && override->mValue == 1.0) {
    tempo = std::isfinite(hostTempo) && hostTempo < 1e6 ? static_cast<int64_t>(hostTempo) : 0;
  } else {
    tempo = (deviceTempo ? static_cast<int64_t>(deviceTempo->mValue) : 0) + kDeviceTempoOffset;
  }
  // Below one beat per minute there is no interval: no loop.
  if (tempo <= 0) return;
  m.clockInterval = kNsPerMinute / (tempo * kClocksPerQuarter);

  x->SendMidiSysex2({kMidiClock});
  readTime(&m.lastClock);
  while (m.clockRunning && !m.stopping()) {
    readTime(&m.now);
    if (static_cast<int64_t>(m.now - m.lastClock) < m.clockInterval) continue;
    if (x->midiOutputReady()) {
      x->SendMidiSysex2({kMidiClock});
    } else {
      m.clockRunning = false;
    }
    readTime(&m.lastClock);
  }
}

void MIDIMessageSender::resetContinuousClock(bool stop) {
  if (mManager) mManager->clockRunning = !stop;
}
