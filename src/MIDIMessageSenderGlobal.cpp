// The global dump for a device ID (job 2), also sent ahead of an arrangement push that carries a
// changed device ID.
#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerGlobal.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageSender.h"

namespace {
constexpr int kPauseAfterGlobalMs = 800;
}  // namespace

VirusProtocol::SysExBytes GlobalDump::buildGlobalDump(DumpParameters& params, int deviceId) {
  const auto& t = dumpTemplate();
  VirusProtocol::SysExBytes dump(t.begin(), t.end());
  dump[VirusProtocol::kDeviceIdIndex] = VirusProtocol::dataByte(deviceId & 0xFF);
  for (const SettingRow& r : settings()) {
    IParam* p = r.index >= 0 ? params.param(r.index) : nullptr;
    if (p) dump[size_t(r.wire)] = SingleDump::valueByte(p->mValue);
  }
  VirusProtocol::writeChecksums(dump);
  return dump;
}

void MIDIMessageSender::sendGlobalToDevice(int deviceId) {
  DumpHost* h = mManager ? mManager->dumpHost() : nullptr;
  if (!h) return;
  h->DisplayProcessingIndicator(true);
  const VirusProtocol::SysExBytes dump = GlobalDump::buildGlobalDump(*h, deviceId);
  // The body, wire 1 to 265: the send frames it with F0 and F7.
  h->SendMidiSysex(dump.data() + 1, VirusProtocol::kGlobalDumpSize - 2);
  Sleep(kPauseAfterGlobalMs);
  h->DisplayProcessingIndicator(false);
}
