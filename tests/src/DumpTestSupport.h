#pragma once
// Fixtures for the dump codec tests: a plug-in with the editor's 10,465 parameters whose ranges come
// from the device tables (resources/device/ranges*.tsv), a dump host over it that records what the
// codecs show, name and send (sends reach the in-process "Virus In" port), the manager with that
// host, the virtual clock with a log of its sleeps, and a dump builder that takes per-byte values.
#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Clock.h"
#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"
#include "InProcessMidiBackend.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSenderProtocol.h"
#include "UIConfigManagerInitParams.h"

namespace dumptest {

using Bytes = std::vector<uint8_t>;
constexpr int kParamCount = 10465;
constexpr const char* kSynthIn = "Virus In";

inline int Sym(const char* name) {
  const ParamSymbolRow* row = FindParamSymbolRow(name);
  return row ? row->index : -1;
}

// ---- The device tables ----------------------------------------------------------------------

// One row of ranges.tsv or ranges-multi-global.tsv for one family: the parameter's range as the
// device counts it, whether it is a value list, and the single-dump bytes it sits at.
struct DeviceRange {
  int min = 0, max = 127;
  bool list = false;
  int byteShift = 0;        // lists that start at device value 1: the byte is the value plus one
  std::set<int> bytes;      // single-dump wire bytes (ranges.tsv only)
};

class DeviceTables {
 public:
  static const DeviceTables& Get() {
    static const DeviceTables t;
    return t;
  }
  // The row of a symbol for a family, or none.
  const DeviceRange* Find(const std::string& symbol, bool ti) const {
    const auto& m = ti ? mTI : mClassic;
    auto it = m.find(symbol);
    return it == m.end() ? nullptr : &it->second;
  }
  const std::map<std::string, DeviceRange>& All(bool ti) const { return ti ? mTI : mClassic; }
  // The range a single-dump byte may take on a family so that every parameter it sits in keeps
  // it: the intersection of their ranges in byte values; 0..127 for a byte no row names.
  std::pair<int, int> ByteRange(int wire, bool ti) const {
    int lo = 0, hi = 127;
    for (const auto& [symbol, r] : All(ti))
      if (r.bytes.count(wire)) {
        lo = std::max(lo, r.min + r.byteShift);
        hi = std::min(hi, r.max + r.byteShift);
      }
    return {lo, hi};
  }

 private:
  DeviceTables() {
    Load(std::string(RAVAZED_DEVICE_TABLES_DIR) + "/ranges.tsv", true);
    Load(std::string(RAVAZED_DEVICE_TABLES_DIR) + "/ranges-multi-global.tsv", false);
  }
  static std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, sep);) out.push_back(f);
    return out;
  }
  // "12", or "C 0 / TI 3": the value of one family.
  static int Pick(const std::string& text, bool ti) {
    const size_t slash = text.find('/');
    if (text.rfind("C ", 0) == 0 && slash != std::string::npos) {
      const std::string side = ti ? text.substr(slash + 1) : text.substr(0, slash);
      return std::stoi(side.substr(side.find_first_of("0123456789")));
    }
    return std::stoi(text);
  }
  // "13 / 259", "- / 47 (old layout), 59 (new layout)": the numbers on one side.
  static std::set<int> Bytes(const std::string& text, bool ti) {
    const size_t slash = text.find(" / ");
    const std::string side = slash == std::string::npos ? text : ti ? text.substr(slash + 3) : text.substr(0, slash);
    std::set<int> out;
    std::string digits;
    bool inParens = false;
    for (char c : side + " ") {
      if (c == '(') inParens = true;
      if (c == ')') inParens = false;
      if (!inParens && c >= '0' && c <= '9') {
        digits += c;
      } else if (!digits.empty()) {
        out.insert(std::stoi(digits));
        digits.clear();
      }
    }
    return out;
  }
  void Load(const std::string& path, bool singleDump) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      const std::vector<std::string> f = Split(line, '\t');
      const size_t minCol = singleDump ? 3 : 7;
      if (f.size() < minCol + 3 || f[minCol].find_first_of("0123456789") == std::string::npos) continue;
      for (bool ti : {false, true}) {
        DeviceRange r;
        r.min = Pick(f[minCol], ti);
        r.max = Pick(f[minCol + 1], ti);
        const std::string& rule = f[minCol + 2];
        r.list = rule.rfind("list ", 0) == 0;
        if (rule.rfind("list reverbMode", 0) == 0 || rule.rfind("list tiDelays", 0) == 0) r.byteShift = 1;
        if (singleDump) r.bytes = Bytes(f[1], ti);
        (ti ? mTI : mClassic).emplace(f[0], r);  // a single-dump row stays as it is
      }
    }
  }
  std::map<std::string, DeviceRange> mClassic, mTI;
};

