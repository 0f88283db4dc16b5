// bench_midi_road: the editor on the fixture panel with its output port on the in-process MIDI
// backend. Prints
//   - the median time from a panel change (the GUI change path of a CC knob and of a SysEx knob) to
//     its bytes at the port, and
//   - the median and worst time of the audio callback for a block of 512 frames: with an empty
//     queue, with 1024 messages waiting beyond the block's window, and in queue mode with 1024
//     messages all due in the block (each sent to the port).
//
//   bench_midi_road [runs]     (default 20000 changes, runs / 10 blocks per case)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ControlAction.h"
#include "IParam.h"
#include "InProcessMidiBackend.h"
#include "PlatformLog.h"
#include "Ravazed.h"
#include "TempDir.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace RavazedParam;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Stats {
  double median, worst;
};
Stats Of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v.empty() ? 0.0 : v[v.size() / 2], v.empty() ? 0.0 : v.back()};
}

int Symbol(const char* name) { return FindParamSymbolRow(name)->index; }

// The host transport of the benchmark: standing, 120 BPM.
OSStatus BeatAndTempo(void*, Float64* beat, Float64* tempo) {
  if (beat) *beat = 0;
  if (tempo) *tempo = 120;
  return noErr;
}
OSStatus TransportState(void*, Boolean* playing, Boolean* changed, Float64* sample, Boolean* cycling, Float64*,
                        Float64*) {
  if (playing) *playing = false;
  if (changed) *changed = false;
  if (sample) *sample = 0;
  if (cycling) *cycling = false;
  return noErr;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
  testsupport::TempDir data("ravazed-bench-road");
  ::setenv("RAVAZED_DATA_DIR", data.path().c_str(), 1);
#ifdef RAVAZED_FIXTURE_PANEL_DIR
  ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 0);
#endif
  platform::SetLogSink([](const std::string&) {});
  platform::InProcessMidiBackend midi;
  platform::SetMidiBackend(&midi);
  midi.AddOutputPort("Synth In");

  std::unique_ptr<Ravazed> plug(MakePlug());
  UIConfigManager& config = *plug->mUIConfig;
  const int ccKnob = Symbol("kFilter1Cutoff");
  const int seKnob = Symbol("kFilter1EnvAmnt");
  config.createCCKnobControl(74, 1, "Cutoff", ccKnob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0, LinkInfo(), 0,
                             nullptr, "Bench");
  config.mSysExValues.push_back(SysExContainer{});
  config.mSysExValues.back().values.push_back({"00 20 33 01 00 70 00 1F 00"});
  config.createSysExKnobControl("Env", seKnob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0, 0,
                                static_cast<int>(config.mSysExValues.size()) - 1, 9, 0, LinkInfo(), nullptr, "Bench");
  const std::vector<std::string>& outs = plug->getExternalMIDIOutNames();
  const int port = static_cast<int>(std::find(outs.begin(), outs.end(), "Synth In") - outs.begin());
  plug->GetParam(kDeviceOutSelection)->mValue = port;
  plug->OnParamChange(kDeviceOutSelection);  // the start-up exchange runs on the real clock
  if (!plug->mMidiOutputReady) {
    std::fprintf(stderr, "bench_midi_road: the output port did not open\n");
    return 1;
  }
  plug->mHostCallbacks.beatAndTempoProc = BeatAndTempo;
  plug->mHostCallbacks.transportStateProc = TransportState;
  plug->SetBlockSize(512);
  plug->Reset();

  // Panel change to bytes at the port. The start-up exchange and the device enquiry that choosing the
  // port started may still be sending on the transfer thread: only the knobs' own messages are timed
  // and counted (the CC 74 of the CC knob, the 70 00 1F parameter change of the SysEx knob).
  struct Knob {
    const char* what;
    int param;
    bool (*isOwn)(const std::vector<unsigned char>& m);
  };
  const Knob knobs[] = {
      {"CC knob", ccKnob, [](const std::vector<unsigned char>& m) { return m.size() == 3 && (m[0] & 0xF0) == 0xB0 && m[1] == 74; }},
      {"SysEx knob", seKnob,
       [](const std::vector<unsigned char>& m) { return m.size() == 11 && m[6] == 0x70 && m[7] == 0x00 && m[8] == 0x1F; }},
  };
  for (const Knob& knob : knobs) {
    std::atomic<Clock::time_point> arrived{};
    std::atomic<size_t> own{0};
    midi.SetOutputObserver("Synth In", [&](const std::vector<unsigned char>& m) {
      if (!knob.isOwn(m)) return;
      arrived = Clock::now();
      ++own;
    });
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
      const double value = 1 + i % 120;  // never the same value twice in a row
      const Clock::time_point start = Clock::now();
      plug->SetParameterFromGUI(knob.param, plug->GetParam(knob.param)->GetNormalized(value));
      times.push_back(Us(arrived.load() - start));
      if (i % 1000 == 999) midi.ClearReceived("Synth In");  // the backend keeps what it received: keep that list short
    }
    midi.SetOutputObserver("Synth In", nullptr);
    midi.ClearReceived("Synth In");
    if (own != static_cast<size_t>(runs)) {
      std::fprintf(stderr, "bench_midi_road: %zu of %d changes reached the port\n", own.load(), runs);
      return 1;
    }
    const Stats s = Of(times);
    std::printf("panel change to port, %-10s median %7.2f us   worst %8.2f us   (%d changes)\n", knob.what, s.median,
                s.worst, runs);
  }

  // The audio callback.
  const int blocks = std::max(100, runs / 10);
  const auto timeBlocks = [&](const char* what, bool queueMode, int offsetBase) {
    plug->mMidiQueueMode = queueMode;
    plug->mQueueDelay = 512;
    std::vector<double> times;
    for (int b = 0; b < blocks + 10; ++b) {
      {
        std::lock_guard<std::mutex> lock(plug->mMidiQueueLock);
        plug->mMidiQueue.Clear();
      }
      if (offsetBase >= 0) {
        for (int n = 0; n < 1024; ++n) {
          IMidiMsg m(offsetBase + (offsetBase > 0 ? n : n / 2), 0xB9, 7, static_cast<uint8>(n % 128));
          std::lock_guard<std::mutex> lock(plug->mMidiQueueLock);
          plug->mMidiQueue.Add(&m);
        }
      }
      const Clock::time_point start = Clock::now();
      plug->ProcessDoubleReplacing(nullptr, nullptr, 512);
      if (b >= 10) times.push_back(Us(Clock::now() - start));  // the first blocks warm up
      midi.ClearReceived("Synth In");
    }
    const Stats s = Of(times);
    std::printf("audio callback, 512 frames, %-36s median %7.2f us   worst %8.2f us   (%d blocks)\n", what, s.median,
                s.worst, blocks);
  };
  timeBlocks("empty queue", false, -1);
  timeBlocks("1024 messages waiting beyond the block", true, 100000);
  timeBlocks("1024 messages due, sent to the port", true, 0);
  plug.reset();
  platform::SetMidiBackend(nullptr);
  return 0;
}
