// bench_plugin_open: opens and closes the editor through its component entry and the Audio Unit
// dispatcher, as a host does when it loads a project, on the full panel when the build has staged
// it (else the fixture panel), with an empty library and with a generated library of 1,000 bank
// files. Prints the median open and close times with and without the library scan, the peak
// memory of a process holding one and two editors, and the median state save and restore.
//
//   bench_plugin_open [runs]     (default 9)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "BenchLibrary.h"
#include "PlatformLog.h"
#include "Ravazed.h"

namespace {

using Clock = std::chrono::steady_clock;

Component EditorComponent() {
  static Component c = testhost::AUTestHost::Register(
      Ravazed_Entry, ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  return c;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Times runs of open + close in the given data folder.
void TimeOpenClose(const std::string& dataFolder, int runs, double* open, double* close) {
  ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
  std::vector<double> opens, closes;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto host = std::make_unique<testhost::AUTestHost>(EditorComponent());
    const auto t1 = Clock::now();
    if (host->OpenStatus() != noErr) {
      std::fprintf(stderr, "the editor did not open (status %d)\n", int(host->OpenStatus()));
      std::exit(1);
    }
    host.reset();
    const auto t2 = Clock::now();
    opens.push_back(Ms(t1 - t0));
    closes.push_back(Ms(t2 - t1));
  }
  *open = Median(opens);
  *close = Median(closes);
}

// Resident memory (kB) of the calling process, and its peak so far.
long ResidentKB(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kb = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, key, n) == 0) kb = std::atol(line + n);
  std::fclose(f);
  return kb;
}

// Resident memory (kB) of a child process, forked while this one is still small, after it has
// opened n editors (their peak during start-up is within the process's high-water mark).
long MemoryWithEditors(const std::string& dataFolder, int n, long* peak) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    ::setenv("RAVAZED_DATA_DIR", dataFolder.c_str(), 1);
    std::vector<std::unique_ptr<testhost::AUTestHost>> hosts;
    for (int i = 0; i < n; ++i) hosts.push_back(std::make_unique<testhost::AUTestHost>(EditorComponent()));
    const long kb[2] = {ResidentKB("VmRSS:"), ResidentKB("VmHWM:")};
    (void)!write(pipeFd[1], kb, sizeof kb);
    _exit(0);
  }
  close(pipeFd[1]);
  long kb[2] = {-1, -1};
  if (read(pipeFd[0], kb, sizeof kb) != sizeof kb) kb[0] = kb[1] = -1;
  close(pipeFd[0]);
  waitpid(pid, nullptr, 0);
  *peak = kb[1];
  return kb[0];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  platform::SetLogSink([](const std::string&) {});  // the MIDI libraries' complaints without a MIDI system
  std::string panel = "the staged panel in " RAVAZED_BUILD_RESOURCES;
  if (const char* chosen = std::getenv("RAVAZED_RESOURCES")) {
    panel = std::string("the panel in RAVAZED_RESOURCES = ") + chosen;
  } else {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::path(RAVAZED_BUILD_RESOURCES) / "uiconfig.tea", ec)) {
#ifdef RAVAZED_FIXTURE_PANEL_DIR
      ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 1);
      panel = "fixture panel (the build has not staged the full panel)";
#endif
    }
  }
  fixtures::TempDataFolder empty, library;
  EditorComponent();
  // Memory first, while this process is small.
  long peaks[3] = {0, 0, 0};
  const long base = MemoryWithEditors(empty.path(), 0, &peaks[0]);
  const long one = MemoryWithEditors(empty.path(), 1, &peaks[1]);
  const long two = MemoryWithEditors(empty.path(), 2, &peaks[2]);
  benchlib::makeLibrary(library.patches());

  // One warm-up open: the process-wide image and font caches fill once per process.
  {
    ::setenv("RAVAZED_DATA_DIR", empty.path().c_str(), 1);
    testhost::AUTestHost warm(EditorComponent());
  }
  double openEmpty = 0, closeEmpty = 0, openLibrary = 0, closeLibrary = 0;
  TimeOpenClose(empty.path(), runs, &openEmpty, &closeEmpty);
  TimeOpenClose(library.path(), runs, &openLibrary, &closeLibrary);

  // State save and restore (no output port: no push).
  ::setenv("RAVAZED_DATA_DIR", empty.path().c_str(), 1);
  testhost::AUTestHost host(EditorComponent());
  std::vector<double> saves, restores;
  size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    CFPropertyListRef state = nullptr;
    const auto t0 = Clock::now();
    host.GetClassInfo(&state);
    const auto t1 = Clock::now();
    host.SetClassInfo(state);
    const auto t2 = Clock::now();
    ByteChunk data;
    GetDataFromDict(static_cast<CFDictionaryRef>(state), "data", &data);
    bytes = static_cast<size_t>(data.Size());
    CFRelease(state);
    saves.push_back(Ms(t1 - t0));
    restores.push_back(Ms(t2 - t1));
  }

  std::printf("panel: %s\n", panel.c_str());
  std::printf("open  (%d runs): median %.1f ms without a library, %.1f ms with 1,000 bank files to scan\n", runs,
              openEmpty, openLibrary);
  std::printf("close (%d runs): median %.1f ms without a library, %.1f ms with 1,000 bank files\n", runs, closeEmpty,
              closeLibrary);
  std::printf("state (%d runs, %zu bytes): median save %.2f ms, restore %.2f ms\n", runs, bytes, Median(saves),
              Median(restores));
  std::printf("resident memory: %ld kB without an editor, %ld kB with one (+%ld kB), %ld kB with two (+%ld kB)\n",
              base, one, one - base, two, two - base);
  std::printf("peak resident memory: %ld kB without an editor, %ld kB with one, %ld kB with two\n", peaks[0],
              peaks[1], peaks[2]);
  return 0;
}
