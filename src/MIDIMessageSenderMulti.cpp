// The arrangement pushes (jobs 0 and 1): the multi dump built from the parameters, the device's
// mode switch, and the single dumps of the enabled parts; the flag-byte packer.
#include <cmath>
#include <string>

#include "Clock.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerMulti.h"
#include "MIDIMessageManagerParams.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageSender.h"

namespace MultiDump {

namespace {

// Returns the parameter's current value, or 0.0 when the index is negative or the host has no
// parameter there, so a missing table entry never stops a dump from being built.
double value(DumpParameters& params, int idx) {
  IParam* p = idx >= 0 ? params.param(idx) : nullptr;
  return p ? p->mValue : 0.0;
}

// Truncates toward zero, so 2.9 gives 2 and -0.5 gives 0.
int truncated(DumpParameters& params, int idx) { return static_cast<int>(std::trunc(value(params, idx))); }

// Bytes 25 to 33: the multi's own delay (kCopyDelay 0 or less) or the delay-owning part's, each
// as delay or as reverb.
void writeSharedEffect(DumpParameters& params, VirusProtocol::SysExBytes& dump) {
  // A kCopyDelay of 3 makes part 3 the owner: part 3's send type decides delay or reverb, and its
  // part-indexed parameters (base + 3) fill the shared bytes.
  const int owner = truncated(params, DumpParam::kCopyDelay);
  const bool own = owner <= 0;
  const int type = own ? truncated(params, DumpParam::kMultiDelayType) : truncated(params, DumpParam::kSendType + owner);
  const bool reverb = SingleDump::classicReverbMode(type);
  for (const SharedEffectRow& r : sharedEffects()) {
    int idx;
    // A row with no part column falls back to the multi's own parameter, even when a part owns the
    // effect.
    if (own || (r.partDelayIndex < 0 && r.partReverbIndex < 0)) idx = reverb ? r.multiReverbIndex : r.multiDelayIndex;
    else {
      idx = reverb ? r.partReverbIndex : r.partDelayIndex;
      if (idx >= 0) idx += owner;
    }
    // When the chosen column has no parameter, the row writes 0 instead of keeping the template
    // byte.
    dump[size_t(r.wire)] = idx >= 0 ? SingleDump::valueByte(value(params, idx)) : 0;
  }
}

}  // namespace

// With the tempo override on, the host tempo is truncated, offset and clamped into a data byte.
// Otherwise the stored tempo setting is encoded as it is.
unsigned char tempoByte(DumpParameters& params, double hostTempo) {
  if (value(params, DumpParam::kOverrideTempo) != 0.0)
    return VirusProtocol::dataByte(static_cast<int>(std::trunc(hostTempo)) - kTempoOffset);
  return SingleDump::valueByte(value(params, DumpParam::kGlobalTempo));
}

// Adds each flag row's truncated part value times its weight to the kept keyboard bit; a value of
// 2 in a row of weight 4 adds 8. On TI models a row uses its TI column when it has one. dataByte
// clamps the total to 0..127, so a large sum saturates instead of wrapping.
unsigned char flagByte(DumpParameters& params, int part, bool classicModel, int keptKeyboardBit) {
  int sum = keptKeyboardBit & kKeyboardBit;
  for (const FlagBitRow& bit : flagBits()) {
    const int idx = !classicModel && bit.tiIndex >= 0 ? bit.tiIndex : bit.index;
    if (idx >= 0) sum += truncated(params, idx + part) * bit.weight;
  }
  return VirusProtocol::dataByte(sum);
}

// Starts from the template, so every byte no step writes keeps its template value. The checksums
// are written last, since they cover all the other bytes.
VirusProtocol::SysExBytes buildMultiDump(DumpParameters& params, bool classicPush, double hostTempo,
                                         const MultiBytesKept& kept, std::string* nameOut) {
  const auto& t = dumpTemplate();
  VirusProtocol::SysExBytes dump(t.begin(), t.end());
  dump[VirusProtocol::kDeviceIdIndex] = SingleDump::valueByte(value(params, DumpParam::kDeviceID));
  dump[kTempoIndex] = tempoByte(params, hostTempo);
  if (classicPush) writeSharedEffect(params, dump);

  std::string name;
  // Name bytes past the end of the display text keep the template's characters.
  if (IParam* p = params.param(DumpParam::kMultiName)) name = p->GetDisplayText(0);
  for (size_t i = 0; i < name.size() && i < size_t(VirusProtocol::kNameLength); ++i)
    dump[kNameIndex + i] = VirusProtocol::nameByte(static_cast<unsigned char>(name[i]));
  if (nameOut) *nameOut = name;

  // Rows marked classic-only are written only by the classic push; on the TI push those bytes keep
  // their template values.
  const bool classicModel = params.model() < VirusProtocol::kFirstTIModel;
  for (int p = 0; p < 16; ++p) {
    for (const PartSettingRow& r : partSettings())
      if (r.index >= 0 && (classicPush || !r.classicOnly))
        dump[size_t(r.first + p)] = SingleDump::valueByte(value(params, r.index + p));
    // Transpose comes from the kept bytes, not from parameters.
    dump[size_t(kTransposeIndex + p)] = VirusProtocol::dataByte(kept.transpose[size_t(p)]);
    dump[size_t(kFlagIndex + p)] = flagByte(params, p, classicModel, kept.keyboardBit[size_t(p)]);
  }
  VirusProtocol::writeChecksums(dump);
  return dump;
}

}  // namespace MultiDump

