// The multi dump's tables and template, its decoder (sysexMultiParse) and the flag unpacker.
#include "MIDIMessageManagerMulti.h"

#include <cmath>
#include <string>

#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerParams.h"

namespace MultiDump {

namespace {

// A null name, as for the absent TI or reverb counterparts in the tables below, gives -1 without a
// lookup, so dumpSymbol logs only names that are actually missing from the registry.
int resolve(const char* name) { return name ? dumpSymbol(name) : -1; }

// Starts from zeros and fills the fixed header, a blank name, the tempo, the default shared-effect
// bytes and per-part defaults. It leaves byte 89 + p (kPartNoteLow) at 0, so with byte 105 + p at
// 0x7F every part covers keys 0 to 127.
std::array<uint8_t, VirusProtocol::kMultiDumpSize> buildTemplate() {
  std::array<uint8_t, VirusProtocol::kMultiDumpSize> t{};
  const uint8_t head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, VirusProtocol::kCmdMultiDump, 0x00, 0x00, 0x02};
  std::copy(std::begin(head), std::end(head), t.begin());
  // Bytes 13 to 22 are the name field, filled with spaces.
  for (int i = 13; i <= 22; ++i) t[size_t(i)] = ' ';
  // Tempo byte: 0x40 is 64, which by kTempoOffset 63 stands for 127 BPM.
  t[24] = 0x40;
  const uint8_t effect[] = {0x01, 0x3C, 0x00, 0x10, 0x00, 0x01, 0x01, 0x00};  // 25 to 32
  std::copy(std::begin(effect), std::end(effect), t.begin() + 25);
  for (int i = 33; i <= 40; ++i) t[size_t(i)] = 0x40;
  for (int p = 0; p < 16; ++p) {
    t[size_t(57 + p)] = uint8_t(p);
    t[size_t(73 + p)] = uint8_t(p);
    t[size_t(105 + p)] = 0x7F;
    t[size_t(185 + p)] = 0x01;
    // Flag byte 0x47 is 64 + 4 + 2 + 1: kPartProgChange, kPartHoldPdlEnable, kPartReceiveVol and
    // kPartEnable set, kPartPriority clear, keyboard bit 3 clear.
    t[size_t(249 + p)] = 0x47;
  }
  // 121 to 168 covers three blocks of 16 at their centre 0x40: transpose (121 + p), kPartDetune
  // (137 + p) and kPartVolume (153 + p).
  for (int i = 121; i <= 168; ++i) t[size_t(i)] = 0x40;
  const uint8_t pans[16] = {0x41, 0x46, 0x40, 0x48, 0x41, 0x49, 0x47, 0x41, 0x42, 0x47, 0x40, 0x45, 0x41, 0x49, 0x47, 0x46};
  std::copy(std::begin(pans), std::end(pans), t.begin() + 217);
  t[266] = VirusProtocol::kSysExEnd;
  return t;
}

std::vector<PartSettingRow> buildPartSettings() {
  std::vector<PartSettingRow> rows = {
      {73, "kPartMidiChannel", false},  {89, "kPartNoteLow", false},      {105, "kPartNoteHigh", false},
      {137, "kPartDetune", false},      {153, "kPartVolume", false},      {169, "kPartMidiVolInit", false},
      {185, "kPartOutput", false},      {kEffectSendIndex, "kEffectSend", true}, {217, "kPartPan", false},
  };
  // Each block is resolved once here. A name the registry lacks leaves -1, and both the decoder
  // and decodedIndices then skip all 16 parts of that row.
  for (auto& r : rows) r.index = resolve(r.param);
  return rows;
}

// Weights 8 and 16 have no row: bit 3 is carried through MultiBytesKept and bit 4 is not used.
// Only weight 2 has a TI counterpart.
std::vector<FlagBitRow> buildFlagBits() {
  std::vector<FlagBitRow> rows = {
      {1, "kPartEnable", nullptr},
      {2, "kPartReceiveVol", "kTIPartMidiVolRx"},
      {4, "kPartHoldPdlEnable", nullptr},
      {32, "kPartPriority", nullptr},
      {64, "kPartProgChange", nullptr},
  };
  for (auto& r : rows) {
    r.index = resolve(r.param);
    r.tiIndex = resolve(r.tiParam);
  }
  return rows;
}

std::vector<SharedEffectRow> buildSharedEffects() {
  std::vector<SharedEffectRow> rows = {
      {25, "kMultiDelayType", "kMultiDelayType", "kSendType", "kSendType"},
      {26, "kMultiDelayTime", "kMultiReverbPreDelay", "kDelayTime", "kReverbPredelay"},
      {27, "kMultiDelayFeedback", nullptr, "kDelayFeedback", nullptr},
      {28, "kMultiDelayRate", "kMultiReverbDecay", "kDelayRate", "kReverbDecay"},
      {29, "kMultiDelayDepth", "kMultiReverbType", "kDelayDepth", "kReverbType"},
      {30, "kMultiDelayWaveform", "kMultiReverbDamping", "kDelayWaveform", "kReverbDamping"},
      {31, "kEffectsOutput", "kEffectsOutput", nullptr, nullptr},  // the multi's own in every case
      {32, "kMultiDelayClock", "kMultiReverbClock", "kDelayClock", "kReverbClock"},
      {33, "kMultiDelayColor", "kMultiReverbColor", "kDelayColor", "kReverbColor"},
  };
  // Row 31 has no part parameters, and row 27 has no reverb parameters; those entries stay -1.
  for (auto& r : rows) {
    r.multiDelayIndex = resolve(r.multiDelay);
    r.multiReverbIndex = resolve(r.multiReverb);
    r.partDelayIndex = resolve(r.partDelay);
    r.partReverbIndex = resolve(r.partReverb);
  }
  return rows;
}

// An unregistered name still pushes -1. This keeps each position matching the fixed order of the
// twelve blocks.
std::vector<int> buildResendBlocks() {
  std::vector<int> blocks;
  for (const char* name : {"kPartMidiChannel", "kPartNoteLow", "kPartNoteHigh", "kPartDetune", "kPartVolume",
                           "kTIPartMidiVolRx", "kPartOutput", "kPartPan", "kPartEnable", "kPartHoldPdlEnable",
                           "kPartPriority", "kPartProgChange"})
    blocks.push_back(resolve(name));
  return blocks;
}

}  // namespace

