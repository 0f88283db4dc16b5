// A part's single dump (jobs 3 and 4): the two encoders are one walk over the byte map, each
// taking its own column.
#include <cmath>
#include <string>

#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerPatch.h"
#include "MIDIMessageSender.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"
#include "Clock.h"

namespace SingleDump {

namespace {

// What one dump's encoder reads once, before the first byte.
struct EncodeContext {
  DumpParameters& params;
  int part;
  bool ti;        // the TI encoder (524 bytes)
  bool tiModel;   // the model index is 5 or more
  bool oldLayout; // kDefineTIOS is not 0 (TI encoder)
  // Read once, before the walk, and only by the TI encoder; the classic encoder leaves all three
  // at 0.
  int osc1Mode, osc2Mode, filterBankType;
  // Of these kept bytes, only secondaryOutBalance is read here, and only for parts other than 0.
  const PartBytesKept& kept;

  double value(int idx) const {
    IParam* p = params.param(idx);
    return p ? p->mValue : 0.0;
  }
  // Adds the part to the base, so base 100 for part 2 reads parameter 102; a negative base reads
  // as 0.0.
  double partValue(int base) const { return base >= 0 ? value(base + part) : 0.0; }
  int partInt(int base) const { return static_cast<int>(std::trunc(partValue(base))); }
};

// The parameter a rule reads: its own, else the row's first (of every model, else of the
// encoder's model column).
int ruleParam(const Row& row, const EncodeRule& rule, bool ti, int wire) {
  // The order is: the rule's own index, then the row's first parameter for this wire, then the
  // row's column for this encoder's model.
  if (rule.paramIndex >= 0) return rule.paramIndex;
  const int first = row.paramFor(0, wire);
  if (first >= 0) return first;
  return ti ? row.tiParam : row.classicParam;
}

// The three mode values read before the walk answer their own indexes; any other mode index is
// read from the part at this point.
int modeValue(const EncodeContext& c, int modeIndex) {
  if (modeIndex == DumpParam::kOsc1Mode) return c.osc1Mode;
  if (modeIndex == DumpParam::kOsc2Mode) return c.osc2Mode;
  if (modeIndex == DumpParam::kFilterBType) return c.filterBankType;
  return c.partInt(modeIndex);
}

unsigned char linked(const EncodeContext& c, int param) {
  return c.partValue(param) == 1.0 ? kLinkedByte : 0;
}

unsigned char classicEffect(const EncodeContext& c, int wire) {
  const EffectRow* e = effectRowOf(wire);
  if (!e) return 0;
  // Wire 122 and every send type that is not reverb take the delay parameter. Under a reverb type,
  // a row with no reverb column writes 0.
  if (wire == 122 || !classicReverbMode(c.partInt(DumpParam::kSendType))) return valueByte(c.partValue(e->delayIndex));
  return e->classicReverbIndex >= 0 ? valueByte(c.partValue(e->classicReverbIndex)) : 0;
}

unsigned char reverbPreDelay(const EncodeContext& c, int otherwise) {
  static const int kViews[4] = {DumpParam::kTIRvbPreDly, DumpParam::kTIRvbPreDlySR, DumpParam::kTIRvbPreDlyLR,
                                DumpParam::kTIRvbPreDlyHall};
  const int type = c.partInt(DumpParam::kTIRvbType);
  // Reverb types 0 to 3 choose one of the four pre-delay views. Any other type writes the rule's
  // arg, cast without clamping.
  return type >= 0 && type <= 3 ? valueByte(c.partValue(kViews[type])) : static_cast<unsigned char>(otherwise);
}

unsigned char encodeByte(const EncodeContext& c, const Row& row, int wire, int deviceId) {
  // Each row holds a classic rule and a TI rule, and the encoder in use picks which one applies.
  const EncodeRule& rule = c.ti ? row.ti : row.classic;
  const int param = ruleParam(row, rule, c.ti, wire);
  switch (rule.kind) {
    case Encode::kTemplate: return VirusProtocol::dataByte(rule.arg);
    case Encode::kValue: return valueByte(c.partValue(param));
    case Encode::kOn127: return c.partValue(param) == 1.0 ? 127 : 0;
    case Encode::kLinked: return linked(c, param);
    case Encode::kOldLayout: return c.oldLayout ? valueByte(c.partValue(param)) : 0;
    case Encode::kNewLayout: return c.oldLayout ? 0 : valueByte(c.partValue(param));
    // One more than the value byte, clamped, so a value byte of 127 stays 127.
    case Encode::kPlusOne: return VirusProtocol::dataByte(valueByte(c.partValue(param)) + 1);
    case Encode::kTIModelValue: return c.tiModel ? valueByte(c.partValue(param)) : VirusProtocol::dataByte(rule.arg);
    case Encode::kTIModelLinked: return c.tiModel ? linked(c, param) : VirusProtocol::dataByte(rule.arg);
    case Encode::kFootOrLink:
      return c.tiModel ? valueByte(c.partValue(row.tiParam)) : linked(c, row.classicParam);
    case Encode::kByMode: {
      const int mode = modeValue(c, rule.modeIndex);
      // Mode 0 takes pick[0] and mode 1 takes pick[1]; any other value, negatives included, takes
      // pick[2].
      const int pos = rule.pick[mode == 0 ? 0 : mode == 1 ? 1 : 2];
      return valueByte(c.partValue(row.paramFor(pos, wire)));
    }
    case Encode::kBelowLimit: {
      // A mode below the rule's arg takes pick[0]; at or above it takes pick[1].
      const int pos = rule.pick[modeValue(c, rule.modeIndex) < rule.arg ? 0 : 1];
      return valueByte(c.partValue(row.paramFor(pos, wire)));
    }
    case Encode::kEffect: return classicEffect(c, wire);
    case Encode::kPreDelay: return reverbPreDelay(c, rule.arg);
    case Encode::kDeviceId: return VirusProtocol::dataByte(deviceId);
    case Encode::kDeviceIdParam: return valueByte(c.value(DumpParam::kDeviceID));
    case Encode::kPart: return VirusProtocol::dataByte(c.part);
    case Encode::kSecondaryOut:
      return c.part == 0 ? valueByte(c.value(DumpParam::kSecondaryOutBal))
                         : VirusProtocol::dataByte(c.kept.secondaryOutBalance[size_t(c.part)]);
    case Encode::kName:
    case Encode::kChecksum: return 0;  // written after the walk
  }
  return 0;
}

}  // namespace

VirusProtocol::SysExBytes buildPartDump(DumpParameters& params, int part, bool ti, const PartBytesKept& kept,
                                        std::string* nameOut) {
  using namespace VirusProtocol;
  const int size = ti ? kSingleDumpSizeTI : kSingleDumpSize;
  // Zero-filled first and then framed, so any wire with no row stays 0.
  SysExBytes dump(size_t(size), 0);
  dump[0] = kSysExStart;
  std::copy(std::begin(kManufacturerId), std::end(kManufacturerId), dump.begin() + 1);
  dump[4] = kProductVirus;
  // The TI template name comes from the ten-character literal; the classic one is ten spaces.
  for (int i = 0; i < kNameLength; ++i) dump[size_t(kSingleNameIndex + i)] = ti ? "Empty     "[i] : ' ';
  dump[size_t(size - 1)] = kSysExEnd;

  const int model = params.model();
  // tiModel follows the host's model, whichever encoder is running.
  EncodeContext c{params, part, ti, model >= kFirstTIModel, false, 0, 0, 0, kept};
  if (ti) {
    c.oldLayout = c.partValue(DumpParam::kDefineTIOS) != 0.0;
    c.osc1Mode = c.partInt(DumpParam::kOsc1Mode);
    c.osc2Mode = c.partInt(DumpParam::kOsc2Mode);
    c.filterBankType = c.partInt(DumpParam::kFilterBType);
  }
  const int deviceId = params.deviceId();
  // The TI walk stops at kLastDataTI and the classic walk at kChecksumIndex; writeChecksums then
  // overwrites the checksum bytes.
  const int last = ti ? kLastDataTI : kChecksumIndex;
  for (int w = kFirstMapped; w <= last; ++w) {
    const Row* row = rowOf(w);
    // Name rows are skipped, so the template name stays in place until the name step.
    if (row && (ti ? row->ti : row->classic).kind != Encode::kName) dump[size_t(w)] = encodeByte(c, *row, w, deviceId);
  }

  // The name: at most ten characters of the display text; a shorter one leaves the template's.
  std::string name;
  if (IParam* p = params.param(DumpParam::kPatchName + part)) name = p->GetDisplayText(0);
  for (size_t i = 0; i < name.size() && i < size_t(kNameLength); ++i)
    dump[size_t(kSingleNameIndex) + i] = nameByte(static_cast<unsigned char>(name[i]));
  if (nameOut) *nameOut = name;

  writeChecksums(dump);
  return dump;
}

}  // namespace SingleDump