namespace {
constexpr int kPauseAfterMultiMs = 500;
constexpr int kPauseAfterResendMs = 5;
constexpr int kPauseAfterBlockMs = 10;
}  // namespace

// Returns one part's whole flag byte, or 0 when there is no host or the part is outside 0..15.
int MIDIMessageSender::decryptMultiSettings1Values(int part) {
  DumpHost* h = mManager ? mManager->dumpHost() : nullptr;
  if (!h || part < 0 || part > 15) return 0;
  return MultiDump::flagByte(*h, part, h->model() < VirusProtocol::kFirstTIModel,
                             mManager->mMultiBytesKept.keyboardBit[size_t(part)]);
}

// Resends the sixteen parameters from base to base+15 through the host's parameter-change path, 5
// ms apart.
void MIDIMessageSender::sendMultiKnobDataToTI(int base) {
  DumpHost* h = mManager ? mManager->dumpHost() : nullptr;
  if (!h) return;
  for (int p = 0; p < 16; ++p) {
    h->OnParamChange2(base + p);
    Sleep(kPauseAfterResendMs);
  }
}

namespace {

// What the steps both pushes share work on.
struct PushContext {
  DumpHost& h;
  MIDIMessageManager& manager;
  // The model index is read once at the start of the push; the pause after the mode switch and the
  // part count follow from it.
  int model;
};

// The multi dump; the multi's name is kept as arrangement name 0 ("Set Name" when empty).
VirusProtocol::SysExBytes buildArrangement(PushContext& c, bool classicPush) {
  std::string name;
  VirusProtocol::SysExBytes dump =
      MultiDump::buildMultiDump(c.h, classicPush, c.h.GetTempo(), c.manager.mMultiBytesKept, &name);
  c.h.setStoredName(0, name.empty() ? "Set Name" : name);
  return dump;
}

// For the librarian, the dump goes through the plug-in's SysEx input with the librarian request
// flag set. Otherwise the whole dump goes to the device, framing bytes included.
void handOver(PushContext& c, VirusProtocol::SysExBytes& dump, bool toLibrarian) {
  if (toLibrarian) {
    c.h.SetLibrarianRequestActive(true);
    ISysEx msg(0, dump.data(), int(dump.size()));
    c.h.ProcessSysEx(&msg);
  } else {
    c.h.SendMidiSysex(dump.data(), int(dump.size()));
  }
}

void sendModeSwitchOnce(PushContext& c, int deviceId) {
  // Once the editor flag is set, the mode switch is not sent again, so later pushes skip both the
  // message and the pause.
  std::atomic<bool>& sent = c.h.flag(EditorFlag::kInitMessageSent);
  if (sent) return;
  const VirusProtocol::SysExBytes msg = VirusProtocol::modeSwitchMessage(deviceId);
  c.h.SendMidiSysex(msg.data(), int(msg.size()));
  sent = true;
  // The pause comes between the mode switch and the multi dump that follows.
  Sleep(uint32_t(VirusProtocol::modeSwitchPauseBeforePushMs(c.model)));
}

// The end of every push: the recall state and the push flag go, whichever parts were sent (the
// part-15 dump that also ends them is not sent when part 15 is off or on a four-part model).
void endPush(PushContext& c) {
  c.h.flag(EditorFlag::kPushMultiOnly) = false;
  c.h.DisplayProcessingIndicator(false);
  c.h.flag(EditorFlag::kForceParamSend) = false;
  c.h.flag(EditorFlag::kStateRecalled) = false;
  c.h.flag(EditorFlag::kArrangementPushActive) = false;
}

// Only a value of exactly 1.0 counts as on; a missing parameter counts as off.
bool partEnabled(DumpHost& h, int part) {
  IParam* p = h.param(DumpParam::kPartEnable + part);
  return p && p->mValue == 1.0;
}

}  // namespace

