// The MIDI clock jobs (18 to 20) and the continuous clock's run flag; the jobs are filled in with
// the transfer worker.
#include "MIDIMessageManager.h"
#include "MIDIMessageSender.h"

void MIDIMessageSender::startMIDIClockOutput() {}
void MIDIMessageSender::sendContinuousMIDIClock(int) {}
void MIDIMessageSender::stopMIDIClockOutput() {}

void MIDIMessageSender::resetContinuousClock(bool stop) {
  if (mManager) mManager->clockRunning = !stop;
}
