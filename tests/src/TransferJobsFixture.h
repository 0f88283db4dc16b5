#pragma once
// The transfer and clock jobs against the simulated synthesizer, in virtual time: a plug-in with the
// editor's parameters whose MIDI ports reach the simulator on the in-process backend, a host that
// plays the plug-in's part of the exchange, the manager with that host, and a small library.
//
// The host does what the plug-in object does for the jobs: the routing of the next dump
// (SetLibrarianRequestActive), the SysEx input that hands a dump to the armed capture (into the slot
// the capture names, else the selected slot of its bank) or to the editor's decoders (recorded), and
// the reply flag. It logs,
// in order, what the jobs do ("overlay on", "route librarian", "unsaved", "refresh", "text ...")
// with the clock's sleep count at each status text.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DumpTestSupport.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSender.h"
#include "PatchLibrarian.h"
#include "VirusSim.h"
#include "WaitUntil.h"

namespace jobtest {

using Bytes = std::vector<uint8_t>;
constexpr const char* kSimIn = "Virus In";    // the synth's MIDI input: the plug-in's output port
constexpr const char* kSimOut = "Virus Out";  // the synth's MIDI output: the plug-in's input port

class JobHost;

// The plug-in: its input port hands every SysEx message to the host's input path.
class JobTestPlug : public dumptest::CodecTestPlug {
 public:
  void ProcessSysEx(ISysEx* msg, bool fromPort) override;
  bool SendMidiSysex2(std::vector<uint8> bytes) override { return SendMidiSysex2ToPort(bytes); }
  bool SendMidiMsg(IMidiMsg* msg) override { return SendMidiMsgToPort(msg); }
  JobHost* host = nullptr;
};

struct StatusText {
  std::string text;
  uint64_t sleeps;  // the clock's sleep count when it was shown
};

class JobHost : public dumptest::TestDumpHost, public TransferHost {
 public:
  JobHost(JobTestPlug& plug, platform::VirtualClock& clock) : TestDumpHost(plug), mPlug(plug), mClock(clock) {}

  // ---- The plug-in's routing and SysEx input, as the jobs rely on them ----
  void SetLibrarianRequestActive(bool toLibrarian) override {
    TestDumpHost::SetLibrarianRequestActive(toLibrarian);
    MIDIMessageManager& m = *manager;
    m.armCaptures(toLibrarian, multi);
    reply = false;
    m.mReplyComplete = false;
  }
  void ProcessSysEx(ISysEx* msg) override {
    TestDumpHost::ProcessSysEx(msg);
    Input(msg->mData, msg->mSize);
  }
  void DisplayProcessingIndicator(bool show) override {
    TestDumpHost::DisplayProcessingIndicator(show);
    if (!show) manager->mEditorRequestActive = false;
  }

  // A message from the device or fed by a job: a dump (100 bytes or more) enters the armed capture
  // when it takes it, and completes it on its length; otherwise, while the editor awaits a dump,
  // the decoders take an edit buffer single, an edit buffer multi or a global dump.
  void Input(const uint8_t* data, int size) {
    MIDIMessageManager& m = *manager;
    const bool multiArmed = m.mPerformanceRequest.mArmed;
    if ((multiArmed || m.mPatchRequest.mArmed) && size >= 100) {
      CaptureAddress& address = multiArmed ? static_cast<CaptureAddress&>(m.mPerformanceRequest) : m.mPatchRequest;
      LibrarianPatch& record = multiArmed ? m.mPerformanceRequest.mRecord : m.mPatchRequest.mRecord;
      if (address.takesDump(data, size)) {
        record.mMessages.push_back(PatchSysexMessage{Bytes(data, data + size)});
        if (size == 267 || (!multiArmed && size == 524)) {
          (multiArmed ? m.mPerformanceRequest.mArmed : m.mPatchRequest.mArmed) = false;
          const int slot = address.mSlot >= 0 ? address.mSlot.load() : mSlot.load();
          if (slot >= 0 && slot < 128) slots[size_t(slot)] = record;
          Log("stored " + std::to_string(slot));
          m.mReplyComplete = true;
        }
      }
    } else if (size >= 100 && m.mEditorRequestActive) {
      const uint8_t command = data[6], bank = data[7];
      const bool single = command == 0x10 && bank == 0 && (size == 267 || size == 524);
      const bool multiDump = command == 0x11 && bank == 0 && size == 267;
      const bool global = command == 0x12 && size == 267;
      if (single || multiDump || global) {
        std::lock_guard<std::mutex> lock(mLock);
        decoded.emplace_back(data, data + size);
        m.mReplyComplete = true;
      }
      m.mEditorRequestActive = false;  // the global decoder ends every editor request
    }
    if (m.mReplyComplete) reply = true;
  }

  // ---- TransferHost ----
  std::atomic<bool>& replyReceived() override { return reply; }
  bool midiOutputReady() override { return outputReady; }
  bool multiMode() override { return multi; }
  bool categoryMode() override { return category; }
  bool sendClockTicks() override { return clockTicks; }
  bool sendClockStartStop() override { return clockStartStop; }
  int selectedUpperSlot() override { return mSlot; }
  void setSelectedUpperSlot(int slot) override { mSlot = slot; }
  void showStatus(const std::string& text) override {
    Log("text " + text);
    std::lock_guard<std::mutex> lock(mLock);
    texts.push_back({text, mClock.SleepCount()});
  }
  void SetLibrarianStatusUnsaved(bool unsaved) override {
    if (!unsaved) return;
    Log("unsaved");
    showStatus("Processing, please wait...");
  }
  bool SendMidiSysex2(const std::vector<uint8_t>& bytes) override { return mPlug.SendMidiSysex2(bytes); }
  void sendMidiMsgAndLog(IMidiMsg* msg) override { mPlug.SendMidiMsg(msg); }
  void refreshFoldersOnMainThread() override { Log("refresh"); }