// Each table is a function-local static. It is built on the first call, and the language makes
// that first build thread-safe. Later calls return the same object.
const std::array<uint8_t, VirusProtocol::kMultiDumpSize>& dumpTemplate() {
  static const auto t = buildTemplate();
  return t;
}
const std::vector<PartSettingRow>& partSettings() {
  static const auto rows = buildPartSettings();
  return rows;
}
const std::vector<FlagBitRow>& flagBits() {
  static const auto rows = buildFlagBits();
  return rows;
}
const std::vector<SharedEffectRow>& sharedEffects() {
  static const auto rows = buildSharedEffects();
  return rows;
}
const std::vector<int>& tiResendBlocks() {
  static const auto blocks = buildResendBlocks();
  return blocks;
}

// Until a multi dump is read, every part sends transpose 0x40 and keyboard bit 0.
MultiBytesKept::MultiBytesKept() {
  for (auto& t : transpose) t = kKeptTranspose;
  for (auto& k : keyboardBit) k = 0;
}

// Lists every index the decoder writes: the global tempo, the two 16-part tempo blocks, and the
// multi's shared-delay parameters. It also lists every part-setting block, including the
// classic-only kEffectSend, and both flag blocks.
std::vector<int> decodedIndices() {
  std::vector<int> out = {DumpParam::kGlobalTempo};
  for (int p = 0; p < 16; ++p) {
    out.push_back(DumpParam::kTempoClassic + p);
    out.push_back(DumpParam::kTempoTI + p);
  }
  for (const auto& r : sharedEffects())
    if (r.multiDelayIndex >= 0) out.push_back(r.multiDelayIndex);
  for (const auto& r : partSettings())
    for (int p = 0; p < 16 && r.index >= 0; ++p) out.push_back(r.index + p);
  for (const auto& r : flagBits())
    for (int p = 0; p < 16; ++p) {
      if (r.index >= 0) out.push_back(r.index + p);
      if (r.tiIndex >= 0) out.push_back(r.tiIndex + p);
    }
  return out;
}

}  // namespace MultiDump

