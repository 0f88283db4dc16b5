#pragma once
// The serve mode in process: the editor hosted on the fixture panel as ravazed-host --serve --sim
// --virtual-clock hosts it (a data folder of the test's own, the simulated synthesizer on in-process
// ports, the virtual clock), and a session that reads a script and keeps its answers.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "Clock.h"
#include "HostSteps.h"
#include "InProcessMidiBackend.h"
#include "Ravazed.h"
#include "ScopedEnv.h"
#include "ServeSession.h"
#include "SimPorts.h"
#include "TempDir.h"
#include "ViewBundle.h"
#include "VirusSim.h"
#include "WaitUntil.h"

namespace servetest {

// The editor's component, registered as ravazed-host registers it (the system knows the plug-in's
// bundle once it has loaded the component).
inline Component RavazedComponent() {
  static const bool bundleKnown = [] {
    auto bundle = platform::Bundle::WithIdentifier(Ravazed::kBundleID);
    if (bundle) CFBundleRegister(Ravazed::kBundleID, bundle->BundlePath().c_str());
    return bundle != nullptr;
  }();
  (void)bundleKnown;
  static Component component = testhost::AUTestHost::Register(
      Ravazed_Entry, ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  return component;
}

class ServeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetMidiBackend(&midi);
    auto ports = std::make_unique<virussim::InProcessSimPorts>(midi, "Virus Sim In", "Virus Sim Out");
    virussim::VirusSim::Options options;
    options.virtualClock = &clock;
    sim = std::make_unique<virussim::VirusSim>(std::move(ports), options);
    host = std::make_unique<testhost::AUTestHost>(RavazedComponent());
    plug = static_cast<Ravazed*>(host->Storage());
    ASSERT_TRUE(plug);
    ASSERT_EQ(host->Initialize(), noErr);
    editor = hostprogram::OpenEditorView(*host, plug);
    ASSERT_TRUE(editor);
    hostprogram::ListAndOpenPorts(plug, OpenOutput() ? std::vector<std::string>{sim->InPortName()} : std::vector<std::string>{},
                                  {sim->OutPortName()});
  }
  // The editor's output to the synth; without it a restored state is not pushed.
  virtual bool OpenOutput() const { return true; }
  void TearDown() override {
    hostprogram::CloseEditorView(editor);
    host.reset();
    sim.reset();
    platform::SetMidiBackend(nullptr);
  }

  // Runs a session on the script (the end of the script ends the input); returns every answer line.
  // The editor is closed at the end unless keepOpen, when the session's close only counts.
  std::vector<std::string> Serve(const std::vector<std::string>& script, bool keepOpen = false) {
    std::deque<std::string> input(script.begin(), script.end());
    std::vector<std::string> answers;
    hostprogram::ServeTarget target;
    target.host = host.get();
    target.plug = plug;
    target.editor = &editor;
    target.virtualClock = &clock;
    target.sim = sim.get();
    target.closeEditor = [this, keepOpen] {
      ++closes;
      if (keepOpen) return;
      hostprogram::CloseEditorView(editor);
      host->Uninitialize();
      host->Close();
      plug = nullptr;
    };
    hostprogram::ServeSession session(
        target,
        [&]() -> std::optional<std::string> {
          if (input.empty()) return std::nullopt;
          std::string line = input.front();
          input.pop_front();
          return line;
        },
        [&](const std::string& line) { answers.push_back(line); });
    session.Run();
    return answers;
  }
  // One command in a session that stays open afterwards; its answer (the close's line dropped).
  std::string Ask(const std::string& command) {
    std::vector<std::string> a = Serve({command}, true);
    return a.empty() ? "" : a.front();
  }
  std::string Path(const std::string& name) const { return (data.path() / name).string(); }

  testsupport::TempDir data{"ravazed-serve"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", data.path().string().c_str()};
  testsupport::ScopedEnv resourcesEnv{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  platform::InProcessMidiBackend midi;
  platform::VirtualClock clock;
  platform::ScopedClock scopedClock{clock};
  std::unique_ptr<virussim::VirusSim> sim;
  std::unique_ptr<testhost::AUTestHost> host;
  Ravazed* plug = nullptr;
  hostprogram::EditorView editor;
  int closes = 0;
};

inline bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }
inline bool Has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

}  // namespace servetest
