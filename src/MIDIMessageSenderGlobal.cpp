// The global dump for a device ID (job 2); filled in with the global dump codec.
#include "MIDIMessageSender.h"

void MIDIMessageSender::sendGlobalToDevice(int) {}