// ---- The plug-in and the host ------------------------------------------------------------------

class CodecTestPlug : public IKitBase {
 public:
  CodecTestPlug()
      : IKitBase(kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kParamCount, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true);
    addNonAutomateParamCount(kParamCount);
  }
  bool SendMidiSysex(const uint8* data, int len) override { return SendMidiSysexToPort(data, len); }
};

// A dump host on any plug-in whose GUI is attached. Records, in order, what the codecs and jobs do
// through the host ("send 267", "indicator on",
// "overlay", "librarian", "feed 524", "resend 4108"); sleeps of the virtual clock join the same log
// ("sleep 500") when the fixture installs it.
class TestDumpHost : public DumpHost {
 public:
  explicit TestDumpHost(IKitBase& plug) : mPlug(plug) {
    for (auto& f : flags) f = false;
  }

  IParam* param(int idx) override { return idx >= 0 && idx < mPlug.NParams() ? mPlug.GetParam(idx) : nullptr; }
  void setParam(int idx, double plain) override {
    if (idx < 0 || idx >= mPlug.NParams()) return;
    if (recordWrites) writes.emplace_back(idx, plain);
    mPlug.GetGUI()->SetParameterFromPlug(idx, plain, false);
  }
  int model() override { return modelIndex; }
  int editedPart() override { return edited; }
  int deviceId() override { return device; }
  std::atomic<bool>& flag(EditorFlag which) override { return flags[size_t(which)]; }
  std::vector<int>& randomTable() override { return table; }

  void displayPatchName(const std::string& text) override { shown["patch"] = text; }
  void displayCateg1(const std::string& text) override { shown["categ1"] = text; }
  void displayCateg2(const std::string& text) override { shown["categ2"] = text; }
  void setStoredName(int entry, const std::string& text) override {
    if (entry >= 0 && entry < 19) names[size_t(entry)] = text;
    ++librarianRedraws;
  }
  std::vector<std::string> valueList(const std::string& name) override {
    auto it = lists.find(name);
    return it == lists.end() ? std::vector<std::string>() : it->second;
  }

  bool SendMidiSysex(const uint8* data, int size) override {
    Log("send " + std::to_string(data && data[0] == 0xF0 ? size : size + 2));
    return mPlug.SendMidiSysex(data, size);
  }
  void ProcessSysEx(ISysEx* msg) override {
    Log("feed " + std::to_string(msg->mSize));
    fed.emplace_back(msg->mData, msg->mData + msg->mSize);
  }
  void OnParamChange2(int idx) override {
    Log("resend " + std::to_string(idx) + (flags[size_t(EditorFlag::kForceParamSend)] ? " forced" : ""));
  }
  double GetTempo() override { return tempo; }
  void DisplayProcessingIndicator(bool show) override { Log(show ? "indicator on" : "indicator off"); }
  void showPartDumpOverlay() override { Log("overlay"); }
  void SetLibrarianRequestActive(bool toLibrarian) override { Log(toLibrarian ? "librarian" : "editor"); }
  int getTimerValue() override { return timer; }

  void Log(const std::string& text) {
    std::lock_guard<std::mutex> lock(logLock);
    log.push_back(text);
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(logLock);
    return log;
  }
  // The events without the parameter re-sends (the TI push makes 192).
  std::vector<std::string> EventsWithoutResends() {
    std::vector<std::string> out;
    for (const auto& e : Events())
      if (e.rfind("resend", 0) != 0) out.push_back(e);
    return out;
  }

  int modelIndex = 3;
  int edited = 0;
  int device = 0;
  double tempo = 120.0;
  int timer = 200;
  std::array<std::atomic<bool>, size_t(EditorFlag::kCount)> flags;
  std::vector<int> table = std::vector<int>(524, 0);
  std::vector<std::string> names = std::vector<std::string>(19, "- INIT -");
  std::map<std::string, std::string> shown;
  std::map<std::string, std::vector<std::string>> lists;
  std::vector<Bytes> fed;
  int librarianRedraws = 0;
  bool recordWrites = false;
  std::vector<std::pair<int, double>> writes;  // (index, plain value) while recordWrites is set

 private:
  IKitBase& mPlug;
  std::mutex logLock;
  std::vector<std::string> log;
};

