// bench_midi_road_input: the editor on the fixture panel with the simulated synthesizer behind its
// in-process ports, in virtual time (the device's messages reach the editor's input on the sending
// thread). Prints
//   - 11-byte parameter changes handled per second, from the simulator's send to the control moved
//     (the reset of every control action's last value after each message included), with the median
//     and worst time of one;
//   - the median and worst time of a 524-byte TI single through the librarian capture into the
//     selected slot.
//
//   bench_midi_road_input [changes]     (default 50000 changes, changes / 25 dumps)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "ControlAction.h"
#include "IControl.h"
#include "IParam.h"
#include "InProcessMidiBackend.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"
#include "Ravazed.h"
#include "TempDir.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"
#include "VirusSim.h"

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  double median, worst;
};
Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.empty() ? 0.0 : v[v.size() / 2], v.empty() ? 0.0 : v.back()};
}

int Find(const std::vector<std::string>& list, const std::string& name) {
  return static_cast<int>(std::find(list.begin(), list.end(), name) - list.begin());
}

}  // namespace

int main(int argc, char** argv) {
  const int changes = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 50000;
  const int dumps = std::max(100, changes / 25);
  testsupport::TempDir data("ravazed-bench-input");
  ::setenv("RAVAZED_DATA_DIR", data.path().c_str(), 1);
  std::string panel = "the staged panel in " RAVAZED_BUILD_RESOURCES;
  if (const char* chosen = std::getenv("RAVAZED_RESOURCES")) {
    panel = std::string("the panel in RAVAZED_RESOURCES = ") + chosen;
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(RAVAZED_BUILD_RESOURCES) / "uiconfig.tea", ec)) {
#ifdef RAVAZED_FIXTURE_PANEL_DIR
      ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 1);
      panel = "the fixture panel (the build has not staged the full panel)";
#endif
    }
  }
  platform::SetLogSink([](const std::string&) {});
  platform::InProcessMidiBackend midi;
  platform::SetMidiBackend(&midi);
  platform::VirtualClock clock;
  virussim::VirusSim::Options options;
  options.model = 6;
  options.virtualClock = &clock;
  virussim::VirusSim sim(std::make_unique<virussim::InProcessSimPorts>(midi), options);

  std::unique_ptr<Ravazed> plug(MakePlug());
  UIConfigManager& config = *plug->mUIConfig;
  const int knob = FindParamSymbolRow("kFilter1EnvAmnt")->index;
  config.mSysExValues.push_back(SysExContainer{});
  config.mSysExValues.back().values.push_back({"00 20 33 01 00 70 00 1F 00"});
  IControl* control = config.createSysExKnobControl("Env", knob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0, 0,
                                                    static_cast<int>(config.mSysExValues.size()) - 1, 9, 0,
                                                    LinkInfo(), nullptr, "Bench");
  control->SetValueFromPlug(0.0);
  plug->mVirusModel = 6;
  int in = Find(plug->getExternalMIDIInNames(), sim.OutPortName());
  int out = Find(plug->getExternalMIDIOutNames(), sim.InPortName());
  if (plug->setExternalMIDIIn(in, sim.OutPortName().c_str()) <= 0 ||
      plug->setExternalMIDIOut(out, sim.InPortName().c_str()) <= 0) {
    std::fprintf(stderr, "bench_midi_road_input: the ports did not open\n");
    return 1;
  }
  plug->mMidiOutputReady = true;

  std::printf("bench_midi_road_input on %s\n", panel.c_str());
  size_t panelActions = 0;
  for (int i = 0; i < plug->NParams(); ++i) panelActions += plug->GetParam(i)->mControlAction ? 1 : 0;

  // Parameter changes, each to a value other than the last: on the panel's actions, and on a small
  // panel again with an action on every parameter of the saved state as well (a full panel has
  // thousands, which the reset after each message visits).
  std::vector<std::unique_ptr<ControlAction>> extra;
  std::vector<int> extraParams;
  for (int pass = 0; pass < (panelActions < 1000 ? 2 : 1); ++pass) {
    if (pass == 1) {
      for (int i = 0; i < RavazedParam::kNumSavedParams; ++i) {
        if (plug->GetParam(i)->mControlAction) continue;
        extra.push_back(std::make_unique<ControlAction>(kSysExContinuous));
        plug->GetParam(i)->mControlAction = extra.back().get();
        extraParams.push_back(i);
      }
    }
    size_t actions = 0;
    for (int i = 0; i < plug->NParams(); ++i) actions += plug->GetParam(i)->mControlAction ? 1 : 0;
    std::vector<double> times;
    times.reserve(static_cast<size_t>(changes));
    const Clock::time_point all = Clock::now();
    for (int i = 0; i < changes; ++i) {
      const int value = 1 + i % 120;
      const Clock::time_point start = Clock::now();
      sim.SendParameterChange(0x70, 0, 0x1F, value);
      times.push_back(Us(Clock::now() - start));
      if (plug->GetParam(knob)->Int() != value) {
        std::fprintf(stderr, "bench_midi_road_input: change %d did not move the control\n", i);
        return 1;
      }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - all).count();
    const Stats s = Of(times);
    std::printf("device parameter change to control moved, %5zu actions reset: %8.0f per second   median %7.2f us"
                "   worst %8.2f us   (%d changes)\n",
                actions, changes / seconds, s.median, s.worst, changes);
  }
  for (int i : extraParams) plug->GetParam(i)->mControlAction = nullptr;
  if (!sim.ReceivedMessages().empty()) {
    std::fprintf(stderr, "bench_midi_road_input: a device change went back to the device\n");
    return 1;
  }

  // A TI single through the capture into the selected slot.
  auto* bank = new PatchFile;
  bank->mPatches.resize(128);
  plug->mLibrarian->mSinglesFiles.push_back(bank);
  plug->mLibrarian->mSelectedUpperSlot = 9;
  std::vector<double> times;
  for (int i = 0; i < dumps; ++i) {
    plug->SetLibrarianRequestActive(true);
    const Clock::time_point start = Clock::now();
    sim.SendSingleDump(0, 0);
    times.push_back(Us(Clock::now() - start));
    if (!plug->mReplyReceived || bank->mPatches[9].mMessages.size() != 1 ||
        bank->mPatches[9].mMessages[0].mBytes.size() != 524) {
      std::fprintf(stderr, "bench_midi_road_input: dump %d did not land in the slot\n", i);
      return 1;
    }
  }
  const Stats s = Of(times);
  std::printf("524-byte single through the capture into its slot:           median %7.2f us   worst %8.2f us"
              "   (%d dumps)\n",
              s.median, s.worst, dumps);
  plug.reset();
  platform::SetMidiBackend(nullptr);
  return 0;
}
