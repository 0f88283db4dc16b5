#pragma once
// The road from the panel to the device under test: the editor on the fixture panel with a small
// test panel of sound controls added through the configuration manager's own factories (a control
// of each action type, links, and the partners of the fixed pairings), its output port open on the
// in-process synth port, the jobs it starts recorded, and a host transport the audio callback reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ControlAction.h"
#include "ControlLayer.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "MIDIMessageManager.h"
#include "PanelTestSupport.h"
#include "PatchLibrarian.h"
#include "Ravazed.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"
#include "WaitUntil.h"

namespace roadtest {

using Bytes = std::vector<unsigned char>;
using editortest::EditorEnvironment;

inline int Sym(const char* name) {
  const ParamSymbolRow* row = FindParamSymbolRow(name);
  if (!row) ADD_FAILURE() << "no symbol " << name;
  return row ? row->index : -1;
}

inline Bytes Sx(std::initializer_list<unsigned char> body) {  // a framed SysEx message
  Bytes m;
  m.reserve(body.size() + 2);
  m.push_back(0xF0);
  for (unsigned char b : body) m.push_back(b);
  m.push_back(0xF7);
  return m;
}

// A job as its worker thread saw it.
struct JobSeen {
  int job;
  JobThread thread;
  int part, slot, deviceId, tempo;
  bool toEditor, toDevice, toLibrarian;
  uint64_t atMs;  // the clock's time when it started
  // The push state the starter left for the job (jobs 0 and 1 clear it again when they end).
  bool pushGlobalFirst, pushMultiOnly, arrangementPushActive, replyComplete;
};

// The host's transport as the audio callback reads it.
struct HostTransport {
  bool playing = false;
  double tempo = 120.0;
};

// The test panel: parameters of the fixture's unused sound blocks, one control each.
struct TestPanel {
  static constexpr int kKnobPart = 2;  // the CC knob's part; its channel is set to 5
  int ccKnob = Sym("kFilter1Cutoff") + kKnobPart;   // CC 74, 0..127
  int ccMenu = Sym("kTISendType") + 1;              // CC 94, 6 values
  int ccButton = Sym("kOscillatorsSync");           // CC 49, off 0 on 1
  int ccButtonWide = Sym("kFilter1EnvPolarity");    // CC 50, off 0 on 5
  int seButton = Sym("kFilterRouting");             // 71 00 7A v
  int seMenu = Sym("kTIRvbMode") + 3;               // 72 03 2B v, 4 values
  int seKnob = Sym("kFilter1EnvAmnt");              // 70 00 1F v, 0..127
};

// The editor with the test panel and an open port, for one test or one case of a table.
struct Road {
  Road() = default;
  Road(const Road&) = delete;
  Road& operator=(const Road&) = delete;
  ~Road() { Stop(); }

  // out and in: the ports to open (the synth's in-process ports by default).
  void Start(const std::string& out = editortest::kSynthIn, const std::string& in = editortest::kSynthOut) {
    outPort = out;
    // The bitmap cache is process-wide and keyed by id: the panel tests' pictures go in first,
    // whichever test program order runs the tests in.
    paneltest::EnsurePanelImages();
    plug = env.Make();
    ASSERT_TRUE(plug);
    BuildTestPanel();
    ASSERT_GT(EditorEnvironment::OpenPorts(*plug, out, in), 0);
    plug->mMidiManager->mJobHook = [this](MIDIMessageSender& r) { OnJob(r); };
    plug->mMidiManager->mJobHookReplacesJob = true;  // the jobs' own work is tested with the jobs
    env.midi.ClearReceived(editortest::kSynthIn);
    env.clock.ResetCounts();
  }
  void Stop() {
    holdJobs = false;
    plug.reset();
  }

  // ---- The panel ----
  UIConfigManager& Config() { return *plug->mUIConfig; }
  ControlAction* Action(int idx) { return plug->GetParam(idx)->mControlAction; }
  IParam* Param(int idx) { return plug->GetParam(idx); }