namespace {

// The category list's entry at the parameter's value, or "" when the list has none there.
std::string categoryText(DumpHost& h, int param) {
  // The category list is fetched anew on each call.
  const std::vector<std::string> list = h.valueList("categoryList");
  IParam* p = h.param(param);
  // A missing parameter becomes -1, which falls outside the list and gives the empty string.
  const double v = p ? std::trunc(p->mValue) : -1.0;
  return v >= 0.0 && v < double(list.size()) ? list[size_t(v)] : std::string();
}

// Jobs 3 and 4: build the part's dump, show it, hand it over, and end a push with part 15.
void sendPart(MIDIMessageSender& job, int part, bool ti, bool toLibrarian, bool toDevice) {
  DumpHost* h = job.mManager ? job.mManager->dumpHost() : nullptr;
  if (!h) return;
  if (part < 0 || part > 15) {
    platform::Log("Part dump: part %d is not a part from 0 to 15; nothing is sent", part);
    return;
  }
  std::atomic<bool>& pushActive = h->flag(EditorFlag::kArrangementPushActive);
  // This snapshot of the push flag decides the overlay and the display update. The final step
  // reads the flag again, live.
  const bool inPush = pushActive;
  if (!inPush) h->showPartDumpOverlay();

  std::string name;
  VirusProtocol::SysExBytes dump = SingleDump::buildPartDump(*h, part, ti, job.mManager->mPartBytesKept, &name);
  // Stored-name slot part+1, because slot 0 holds the multi's name.
  h->setStoredName(part + 1, name.empty() ? "Set Name" : name);

  if (part == h->editedPart() && !inPush) {
    h->displayPatchName(name);
    h->displayCateg1(categoryText(*h, DumpParam::kCateg1 + part));
    h->displayCateg2(categoryText(*h, DumpParam::kCateg2 + part));
  }

  // The timer value is read before the send and used as the pause, in ms, after a device send.
  const int t = h->getTimerValue();
  if (toLibrarian) {
    h->SetLibrarianRequestActive(true);
    ISysEx msg(0, dump.data(), int(dump.size()));
    h->ProcessSysEx(&msg);
  } else if (toDevice) {
    h->SendMidiSysex(dump.data(), int(dump.size()));
    Sleep(uint32_t(t));
    h->DisplayProcessingIndicator(false);
  }

  // During a push, only part 15 ends it, by clearing the recall flag and the push flag; other
  // parts leave both set. Outside a push, every part clears the recall flag and turns the
  // indicator off.
  if (pushActive) {
    if (part == 15) {
      h->flag(EditorFlag::kStateRecalled) = false;
      pushActive = false;
    }
  } else {
    h->flag(EditorFlag::kStateRecalled) = false;
    h->DisplayProcessingIndicator(false);
  }
}

}  // namespace

// The classic encoder; sendTIPartToDevice below differs only in picking the TI one.
void MIDIMessageSender::sendPartToDevice(int part, bool toLibrarian, bool toDevice) {
  sendPart(*this, part, false, toLibrarian, toDevice);
}

void MIDIMessageSender::sendTIPartToDevice(int part, bool toLibrarian, bool toDevice) {
  sendPart(*this, part, true, toLibrarian, toDevice);
}
