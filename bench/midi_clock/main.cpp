// The continuous MIDI clock (job 19) on the system clock, at 120 BPM from the device tempo setting,
// for 5 s (or the seconds given), sending to an in-process output port. The port's observer takes
// the monotonic time of every clock message as it leaves the job's thread. Reports the clocks per
// second (goal 48), the mean and the worst difference of an interval from 20,833,333 ns, and the CPU
// time the process used while the loop ran (the loop reads the time without sleeping: about one
// core).
// Usage: bench_midi_clock [seconds]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "IKitBase.h"
#include "IParam.h"
#include "InProcessMidiBackend.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "MIDIMessageSender.h"

namespace {

// Matches the editor's parameter count, so parameter indices such as JobParam's exist on this
// plug-in; the host's param() checks its bounds against NParams().
constexpr int kParams = 10465;
// One name joins the three uses in main: the in-process port, its observer and the plug-in's
// chosen external output.
constexpr const char* kPort = "Clock Out";

class BenchPlug : public IKitBase {
 public:
  BenchPlug() : IKitBase(kParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true, kAPIAU) {
    initialize(0, kParams, "2-2", 0, "Ravazed Editor", "", "Duzidiri", 0x1050E, 1, 2, 0, true, true, true);
  }
  // Sends the plug-in's SysEx through SendMidiSysex2ToPort, so it reaches the external output that
  // main selects.
  bool SendMidiSysex2(std::vector<uint8> bytes) override { return SendMidiSysex2ToPort(bytes); }
};

// What the clock job reads of the plug-in; the rest is never called.
class BenchClockHost : public DumpHost, public TransferHost {
 public:
  // Before C++20 a default-built std::atomic<bool> holds no set value, so every flag is cleared
  // here.
  explicit BenchClockHost(BenchPlug& plug) : mPlug(plug) {
    for (auto& f : mFlags) f = false;
  }
  // Returns nullptr for any index outside 0..NParams()-1 instead of reaching past the plug-in's
  // parameters.
  IParam* param(int idx) override { return idx >= 0 && idx < mPlug.NParams() ? mPlug.GetParam(idx) : nullptr; }
  void setParam(int, double) override {}
  int model() override { return 3; }
  int editedPart() override { return 0; }
  int deviceId() override { return 0; }
  // The enum's value is the array index; EditorFlag::kCount sizes mFlags.
  std::atomic<bool>& flag(EditorFlag which) override { return mFlags[size_t(which)]; }
  std::vector<int>& randomTable() override { return mTable; }
  void displayPatchName(const std::string&) override {}
  void displayCateg1(const std::string&) override {}
  void displayCateg2(const std::string&) override {}
  void setStoredName(int, const std::string&) override {}
  std::vector<std::string> valueList(const std::string&) override { return {}; }
  bool SendMidiSysex(const uint8*, int) override { return true; }
  void ProcessSysEx(ISysEx*) override {}
  void OnParamChange2(int) override {}
  // Matches the 120 BPM that main sets on the global tempo parameter.
  double GetTempo() override { return 120.0; }
  void DisplayProcessingIndicator(bool) override {}
  void showPartDumpOverlay() override {}
  void SetLibrarianRequestActive(bool) override {}
  int getTimerValue() override { return 200; }

  std::atomic<bool>& replyReceived() override { return mReply; }
  bool midiOutputReady() override { return true; }
  bool multiMode() override { return false; }
  bool categoryMode() override { return false; }
  // Clock ticks are on and start/stop is off; the observer in main keeps only 0xF8 ticks in any
  // case.
  bool sendClockTicks() override { return true; }
  bool sendClockStartStop() override { return false; }
  int selectedUpperSlot() override { return 0; }
  void setSelectedUpperSlot(int) override {}
  void showStatus(const std::string&) override {}
  void SetLibrarianStatusUnsaved(bool) override {}
  bool SendMidiSysex2(const std::vector<uint8_t>& bytes) override { return mPlug.SendMidiSysex2(bytes); }
  void sendMidiMsgAndLog(IMidiMsg*) override {}
  void refreshFoldersOnMainThread() override {}

