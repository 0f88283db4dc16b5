// The plug-in object's MIDI side: the two input entries, the audio callback that clocks the MIDI
// output, and the reset. Until the routing hub is built they keep the framework's behaviour; the
// input entries already ignore every message until start-up has finished and from the start of
// teardown on.
#include "Ravazed.h"

void Ravazed::Reset() { IKitAU::Reset(); }

void Ravazed::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  IKitAU::ProcessDoubleReplacing(inputs, outputs, nFrames);
}

void Ravazed::ProcessMidiMsg(IMidiMsg* msg, bool fromPort) {
  if (!mPanelReady || !msg) return;
}

void Ravazed::ProcessSysEx(ISysEx* msg, bool fromPort) {
  if (!mPanelReady || !msg) return;
}

int Ravazed::getTimerValue() {
  switch (GetParam(RavazedParam::kLibSyncTimer)->Int()) {
    case 1: return 300;
    case 2: return 400;
    case 3: return 600;
    default: return 200;
  }
}

// Stand-ins until the routing hub is built: the processing overlay and the routing of the next
// dump, which the transfer jobs call.
void Ravazed::DisplayProcessingIndicator(bool) {}

void Ravazed::SetLibrarianRequestActive(bool) {}
