// The global dump's tables and template, and its decoder (sysexSettingsParse).
#include "MIDIMessageManagerGlobal.h"

#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageManagerParams.h"

namespace GlobalDump {

namespace {

// Builds the full 267-byte message from a zeroed array. The header is copied to wire 0 to 8, and
// each run copies its bytes starting at its wire index, so {115, {0x01}} sets wire 115 alone. Wire
// 138 to 263 then get 1 to 126, and wire 266 gets the end byte. Every byte not named here stays 0.
std::array<uint8_t, VirusProtocol::kGlobalDumpSize> buildTemplate() {
  std::array<uint8_t, VirusProtocol::kGlobalDumpSize> t{};
  const uint8_t head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, VirusProtocol::kCmdGlobalDump,
                          VirusProtocol::kGlobalBank, VirusProtocol::kGlobalProgram};
  std::copy(std::begin(head), std::end(head), t.begin());
  const struct {
    int wire;
    std::initializer_list<uint8_t> bytes;
  } runs[] = {
      {56, {0x2A, 0x0A, 0x01, 0x04, 0x03, 0x02, 0x01, 0x28}},
      {69, {0x1E, 0x0C, 0x0B, 0x01, 0x01, 0x00, 0x40}},
      {94, {0x01, 0x00, 0x01}},
      {101, {0x40, 0x10, 0x01}},
      {106, {0x2A, 0x03, 0x01}},
      {115, {0x01}},
      {118, {0x6C}},
      {121, {0x4E, 0x1B}},
      {125, {0x01, 0x02}},
      {130, {0x01}},
      {134, {0x02, 0x4B}},
  };
  for (const auto& run : runs) std::copy(run.bytes.begin(), run.bytes.end(), t.begin() + run.wire);
  // k runs from 1 to 126, so t[138] = 0x01 and t[263] = 0x7E, and wire 264 and 265 keep their
  // zero.
  for (int k = 1; k <= 126; ++k) t[size_t(137 + k)] = uint8_t(k);  // 138 to 263: 01 to 7E
  t[266] = VirusProtocol::kSysExEnd;
  return t;
}

std::vector<SettingRow> buildSettings() {
  std::vector<SettingRow> rows = {
      {35, "kArpOnOffSW", false},          {36, "kSystemDelayEnable", false},
      {73, "kKbdLocal", true},             {74, "kKdbMode", true},
      {76, "kKbdAssignModwheel", true},    {77, "kKbdAssignPedal1", true},
      {78, "kKbdAssignPedal2", true},      {79, "kKbdAftertouchSens", true},
      {94, "kProgramRx", false},           {96, "kVolumeRx", false},
      {101, "kMasterTune", true},          {kDeviceIdSetting, "kDeviceID", false},
      {105, "kArpMIDIout", false},         {115, "kClockSource", true},
      {126, "kKnobMode", false},           {kMidiDestination, "kMIDIDestination", false},
      {133, "kGlobalMIDIch", false},       {134, "kLedMode", false},
      {136, "kGlobalMasterVolume", false},
  };
  // Each row's parameter index is looked up once from its name. A row whose lookup gives a
  // negative index is skipped by decodedIndices and by the decoder.
  for (auto& r : rows) r.index = dumpSymbol(r.param);
  return rows;
}

}  // namespace

// Because this is a function-local static, the template is built once, on the first call, and
// every caller gets a reference to that same array.
const std::array<uint8_t, VirusProtocol::kGlobalDumpSize>& dumpTemplate() {
  static const auto t = buildTemplate();
  return t;
}

const std::vector<SettingRow>& settings() {
  static const auto rows = buildSettings();
  return rows;
}

// Holds the parameter indices of the settings whose names resolved, in table order. A setting that
// did not resolve adds nothing.
std::vector<int> decodedIndices() {
  std::vector<int> out;
  for (const auto& r : settings())
    if (r.index >= 0) out.push_back(r.index);
  return out;
}

}  // namespace GlobalDump

void MIDIMessageManager::sysexSettingsParse(ISysEx* msg) {
  DumpHost* h = mDumpHost;
  if (h && msg && msg->mData && VirusProtocol::isGlobalDump(msg->mData, msg->mSize)) {
    const uint8* d = msg->mData;
    // mReplyComplete stays false while the settings are written, and turns true only after a
    // matching global dump has been fully decoded.
    mReplyComplete = false;
    IParam* lock = h->param(DumpParam::kSectionLockSettings2);
    // The lock is read once for the whole dump and counts only when its value is exactly 1.0.
    // While it is set, only the rows marked lockable keep their current values.
    const bool locked = lock && lock->mValue == 1.0;
    // While the device start-up exchange waits, the dump names the device's ID.
    if (h->flag(EditorFlag::kDeviceInitPending)) h->setParam(DumpParam::kDeviceID, d[VirusProtocol::kDeviceIdIndex]);
    for (const auto& r : GlobalDump::settings()) {
      if (r.index < 0 || (r.lockable && locked)) continue;
      // The wire index counts from the leading F0, so d[r.wire] is the byte at that position of
      // the received message.
      h->setParam(r.index, d[r.wire]);
      if (r.wire == GlobalDump::kMidiDestination)
        h->flag(EditorFlag::kNoDeviceThru) = d[r.wire] != GlobalDump::kPassThroughDestination;
    }
    mReplyComplete = true;
  }
  // Offered every dump last: each dump decoded into the editor ends the editor's request.
  mEditorRequestActive = false;
}
