#pragma once
// The editor on the panel it ships with: the build's own resources (descriptions made from the
// page sources, images drawn by the art tool), a data folder of its own, the in-process MIDI
// ports and the virtual clock. Also what the tests need to look into its layer tree.
//
// The tests of a program share one editor (SharedEditor), built on first use and put back as it
// was built before each test, so that a whole panel is built once per process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "InProcessMidiBackend.h"
#include "MIDIMessageManager.h"
#include "Ravazed.h"
#include "ScopedEnv.h"
#include "TabSwitchFunctions.h"
#include "TempDir.h"
#include "UIConfigManagerInitParams.h"

namespace shipped {

struct Editor {
  testsupport::TempDir dataDir{"ravazed-shipped"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", dataDir.path().string().c_str()};
  testsupport::ScopedEnv resourcesEnv{"RAVAZED_RESOURCES", RAVAZED_PANEL_RESOURCES};
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  std::unique_ptr<Ravazed> plug;

  static constexpr const char* kSynthIn = "Virus In";    // the synth's MIDI input: our output port
  static constexpr const char* kSynthOut = "Virus Out";  // the synth's MIDI output: our input port

  Editor() {
    platform::SetMidiBackend(&midi);
    midi.AddOutputPort(kSynthIn);
    midi.AddInputPort(kSynthOut);
    plug.reset(MakePlug());
    for (int i = 0; i < plug->NParams(); ++i) mBuilt.values.push_back(plug->GetParam(i)->mValue);
    mBuilt.model = plug->mVirusModel;
    mBuilt.part = plug->mEditedPart;
    mBuilt.outputReady = plug->mMidiOutputReady;
    mBuilt.randomSeed = plug->mMidiManager->mRandomSeed;
  }

  // Puts the editor back as it was built: every parameter at its start-up value (its controls
  // too), the start-up view, no output port in use, nothing sent.
  void Reset() {
    for (int i = 0; i < plug->NParams(); ++i)
      if (plug->GetParam(i)->mValue != mBuilt.values[size_t(i)])
        plug->GetGUI()->SetParameterFromPlug(i, mBuilt.values[size_t(i)], false);
    plug->mMidiOutputReady = mBuilt.outputReady;
    plug->mMidiManager->mRandomSeed = mBuilt.randomSeed;
    // The start-up view, reached from another tab: a tab shown again keeps the covers it had.
    const int tab = plug->GetParam(RavazedParam::kMainTab)->Int();
    const int model = plug->GetParam(RavazedParam::kVirusModel)->Int();
    const int part = plug->GetParam(RavazedParam::kQuickTab)->Int();
    Show(tab == 2 ? 3 : 2, model, part);
    Show(tab, model, part);
    plug->mVirusModel = mBuilt.model;
    plug->mEditedPart = mBuilt.part;
    midi.ClearReceived(kSynthIn);
  }

  // Opens the synth's ports as the port menus do (their list index into the selector parameters).
  bool OpenPorts() {
    int out = 0, in = 0;
    const std::vector<std::string>& outs = plug->getExternalMIDIOutNames();
    const std::vector<std::string>& ins = plug->getExternalMIDIInNames();
    for (size_t i = 1; i < outs.size(); ++i)
      if (outs[i] == kSynthIn) out = int(i);
    for (size_t i = 1; i < ins.size(); ++i)
      if (ins[i] == kSynthOut) in = int(i);
    if (out == 0 || in == 0) return false;
    plug->setExternalMIDIOut(out, kSynthIn);
    plug->setExternalMIDIIn(in, kSynthOut);
    plug->GetParam(RavazedParam::kDeviceOutSelection)->mValue = out;
    plug->GetParam(RavazedParam::kDeviceInSelection)->mValue = in;
    plug->mMidiOutputReady = true;
    midi.ClearReceived(kSynthIn);
    return true;
  }
  // What the editor sent the synth since the last call.
  std::vector<std::vector<unsigned char>> TakeSent() {
    std::vector<std::vector<unsigned char>> sent;
    for (const auto& m : midi.Received(kSynthIn)) sent.emplace_back(m.begin(), m.end());
    midi.ClearReceived(kSynthIn);
    return sent;
  }
  // A message from the synth's port, through the editor's own input entries.
  void FromDevice(const std::vector<unsigned char>& m) {
    if (!m.empty() && m[0] == 0xF0) {
      ISysEx sysex(0, m.data(), int(m.size()));
      plug->ProcessSysEx(&sysex, true);
    } else if (m.size() == 3) {
      IMidiMsg msg(0, m[0], m[1], m[2]);
      plug->ProcessMidiMsg(&msg, true);
    }
  }
  // A change made on the panel: the value reaches the change handler through the GUI's path.
  void Turn(int idx, double value) {
    plug->SetParameterFromGUI(idx, plug->GetParam(idx)->GetNormalized(value));
  }
  ~Editor() {
    plug.reset();
    platform::SetMidiBackend(nullptr);
  }

  // Shows a main tab for a model and a part, as the panel does for the model menu, the part
  // selector and the tab strip.
  void Show(int tab, int model, int part) {
    plug->GetParam(RavazedParam::kVirusModel)->mValue = model;
    plug->mVirusModel = model;
    plug->GetParam(RavazedParam::kQuickTab)->mValue = part;
    plug->mEditedPart = part;
    plug->GetParam(RavazedParam::kMainTab)->mValue = tab;
    TabSwitchFunctions::mainTabSwitch(plug.get(), RavazedParam::kMainTab, tab, model, part);
  }

  // The part layer of a tab (tabs 2 to 6).
  ControlLayer* PartLayer(int tab, int part) const {
    return plug->mRootLayer->mSubLayers.at(size_t(tab))->mSubLayers.at(size_t(part));
  }

  // Whether a layer holds a control bound to the parameter.
  static bool Holds(const ControlLayer* layer, int param) {
    for (IControl* c : layer->mControls)
      if (c->ParamIdx() == param) return true;
    for (const ControlLayer* s : layer->mSubLayers)
      if (Holds(s, param)) return true;
    return false;
  }

 private:
  struct Built {
    std::vector<double> values;  // by parameter index
    int model = 0, part = 0;
    bool outputReady = false;
    std::function<unsigned()> randomSeed;
  } mBuilt;
};

// The editor the tests of this program share, put back as it was built (Editor::Reset). It is
// built on the first call and lives until the last test has run.
Editor& SharedEditor();

inline int Index(const char* symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol);
  return row ? row->index : -1;
}

}  // namespace shipped
