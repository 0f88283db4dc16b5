// The arrangement and multis requests (jobs 7, 9 and 10); filled in with the transfer worker.
#include "MIDIMessageSender.h"

void MIDIMessageSender::sendActiveArrangementRequestSysex(bool) {}
void MIDIMessageSender::sendSingleMultiRequestSysex() {}
void MIDIMessageSender::sendAllMultiRequestSysex() {}