// For example, value 0x47 for part 3 sets kPartEnable, both receive-volume parameters, hold pedal
// and program change to 1, and sets priority to 0. It keeps keyboardBit[3] = 0x47 & 8 = 0. A
// missing host or a part outside 0 to 15 changes nothing, not even the kept bit.
void MIDIMessageManager::encryptMultiSettings1Values(int value, int part) {
  DumpHost* h = mDumpHost;
  if (!h || part < 0 || part > 15) return;
  for (const auto& bit : MultiDump::flagBits()) {
    // Every flag is cleared first because the second pass writes only the set bits. Without this
    // pass, a bit cleared on the device would stay 1 here.
    if (bit.index >= 0) h->setParam(bit.index + part, 0);
    if (bit.tiIndex >= 0) h->setParam(bit.tiIndex + part, 0);
  }
  for (const auto& bit : MultiDump::flagBits()) {
    if (!(value & bit.weight)) continue;
    if (bit.index >= 0) h->setParam(bit.index + part, 1);
    if (bit.tiIndex >= 0) h->setParam(bit.tiIndex + part, 1);
  }
  // Bit 3 (the keyboard's MIDI send) is not edited here; it goes back as it came. Bit 4 does not
  // change how the others read.
  mMultiBytesKept.keyboardBit[size_t(part)] = value & MultiDump::kKeyboardBit;
}

// mReplyComplete is false while the dump is being applied. Every path past the header check sets
// it true again.
void MIDIMessageManager::sysexMultiParse(ISysEx* msg) {
  DumpHost* h = mDumpHost;
  if (!h || !msg || !msg->mData || !VirusProtocol::isEditBufferMultiDump(msg->mData, msg->mSize)) return;
  const uint8* d = msg->mData;
  mReplyComplete = false;
  if (h->flag(EditorFlag::kDeviceInitPending)) {
    // The device start-up exchange awaits this dump; it is not the editor's.
    h->flag(EditorFlag::kDeviceInitPending) = false;
    mReplyComplete = true;
    return;
  }

  // The name is ten bytes taken as they are, so the stored copy keeps any zero bytes. The display
  // text, through c_str, stops at the first zero.
  const std::string name(reinterpret_cast<const char*>(d + MultiDump::kNameIndex), VirusProtocol::kNameLength);
  if (IParam* p = h->param(DumpParam::kMultiName)) p->SetDisplayText(0, name.c_str());
  h->setStoredName(0, name);

  // Models 0 to 4 are classic. The single-dump decoder treats 5 and above as TI.
  const bool classicModel = h->model() <= 4;
  // Tempo: the host's while it overrides the dump's.
  IParam* hostTempo = h->param(DumpParam::kOverrideTempo);
  // With the override on, a host tempo of 120.7 BPM gives trunc 120 − 63 = 57. Otherwise the
  // dump's byte is used as it is.
  const int tempo = hostTempo && hostTempo->mValue != 0.0
                        ? static_cast<int>(std::trunc(h->GetTempo())) - MultiDump::kTempoOffset
                        : d[MultiDump::kTempoIndex];
  for (int p = 0; p < 16; ++p) {
    h->setParam(DumpParam::kTempoClassic + p, tempo);
    h->setParam(DumpParam::kTempoTI + p, tempo);
  }
  h->setParam(DumpParam::kGlobalTempo, tempo);

  // On classic models each of bytes 25 to 33 goes into the multi's delay parameter, even where the
  // row also names a reverb one. TI models ignore these bytes.
  if (classicModel)
    for (const auto& r : MultiDump::sharedEffects())
      if (r.multiDelayIndex >= 0) h->setParam(r.multiDelayIndex, d[r.wire]);
  for (const auto& r : MultiDump::partSettings()) {
    // Byte 201 + p (kEffectSend) is read only on classic models.
    if (r.classicOnly && !classicModel) continue;
    for (int p = 0; p < 16 && r.index >= 0; ++p) h->setParam(r.index + p, d[r.first + p]);
  }
  // The transposes are not edited. They are kept here so that the pushes can send them back
  // unchanged.
  for (int p = 0; p < 16; ++p) mMultiBytesKept.transpose[size_t(p)] = d[MultiDump::kTransposeIndex + p];
  for (int p = 0; p < 16; ++p) encryptMultiSettings1Values(d[MultiDump::kFlagIndex + p], p);
  mReplyComplete = true;
}