 private:
  BenchPlug& mPlug;
  std::atomic<bool> mFlags[size_t(EditorFlag::kCount)];
  std::atomic<bool> mReply{false};
  // The host owns this table; it starts as 524 zeros.
  std::vector<int> mTable = std::vector<int>(524, 0);
};

// Adds user and system time for the whole process, so every thread counts, the job's thread
// included.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // Takes at least one second, or 5 s when no argument is given.
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  platform::InProcessMidiBackend midi;
  platform::SetMidiBackend(&midi);
  midi.AddOutputPort(kPort);
  std::mutex lock;
  std::vector<int64_t> sent;  // ns of the monotonic clock
  // 60 per second is more than the 48 expected, so the vector seldom grows while the lock is held.
  sent.reserve(size_t(seconds * 60));
  // Runs on the sending thread. It ignores any message except a lone 0xF8 byte, and it reads the
  // time before taking the lock, so waiting for the lock does not shift the timestamp.
  midi.SetOutputObserver(kPort, [&](const std::vector<unsigned char>& m) {
    if (m.size() != 1 || m[0] != 0xF8) return;
    const auto ns = std::chrono::steady_clock::now().time_since_epoch();
    std::lock_guard<std::mutex> guard(lock);
    sent.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(ns).count());
  });

  // Set only in the branch with too few messages; main returns it at the end.
  int status = 0;
  {
    BenchPlug plug;
    plug.getExternalMIDIOutNames();
    int index = 1;
    plug.setExternalMIDIOut(index, kPort);
    // With the override off, the job takes its tempo from the global tempo parameter.
    plug.GetParam(JobParam::kOverrideTempo)->mValue = 0.0;
    plug.GetParam(JobParam::kGlobalTempo)->mValue = 57.0;  // 120 BPM
    BenchClockHost host(plug);
    MIDIMessageManager manager(nullptr, nullptr, nullptr, nullptr, nullptr);
    manager.setDumpHost(&host);
    manager.setTransferHost(&host);

    // The CPU count starts just before the clock starts, so building the plug-in and the host is
    // left out.
    const double cpu0 = cpuSeconds();
    manager.mSender->resetContinuousClock(false);
    if (!manager.startJob(JobThread::kContinuousClock, MIDIMessageSender::kJobMidiClockLoop)) {
      std::fprintf(stderr, "bench_midi_clock: the clock job did not start\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    manager.mSender->resetContinuousClock(true);
    manager.stopAllJobs();
    // Read after stopAllJobs, so the time spent stopping the job thread is included.
    const double cpu = cpuSeconds() - cpu0;
    plug.CloseMidiPorts();

    std::lock_guard<std::mutex> guard(lock);
    // Two intervals need at least three timestamps.
    if (sent.size() < 3) {
      std::fprintf(stderr, "bench_midi_clock: only %zu clock messages\n", sent.size());
      status = 1;
    } else {
      // At 120 BPM and 24 clocks per quarter note this is 60e9 / (120 × 24) = 20,833,333 ns.
      const double interval = double(manager.clockInterval);
      double sum = 0.0, worst = 0.0;
      for (size_t i = 1; i < sent.size(); ++i) {
        const double error = double(sent[i] - sent[i - 1]) - interval;
        // The signed errors cancel in the sum, so the mean is (span / intervals) − interval, while
        // worst keeps the largest single deviation either way.
        sum += error;
        if (std::fabs(error) > std::fabs(worst)) worst = error;
      }
      const double span = double(sent.back() - sent.front()) / 1e9;
      std::printf("MIDI clock at 120 BPM for %.1f s on the system clock\n", seconds);
      std::printf("  clock messages           %zu\n", sent.size());
      // Intervals over elapsed time: 241 messages spread over 5 s give 240 / 5 = 48.
      std::printf("  clocks per second        %.3f (goal 48)\n", double(sent.size() - 1) / span);
      std::printf("  interval                 %.0f ns\n", interval);
      std::printf("  mean interval error      %+.0f ns\n", sum / double(sent.size() - 1));
      std::printf("  worst interval error     %+.0f ns\n", worst);
      std::printf("  CPU time                 %.2f s (%.0f %% of one core)\n", cpu, 100.0 * cpu / seconds);
    }
  }
  // Runs after the block has destroyed the plug-in, and before the local backend goes out of
  // scope.
  platform::SetMidiBackend(nullptr);
  return status;
}