void MIDIMessageSender::sendArrangementToDevice(bool toLibrarian) {
  DumpHost* h = mManager ? mManager->dumpHost() : nullptr;
  if (!h) return;
  PushContext c{*h, *mManager, h->model()};
  h->DisplayProcessingIndicator(true);
  // The global dump goes first only for model indices up to 4. It is addressed to the old device
  // ID, and the flag is cleared so a later push skips it.
  if (h->flag(EditorFlag::kPushGlobalFirst) && c.model <= 4) {
    IParam* old = h->param(DumpParam::kDeviceIDOld);
    sendGlobalToDevice(old ? static_cast<int>(old->mValue) : 0);
    h->flag(EditorFlag::kPushGlobalFirst) = false;
  }
  sendModeSwitchOnce(c, h->deviceId());

  VirusProtocol::SysExBytes dump = buildArrangement(c, true);
  handOver(c, dump, toLibrarian);
  // On the librarian path the indicator stays on until endPush.
  if (!toLibrarian) h->DisplayProcessingIndicator(false);

  if (!h->flag(EditorFlag::kPushMultiOnly)) {
    Sleep(kPauseAfterMultiMs);
    // Stopping is checked before each part, so a stop leaves the remaining parts unsent but
    // endPush still runs. The indicator is switched on again for each part because a device send
    // turns it off.
    for (int p = 0; p < VirusProtocol::partCount(c.model) && !mManager->stopping(); ++p) {
      h->DisplayProcessingIndicator(true);
      if (partEnabled(*h, p)) sendPartToDevice(p, false, true);
    }
  }
  endPush(c);
}

void MIDIMessageSender::sendTIArrangementToDevice(bool toLibrarian) {
  DumpHost* h = mManager ? mManager->dumpHost() : nullptr;
  if (!h) return;
  PushContext c{*h, *mManager, h->model()};
  h->DisplayProcessingIndicator(true);
  // Here only the model kFirstTIModel itself skips the global dump.
  if (h->flag(EditorFlag::kPushGlobalFirst) && c.model != VirusProtocol::kFirstTIModel) {
    IParam* old = h->param(DumpParam::kDeviceIDOld);
    sendGlobalToDevice(old ? static_cast<int>(old->mValue) : 0);
    h->flag(EditorFlag::kPushGlobalFirst) = false;
  }
  IParam* id = h->param(DumpParam::kDeviceID);
  // The TI push takes the device ID from the parameter rather than from deviceId().
  sendModeSwitchOnce(c, id ? static_cast<int>(id->mValue) : 0);

  VirusProtocol::SysExBytes dump = buildArrangement(c, false);
  handOver(c, dump, toLibrarian);

  Sleep(kPauseAfterMultiMs);
  // kForceParamSend stays set through the knob resends and the part dumps; only endPush clears it.
  h->flag(EditorFlag::kForceParamSend) = true;
  for (int block : MultiDump::tiResendBlocks()) {
    if (mManager->stopping()) break;
    // Negative block entries are skipped.
    if (block < 0) continue;
    sendMultiKnobDataToTI(block);
    Sleep(kPauseAfterBlockMs);
  }
  if (!h->flag(EditorFlag::kPushMultiOnly)) {
    for (int p = 0; p < VirusProtocol::partCount(c.model) && !mManager->stopping(); ++p) {
      h->DisplayProcessingIndicator(true);
      if (partEnabled(*h, p)) sendTIPartToDevice(p, false, true);
    }
  }
  endPush(c);
}
