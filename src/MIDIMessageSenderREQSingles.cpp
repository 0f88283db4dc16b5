// The singles requests (jobs 8, 11 and 12); filled in with the transfer worker.
#include "MIDIMessageSender.h"

void MIDIMessageSender::sendPartRequestSysex(int, bool) {}
void MIDIMessageSender::sendSinglePatchRequestSysex(bool) {}
void MIDIMessageSender::sendAllPatchRequestSysex() {}