  int AddSysExTemplate(const std::string& text) {
    Config().mSysExValues.push_back(SysExContainer{});
    Config().mSysExValues.back().values.push_back({text});
    return static_cast<int>(Config().mSysExValues.size()) - 1;
  }
  // A CC knob of 0..127 on part (or -1) with an optional description link.
  void AddCCKnob(int idx, int cc, int part, LinkInfo link = LinkInfo()) {
    SCOPED_TRACE(idx);
    ASSERT_TRUE(Config().createCCKnobControl(cc, part + 1, "Knob", idx, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0,
                                             link, part, layer, "Test"));
    Action(idx)->mPart = std::max(part, 0);
  }
  void BuildTestPanel() {
    layer = new ControlLayer(900, "roadTestPanel");
    plug->GetGUI()->AttachLayer(layer);
    UIConfigManager& c = Config();
    AddCCKnob(panel.ccKnob, 74, TestPanel::kKnobPart);
    plug->GetParam(RavazedParam::kPartMidiChannel + TestPanel::kKnobPart)->mValue = 5;
    ASSERT_TRUE(c.createMultiSelectionCCControl(94, 2, "Send Type", panel.ccMenu, 10, 10, 80, 13, 0, 0, 6, 0, 6, {}, 1,
                                                layer, "Test", ""));
    Action(panel.ccMenu)->mPart = 1;
    ASSERT_TRUE(c.createCCBoolControl(49, 1, "Sync", panel.ccButton, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 1,
                                      LinkInfo(), 0, layer, "Test"));
    ASSERT_TRUE(c.createCCBoolControl(50, 1, "Polarity", panel.ccButtonWide, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 5,
                                      LinkInfo(), 0, layer, "Test"));
    const int mode = AddSysExTemplate("00 20 33 01 10 71 00 7A 00");
    ASSERT_TRUE(c.createSysExBoolControl("Multi Mode", panel.seButton, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, mode, 9,
                                         -1, LinkInfo(), layer, "Test"));
    const int reverb = AddSysExTemplate("00 20 33 01 00 72 00 2B 00");
    ASSERT_TRUE(c.createMultiSelectionSysExControl("Reverb Mode", panel.seMenu, 10, 10, 80, 13, 0, 0, 4, 0, 4, {}, 0, 0,
                                                   reverb, 9, 3, layer, "Test", "", false));
    // Values the rows and the audio callback write into parameters that have no control here.
    auto range = [&](int idx, int count) {
      for (int i = 0; i < count; ++i) plug->GetParam(idx + i)->InitDouble("Value", 0, 0, 127, 1);
    };
    range(RavazedParam::kGlobalTempo, 1);
    range(Sym("kTempoClassic"), 16);
    range(Sym("kTempoTI"), 16);
    range(Sym("kMDB87"), 16);
    range(RavazedParam::kDeviceIDOld, 1);
    range(Sym("kCurrentOpenPatchBankL"), 16);
    range(Sym("kCurrentOpenPatchBankR"), 16);
    range(Sym("kCurrentOpenPerfBankL"), 1);
    range(Sym("kCurrentOpenPerfBankR"), 1);
    const int envAmount = AddSysExTemplate("00 20 33 01 00 70 00 1F 00");
    ASSERT_TRUE(c.createSysExKnobControl("Env Amount", panel.seKnob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0, 0,
                                         envAmount, 9, 0, LinkInfo(), layer, "Test"));
  }

  // ---- The port ----
  void ClosePort() {
    int none = 0;
    plug->setExternalMIDIOut(none, "");
    plug->GetParam(RavazedParam::kDeviceOutSelection)->mValue = 0;
    plug->mMidiOutputReady = false;
  }
  std::vector<Bytes> Sent() { return env.midi.Received(outPort); }
  void ClearSent() { env.midi.ClearReceived(outPort); }
  std::string Line1() { return plug->mStatusLine1->GetTextForPlug(); }
  std::string Line3() { return plug->mStatusLine3->GetTextForPlug(); }

  // ---- Changes ----
  // A panel change: the value reaches OnParamChange through the GUI change path.
  void Turn(int idx, double value) { plug->SetParameterFromGUI(idx, Param(idx)->GetNormalized(value)); }
  // A device change: the same through the device change path (OnParamChange2).
  void FromDevice(int idx, double value) { plug->SetParameterFromGUI2(idx, Param(idx)->GetNormalized(value)); }
  // Runs OnParamChange for idx at value even when the value does not change.
  void Change(int idx, double value) {
    Param(idx)->mValue = value;
    plug->OnParamChange(idx);
  }

