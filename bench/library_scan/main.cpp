// bench_library_scan: builds a library of 1,000 bank files (classic and TI singles, multis, as
// Standard MIDI and raw SysEx banks, in a three-level folder tree) in a temporary data folder and
// times its scan, category banks included:
//   - reading the same files (open, read whole, close) in a fresh process: the floor of any scan;
//   - the first scan in a fresh process, which a user waits for at start-up, with its peak memory;
//     each run reads and then scans, and the ratios are taken run by run (min, median, max), on the
//     clock and in processor time;
//   - repeated scans in one process (median, min, max) and the bytes read per scan;
//   - "Refresh Folders" end to end in the editor (the bank edit menu's choice: rescan, bank names,
//     menus, grids), median time and peak memory, in a fresh process.
// Memory figures are the growth of the process's peak resident memory over what it held before,
// also against the library's size. Each fresh process is this program started again.
//
// Before all that it times the scan of a Patches folder holding one oversized SysEx bank of
// 100,000 classic singles: the file is split into groups of 128, moved to "Converted Banks" and the
// groups are read by the rescan. Its peak memory is taken before the library is built.
//
//   bench_library_scan [runs] [records of the oversized file]     (default 7 and 100000)
//   bench_library_scan --make DIR --read DIR/Patches | --scan DIR/ | --refresh DIR/ runs: one part alone
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BankFixtures.h"
#include "BenchLibrary.h"
#include "IPopupMenuControl.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"
#include "Ravazed.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Bytes this process has read through system calls so far (Linux), or 0.
unsigned long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// A line of /proc/self/status in kB ("VmRSS:", "VmHWM:"), or -1.
long statusKB(const char* key) {
  std::ifstream status("/proc/self/status");
  const size_t n = std::strlen(key);
  for (std::string line; std::getline(status, line);)
    if (line.compare(0, n, key) == 0) return std::atol(line.c_str() + n);
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// "min A, median B, max C" of the values, each printed with format.
std::string spread(const std::vector<double>& v, const char* format) {
  if (v.empty()) return "none";
  char text[160];
  const std::string f = std::string("min ") + format + ", median " + format + ", max " + format;
  std::snprintf(text, sizeof text, f.c_str(), *std::min_element(v.begin(), v.end()), median(v),
                *std::max_element(v.begin(), v.end()));
  return text;
}

// a[i] / b[i] for each run.
std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return r;
}

// ---- The fresh processes: each prints one line of numbers.

// Reads every bank file of the tree, whole.
int childRead(const std::string& patches) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(patches))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  size_t total = 0;
  const auto t0 = Clock::now();
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    total += bytes.size();
  }
  std::printf("\nRESULT %.3f %zu\n", Ms(Clock::now() - t0), total);
  return 0;
}

// One scan; its time and the growth of peak memory.
int childScan(const std::string& data) {
  const long before = statusKB("VmHWM:");
  PatchLibrarian lib;
  lib.mDataFolder = data;
  const auto t0 = Clock::now();
  lib.loadPatchesFromFilesystem(data + "Patches");
  const double ms = Ms(Clock::now() - t0);
  std::printf("\nRESULT %.3f %ld %zu\n", ms, statusKB("VmHWM:") - before, lib.mSinglesFiles.size() + lib.mMultisFiles.size());
  return 0;
}

// The editor on the library, then "Refresh Folders" from the bank edit menu, runs times.
int childRefresh(const std::string& data, int runs) {
  platform::SetLogSink([](const std::string&) {});
  ::setenv("RAVAZED_DATA_DIR", data.c_str(), 1);
#ifdef RAVAZED_FIXTURE_PANEL_DIR
  if (!std::getenv("RAVAZED_RESOURCES")) ::setenv("RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR, 1);
#endif
  const long before = statusKB("VmHWM:");
  std::unique_ptr<Ravazed> plug(MakePlug());
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    plug->mBankEditMenu->perform(BankEditPopupMenu::Action::kRefreshFolders);
    times.push_back(Ms(Clock::now() - t0));
  }
  const PatchLibrarian& lib = *plug->mLibrarian;
  const double banks = plug->GetParam(RavazedParam::kPatchSelectionListUpper)->GetNDisplayTexts();
  std::printf("\nRESULT %.3f %ld %zu %.0f\n", median(times), statusKB("VmHWM:") - before, lib.mSinglesFiles.size(), banks);
  return 0;
}

// Runs this program again with the arguments and returns its line of output; *cpuMs gets the
// child's processor time (user and system), which the other work on a shared machine disturbs less
// than the time on the clock.
std::string runChild(const std::vector<std::string>& args, double* cpuMs = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (cpuMs) {
    *cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  // The line after the marker: the editor writes texts of its own to standard output.
  const size_t at = out.rfind("RESULT ");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos ? out.substr(at + 7) : "";
}

// Times the scans that split an oversized bank file of `records` classic singles; every run starts
// from a fresh copy of the file.
void benchSplit(int runs, int records) {
  std::vector<fixtures::Bytes> dumps;
  dumps.reserve(static_cast<size_t>(records));
  for (int r = 0; r < records; ++r) dumps.push_back(fixtures::single("B" + std::to_string(r), 1 + r % 21, 0, false, r, r));
  const fixtures::Bytes big = fixtures::sysexBank(dumps);
  dumps.clear();
  dumps.shrink_to_fit();

  std::vector<double> times;
  size_t banks = 0;
  for (int run = 0; run < runs; ++run) {
    fixtures::TempDataFolder data;
    fixtures::writeFile(data.patches() + "/Big.syx", big);
    PatchLibrarian lib;
    lib.mDataFolder = data.path();
    const auto start = std::chrono::steady_clock::now();
    lib.loadPatchesFromFilesystem(data.patches());
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    banks = lib.mSinglesFiles.size();
  }
  std::sort(times.begin(), times.end());
  std::printf("split of one %d-record file (%.1f MB) into %zu banks, rescan included (%d runs): median %.1f ms, "
              "min %.1f ms, max %.1f ms\n",
              records, big.size() / 1048576.0, banks, runs, times[times.size() / 2], times.front(), times.back());
  std::printf("peak resident memory after the split: %ld kB\n", statusKB("VmHWM:"));
}

}  // namespace

