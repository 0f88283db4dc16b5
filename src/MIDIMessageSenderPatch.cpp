// A part's single dump (jobs 3 and 4); filled in with the single dump encoders.
#include "MIDIMessageSender.h"

void MIDIMessageSender::sendPartToDevice(int, bool, bool) {}
void MIDIMessageSender::sendTIPartToDevice(int, bool, bool) {}