  // ---- Jobs ----
  void OnJob(MIDIMessageSender& r) {
    MIDIMessageManager& m = *r.mManager;  // also while the plug-in goes
    const JobThread t = &r == m.mSender.get()                  ? JobThread::kTransfer
                        : &r == m.mClockStartStopSender.get() ? JobThread::kClockStartStop
                                                              : JobThread::kContinuousClock;
    {
      std::lock_guard<std::mutex> lock(jobsLock);
      jobs.push_back({r.mJob, t, r.mPart, r.mSlot, r.mDeviceId, r.mTempo, r.mToEditor, r.mToDevice, r.mToLibrarian,
                      GetTickCount(), m.mPlug->mPushGlobalFirst, m.mPlug->mPushMultiOnly,
                      m.mPlug->mArrangementPushActive, m.mReplyComplete});
    }
    ++jobsRunning;
    while (holdJobs && !r.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --jobsRunning;
  }
  std::vector<JobSeen> Jobs() {
    WaitIdle();
    std::lock_guard<std::mutex> lock(jobsLock);
    return jobs;
  }
  void ClearJobs() {
    WaitIdle();
    std::lock_guard<std::mutex> lock(jobsLock);
    jobs.clear();
  }
  void WaitIdle() {
    if (holdJobs) return;
    for (JobThread t : {JobThread::kTransfer, JobThread::kClockStartStop, JobThread::kContinuousClock})
      EXPECT_TRUE(testsupport::WaitUntil([&] { return plug->mMidiManager->isIdle(t); })) << "a job never ended";
  }
  // Until n jobs are held in the hook.
  void WaitRunning(int n) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return jobsRunning >= n; })) << jobsRunning << " of " << n << " jobs run";
  }

  // ---- The audio callback ----
  void InstallTransport() {
    plug->mHostCallbacks.hostUserData = &transport;
    plug->mHostCallbacks.beatAndTempoProc = [](void* user, Float64* beat, Float64* tempo) -> OSStatus {
      if (beat) *beat = 0.0;
      if (tempo) *tempo = static_cast<HostTransport*>(user)->tempo;
      return noErr;
    };
    plug->mHostCallbacks.transportStateProc = [](void* user, Boolean* playing, Boolean* changed, Float64* sample,
                                                  Boolean* cycling, Float64*, Float64*) -> OSStatus {
      if (playing) *playing = static_cast<HostTransport*>(user)->playing;
      if (changed) *changed = false;
      if (sample) *sample = 0.0;
      if (cycling) *cycling = false;
      return noErr;
    };
  }
  void Render(int frames = 512) { plug->ProcessDoubleReplacing(nullptr, nullptr, frames); }

  // Banks of 128 records in the singles list, each record one classic single.
  void AddSingleBanks(int count) {
    PatchLibrarian& lib = *plug->mLibrarian;
    for (int b = 0; b < count; ++b) {
      auto* bank = new PatchFile;
      bank->mFileName = "Bank " + std::to_string(b) + ".mid";
      bank->mFolderName = "Folder " + std::to_string(b);
      bank->mFolderChain = {"Patches", bank->mFolderName};  // as a scan of Patches/Folder b/ gives
      bank->mPatches.resize(128);
      for (LibrarianPatch& rec : bank->mPatches) rec.mMessages.push_back(PatchSysexMessage{Bytes(267, 0x01)});
      lib.mSinglesFiles.push_back(bank);
    }
    plug->fillBankListParam(RavazedParam::kPatchSelectionListUpper, "Bank Selection List 1", lib.mSinglesFiles);
    plug->fillBankListParam(RavazedParam::kPatchSelectionListLower, "Bank Selection List 2", lib.mSinglesFiles);
  }

  EditorEnvironment env;
  std::string outPort = editortest::kSynthIn;
  std::unique_ptr<Ravazed> plug;
  ControlLayer* layer = nullptr;  // owned by the GUI
  TestPanel panel;
  HostTransport transport;
  std::mutex jobsLock;
  std::vector<JobSeen> jobs;
  std::atomic<bool> holdJobs{false};
  std::atomic<int> jobsRunning{0};
};

class RoadFixture : public ::testing::Test, public Road {
 protected:
  void SetUp() override { Start(); }
  void TearDown() override { Stop(); }
};

}  // namespace roadtest