  // ---- What a test reads ----
  std::vector<StatusText> Texts() {
    std::lock_guard<std::mutex> lock(mLock);
    return texts;
  }
  std::vector<std::string> TextStrings() {
    std::vector<std::string> out;
    for (const StatusText& t : Texts()) out.push_back(t.text);
    return out;
  }
  std::string LastText() {
    std::lock_guard<std::mutex> lock(mLock);
    return texts.empty() ? std::string() : texts.back().text;
  }
  // The sleep count when text was first shown, or -1.
  long SleepsAt(const std::string& text) {
    for (const StatusText& t : Texts())
      if (t.text == text) return long(t.sleeps);
    return -1;
  }
  bool Shown(const std::string& text) { return SleepsAt(text) >= 0; }
  std::vector<Bytes> Decoded() {
    std::lock_guard<std::mutex> lock(mLock);
    return decoded;
  }

  MIDIMessageManager* manager = nullptr;
  std::atomic<bool> reply{false};
  std::atomic<bool> outputReady{true};
  std::atomic<bool> multi{false};
  std::atomic<bool> category{false};
  std::atomic<bool> clockTicks{true};
  std::atomic<bool> clockStartStop{true};
  std::vector<LibrarianPatch> slots = std::vector<LibrarianPatch>(128);  // the upper bank
  std::vector<StatusText> texts;
  std::vector<Bytes> decoded;

 private:
  JobTestPlug& mPlug;
  platform::VirtualClock& mClock;
  std::atomic<int> mSlot{0};
  std::mutex mLock;
};

inline void JobTestPlug::ProcessSysEx(ISysEx* msg, bool fromPort) {
  if (host && fromPort) host->Input(msg->mData, msg->mSize);
}

// The simulator, the plug-in with its ports open to it, the host and the manager; poll interval
// 200 ms, classic model 3, device ID 0.
struct JobFixture {
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  std::unique_ptr<virussim::VirusSim> sim;
  JobTestPlug plug;
  JobHost host{plug, clock};
  PatchLibrarian librarian;
  MIDIMessageManager manager{nullptr, nullptr, &librarian, nullptr, nullptr};

  explicit JobFixture(int model = 3, int simDeviceId = 0) {
    platform::SetMidiBackend(&midi);
    virussim::VirusSim::Options options;
    options.model = model;
    options.deviceId = simDeviceId;
    options.virtualClock = &clock;
    sim = std::make_unique<virussim::VirusSim>(std::make_unique<virussim::InProcessSimPorts>(midi, kSimIn, kSimOut),
                                               options);
    plug.AttachGraphics(new IGraphics(&plug, 100, 100, 0));
    plug.getExternalMIDIOutNames();
    plug.getExternalMIDIInNames();
    int index = 1;
    plug.setExternalMIDIOut(index, kSimIn);
    index = 1;
    plug.setExternalMIDIIn(index, kSimOut);
    plug.host = &host;
    host.manager = &manager;
    host.modelIndex = model;
    host.timer = 200;
    manager.setDumpHost(&host);
    manager.setTransferHost(&host);
  }
  ~JobFixture() {
    manager.stopAllJobs();
    plug.host = nullptr;
    plug.CloseMidiPorts();
    sim.reset();
    platform::SetMidiBackend(nullptr);
  }

  MIDIMessageSender& Job() { return *manager.mSender; }
  // Starts a transfer job with its arguments and waits for its end.
  template <class Fill>
  bool Run(int job, Fill&& fill) {
    if (!manager.startJob(JobThread::kTransfer, job, std::forward<Fill>(fill))) return false;
    WaitIdle(JobThread::kTransfer);
    return true;
  }
  bool Run(int job) {
    return Run(job, [](MIDIMessageSender&) {});
  }
  // The job's end; what it wrote is read only after it (a job that never ends fails the test).
  void WaitIdle(JobThread which) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return manager.isIdle(which); })) << "the job never ended";
  }
  // What the simulator received, without the clock bytes.
  std::vector<Bytes> SimGot() {
    std::vector<Bytes> out;
    for (const Bytes& m : sim->ReceivedMessages())
      if (m.size() > 1) out.push_back(m);
    return out;
  }
  // The requests the simulator received: (device ID, command, bank, program) per request.
  std::vector<std::vector<int>> Requests() {
    std::vector<std::vector<int>> out;
    for (const Bytes& m : SimGot()) {
      if (m.size() == 10) out.push_back({m[5], m[6], m[7], m[8]});
      if (m.size() == 8) out.push_back({m[5], m[6]});
    }
    return out;
  }
  void Behave(const std::function<void(virussim::Behaviour&)>& set) {
    virussim::Behaviour b;
    set(b);
    sim->SetBehaviour(b);
  }
  void SetParam(int idx, double v) { plug.GetParam(idx)->mValue = v; }
};

}  // namespace jobtest
