#pragma once
// The plug-in object under test: a data folder of its own, the fixture panel as its resources, the
// in-process MIDI ports (a synth's "Virus In" destination and "Virus Out" source) and the virtual
// clock, for the life of a test. The panel images are loaded once per program into the bitmap
// cache (keyed by id), so every plug-in object of the program draws the same placeholders.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "Clock.h"
#include "IControl.h"
#include "IGraphics.h"
#include "InProcessMidiBackend.h"
#include "Ravazed.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "ViewResponder.h"

namespace editortest {

constexpr const char* kSynthIn = "Virus In";    // the synth's MIDI input: our output port
constexpr const char* kSynthOut = "Virus Out";  // the synth's MIDI output: our input port

struct EditorEnvironment {
  testsupport::TempDir dataDir{"ravazed-editor"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", dataDir.path().string().c_str()};
  testsupport::ScopedEnv resourcesEnv{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};

  EditorEnvironment() {
    platform::SetMidiBackend(&midi);
    midi.AddOutputPort(kSynthIn);
    midi.AddInputPort(kSynthOut);
  }
  ~EditorEnvironment() { platform::SetMidiBackend(nullptr); }

  std::string DataFile(const std::string& name) const { return (dataDir.path() / name).string(); }
  std::string LogPath() const { return DataFile("Ravazed Editor LOG.txt"); }
  // The debug log is written only while its file exists when the plug-in is made.
  void CreateLog() const { std::ofstream(LogPath()).close(); }
  void WriteSettings(const std::string& text) const {
    std::ofstream(DataFile("Ravazed Editor UI.txt"), std::ios::binary) << text;
  }
  // The texts of the debug log's lines, without their time stamps.
  std::vector<std::string> LogTexts() const {
    std::ifstream in(LogPath());
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find("\t ");
      texts.push_back(at == std::string::npos ? line : line.substr(at + 2));
    }
    return texts;
  }
  std::filesystem::path PatchesFolder() const { return dataDir.path() / "Patches"; }

  std::unique_ptr<Ravazed> Make() const { return std::unique_ptr<Ravazed>(MakePlug()); }

  // Opens the named ports of a plug-in as the port menus do: the list index into the selector
  // parameter, then the port. Returns the output's list index (0 when not found).
  static int OpenPorts(Ravazed& plug, const std::string& out, const std::string& in) {
    int outIndex = 0, inIndex = 0;
    const std::vector<std::string>& outs = plug.getExternalMIDIOutNames();
    const std::vector<std::string>& ins = plug.getExternalMIDIInNames();
    for (size_t i = 1; i < outs.size(); ++i)
      if (outs[i] == out) outIndex = static_cast<int>(i);
    for (size_t i = 1; i < ins.size(); ++i)
      if (ins[i] == in) inIndex = static_cast<int>(i);
    if (outIndex > 0) plug.setExternalMIDIOut(outIndex, out.c_str());
    if (inIndex > 0) plug.setExternalMIDIIn(inIndex, in.c_str());
    plug.GetParam(RavazedParam::kDeviceOutSelection)->mValue = outIndex;
    plug.GetParam(RavazedParam::kDeviceInSelection)->mValue = inIndex;
    plug.mMidiOutputReady = outIndex > 0;
    return outIndex;
  }
};

// A left click on a port menu's selector (kDeviceOutSelection or kDeviceInSelection) in the open
// view, as a user clicks it; the user picks the item at choice, or dismisses the menu when choice
// is -1. Returns the items the menu showed (none when no menu opened).
inline std::vector<std::string> ClickPortMenu(Ravazed& plug, int selector, int choice = -1) {
  platform::ScriptedResponder user;
  if (choice >= 0) user.PushMenuChoice({choice});
  platform::SetViewResponder(&user);
  IGraphics* gui = plug.GetGUI();
  if (!gui->WindowIsOpen()) gui->OpenWindow(nullptr);
  const IControl* control =
      selector == RavazedParam::kDeviceOutSelection ? plug.mMidiOutSelector : plug.mMidiInSelector;
  IMouseMod left(true);
  gui->OnMouseDown(control->mRECT.MidX(), control->mRECT.MidY(), &left);
  gui->OnMouseUp(control->mRECT.MidX(), control->mRECT.MidY(), &left);
  platform::SetViewResponder(nullptr);
  return user.shownMenus.empty() ? std::vector<std::string>() : user.shownMenus.front();
}

// The editor as a host opens it: through its component entry and the Audio Unit dispatcher.
inline Component RavazedComponent() {
  static Component component = testhost::AUTestHost::Register(
      Ravazed_Entry,
      ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  return component;
}

struct HostedEditor {
  testhost::AUTestHost host{RavazedComponent()};
  Ravazed* plug = static_cast<Ravazed*>(host.Storage());
};

}  // namespace editortest