// Sets every parameter the device tables name to its range for the model's family, as the panel's
// controls do: lists as enumerations, the rest as whole-number knobs. Raw dump bytes are left to
// the manager's start-up ranges. The section locks and a few editor settings are on/off or small
// enumerations.
inline void ApplyDeviceRanges(IKitBase& plug, bool ti) {
  for (const auto& [symbol, r] : DeviceTables::Get().All(ti)) {
    const ParamSymbolRow* row = FindParamSymbolRow(symbol.c_str());
    if (!row || symbol.rfind("kMDB", 0) == 0) continue;
    for (int i = 0; i < row->count; ++i) {
      IParam* p = plug.GetParam(row->index + i);
      p->mType = IParam::kTypeNone;
      if (r.list) {
        p->InitEnum(symbol.c_str(), r.min, r.max - r.min + 1);
        p->mMin = r.min;
        p->mMax = r.max;
      } else {
        p->InitDouble(symbol.c_str(), r.min, r.min, r.max, 1.0);
      }
    }
  }
  for (const ParamSymbolRow& row : kParamSymbolRows) {
    if (std::string(row.name).rfind("kSectionLock", 0) != 0) continue;
    for (int i = 0; i < row.count; ++i) plug.GetParam(row.index + i)->InitEnum(row.name, 0, 2);
  }
  plug.GetParam(Sym("kPatchName"))->InitText();
}

// A complete single dump: header, part, the given bytes (others 0), name, categories as given,
// correct checksums, F7.
inline Bytes SingleDumpOf(bool ti, int part, const std::map<int, int>& bytes, const std::string& name = "Test Sound",
                          int deviceId = 0) {
  Bytes m(ti ? 524 : 267, 0);
  const uint8_t head[] = {0xF0, 0x00, 0x20, 0x33, 0x01, uint8_t(deviceId), 0x10, 0x00, uint8_t(part)};
  std::copy(std::begin(head), std::end(head), m.begin());
  for (const auto& [wire, v] : bytes) m[size_t(wire)] = uint8_t(v);
  for (int i = 0; i < 10; ++i) m[size_t(249 + i)] = i < int(name.size()) ? uint8_t(name[size_t(i)]) : ' ';
  VirusProtocol::writeChecksums(m);
  m.back() = 0xF7;
  return m;
}

// The manager with a test host on a fresh plug-in: its ranges for the model's family, the start-up
// ranges, an open output port on the in-process backend, and the virtual clock whose sleeps join
// the host's log.
struct CodecFixture {
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  CodecTestPlug plug;
  TestDumpHost host{plug};
  MIDIMessageManager manager{nullptr, nullptr, nullptr, nullptr, nullptr};

  explicit CodecFixture(int model = 3) {
    platform::SetMidiBackend(&midi);
    midi.AddOutputPort(kSynthIn);
    plug.AttachGraphics(new IGraphics(&plug, 100, 100, 0));
    int index = 1;
    plug.getExternalMIDIOutNames();
    plug.setExternalMIDIOut(index, kSynthIn);
    manager.setDumpHost(&host);
    SetModel(model);
    clock.SetOnSleep([](void* user, uint32_t ms) { static_cast<TestDumpHost*>(user)->Log("sleep " + std::to_string(ms)); },
                     &host);
  }
  ~CodecFixture() {
    manager.stopAllJobs();
    plug.CloseMidiPorts();
    platform::SetMidiBackend(nullptr);
  }
  // The model and the parameter ranges of its family.
  void SetModel(int model) {
    host.modelIndex = model;
    ApplyDeviceRanges(plug, model >= 5);
    manager.initDecodedRanges();
  }
  IParam* P(int idx) { return plug.GetParam(idx); }
  double V(const char* symbol, int part = 0) { return plug.GetParam(Sym(symbol) + part)->mValue; }
  void Set(const char* symbol, double v, int part = 0) { plug.GetParam(Sym(symbol) + part)->mValue = v; }
  void Decode(const Bytes& dump) {
    ISysEx msg(0, dump.data(), int(dump.size()));
    manager.sysexPartPatchParse(&msg);
  }
  void DecodeMulti(const Bytes& dump) {
    ISysEx msg(0, dump.data(), int(dump.size()));
    manager.sysexMultiParse(&msg);
  }
  void DecodeGlobal(const Bytes& dump) {
    ISysEx msg(0, dump.data(), int(dump.size()));
    manager.sysexSettingsParse(&msg);
  }
  MIDIMessageSender& Job() { return *manager.mSender; }
  std::vector<Bytes> Sent() { return midi.Received(kSynthIn); }
};

}  // namespace dumptest
