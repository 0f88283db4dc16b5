// The init jobs (13 to 15): the multi dump template, the classic or the TI init single into the
// selected librarian slot, through the plug-in's SysEx input as if the device had sent it. Nothing
// is sent to the device and the bank is not flagged unsaved.
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageSender.h"

void MIDIMessageSender::feedInitRecord(const uint8_t* record, int size) {
  DumpHost* h = dumpHost();
  if (!h) return;
  h->DisplayProcessingIndicator(true);
  std::vector<uint8_t> buffer(record, record + size);
  route(true);
  ISysEx msg(0, buffer.data(), size);
  h->ProcessSysEx(&msg);
  h->DisplayProcessingIndicator(false);
}

void MIDIMessageSender::initPerformance(bool) {
  const auto& multi = MultiDump::dumpTemplate();
  feedInitRecord(multi.data(), static_cast<int>(multi.size()));
}

void MIDIMessageSender::initClassicPatch(bool) { feedInitRecord(initPatchClassic, sizeof(initPatchClassic)); }

void MIDIMessageSender::initTIPatch(bool) { feedInitRecord(initPatchTI, sizeof(initPatchTI)); }