int main(int argc, char** argv) {
  // Writes the library into an existing folder's "Patches" (for profiling the modes below).
  if (argc >= 3 && std::strcmp(argv[1], "--make") == 0) {
    std::filesystem::create_directories(std::string(argv[2]) + "/Patches");
    benchlib::makeLibrary(std::string(argv[2]) + "/Patches");
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--read") == 0) return childRead(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "--scan") == 0) return childScan(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--refresh") == 0) return childRefresh(argv[2], std::atoi(argv[3]));

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int splitRecords = argc > 2 ? std::max(129, std::atoi(argv[2])) : 100000;
  benchSplit(runs, splitRecords);
  fixtures::TempDataFolder data;
  const size_t libraryBytes = benchlib::makeLibrary(data.patches());
  const double libraryKB = libraryBytes / 1024.0;

  // Fresh processes, in pairs: reading the files, then the first scan; each pair is one run.
  std::vector<double> reads, readsCpu, firstScans, firstScansCpu, firstScanKB, libraryKBs;
  for (int i = 0; i < runs; ++i) {
    double readMs = 0, readCpu = 0, scanMs = 0, scanCpu = 0;
    size_t total = 0, banks = 0;
    long kb = 0;
    const bool read =
        std::sscanf(runChild({argv[0], "--read", data.patches()}, &readCpu).c_str(), "%lf %zu", &readMs, &total) == 2;
    const bool scanned = std::sscanf(runChild({argv[0], "--scan", data.path()}, &scanCpu).c_str(), "%lf %ld %zu",
                                     &scanMs, &kb, &banks) == 3;
    if (!read || !scanned) continue;
    reads.push_back(readMs);
    readsCpu.push_back(readCpu);
    firstScans.push_back(scanMs);
    firstScansCpu.push_back(scanCpu);
    firstScanKB.push_back(static_cast<double>(kb));
    libraryKBs.push_back(libraryKB);
  }

  std::vector<double> times;
  size_t singles = 0, multis = 0, categories = 0;
  unsigned long long readPerScan = 0;
  for (int run = 0; run < runs; ++run) {
    PatchLibrarian lib;
    lib.mDataFolder = data.path();
    const unsigned long long before = bytesRead();
    const auto start = Clock::now();
    lib.loadPatchesFromFilesystem(data.patches());
    times.push_back(Ms(Clock::now() - start));
    readPerScan = bytesRead() - before;
    singles = lib.mSinglesFiles.size();
    multis = lib.mMultisFiles.size();
    categories = lib.mCategoryFiles.size();
  }
  std::sort(times.begin(), times.end());

  double refreshMs = 0, refreshBanks = 0;
  long refreshKB = 0;
  size_t refreshSingles = 0;
  const bool refreshed = std::sscanf(runChild({argv[0], "--refresh", data.path(), std::to_string(runs)}).c_str(),
                                     "%lf %ld %zu %lf", &refreshMs, &refreshKB, &refreshSingles, &refreshBanks) == 4;

  const double first = median(firstScans);
  std::printf("library: %zu bank files, %.1f MB (%zu singles banks, %zu multis banks, %zu category banks)\n",
              singles + multis, libraryBytes / 1048576.0, singles, multis, categories);
  std::printf("fresh processes, %zu runs of reading the files and then scanning them:\n", reads.size());
  std::printf("  reading the files (the floor): %s ms; processor time %s ms\n", spread(reads, "%.1f").c_str(),
              spread(readsCpu, "%.0f").c_str());
  std::printf("  first scan: %s ms; processor time %s ms\n", spread(firstScans, "%.1f").c_str(),
              spread(firstScansCpu, "%.0f").c_str());
  std::printf("  first scan / reading the files, run by run: %s; in processor time %s\n",
              spread(ratios(firstScans, reads), "%.2f").c_str(), spread(ratios(firstScansCpu, readsCpu), "%.2f").c_str());
  std::printf("  first scan peak memory: +%s kB; / the library's %.0f kB: %s\n", spread(firstScanKB, "%.0f").c_str(),
              libraryKB, spread(ratios(firstScanKB, libraryKBs), "%.2f").c_str());
  std::printf("repeated scans (%d runs): median %.1f ms, min %.1f ms, max %.1f ms; first scan = %.2f x the median\n",
              runs, times[times.size() / 2], times.front(), times.back(), first / times[times.size() / 2]);
  std::printf("bytes read per scan: %llu (%.2f x the library)\n", readPerScan,
              libraryBytes ? static_cast<double>(readPerScan) / libraryBytes : 0.0);
  if (refreshed) {
    std::printf("Refresh Folders in the editor (%d runs, %zu singles banks, %.0f names): median %.1f ms; peak memory "
                "of the editor with its library +%ld kB = %.2f x the library\n",
                runs, refreshSingles, refreshBanks, refreshMs, refreshKB, refreshKB / libraryKB);
  } else {
    std::printf("Refresh Folders in the editor: the editor could not be opened\n");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory of this process: %ld kB\n", usage.ru_maxrss);
  return singles + multis == 1000 && refreshed ? 0 : 1;
}
