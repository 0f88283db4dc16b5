// The init records into a librarian slot (jobs 13 to 15); filled in with the transfer worker.
#include "MIDIMessageSender.h"

void MIDIMessageSender::initPerformance(bool) {}
void MIDIMessageSender::initClassicPatch(bool) {}
void MIDIMessageSender::initTIPatch(bool) {}
