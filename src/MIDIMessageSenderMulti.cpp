// The arrangement pushes (jobs 0 and 1); filled in with the multi dump codec.
#include "MIDIMessageSender.h"

void MIDIMessageSender::sendTIArrangementToDevice(bool) {}
void MIDIMessageSender::sendArrangementToDevice(bool) {}
