// bench_library_scan: builds a library of 1,000 bank files (classic and TI singles, multis, as
// Standard MIDI and raw SysEx banks, in a three-level folder tree) in a temporary data folder and
// times full scans of it, category banks included. Prints the median scan time, the peak resident
// memory and the bytes read per scan against the library's size.
//
// First it times the scan of a Patches folder holding one oversized SysEx bank of 100,000 classic
// singles: the file is split into groups of 128, moved to "Converted Banks" and the groups are read
// by the rescan. Its peak memory is taken before the library is built.
//
//   bench_library_scan [runs] [records of the oversized file]     (default 7 and 100000)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchLibrary.h"
#include "BankFixtures.h"
#include "PatchLibrarian.h"

namespace {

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

long peakResidentKB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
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
  std::printf("peak resident memory after the split: %ld kB\n", peakResidentKB());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const int splitRecords = argc > 2 ? std::max(129, std::atoi(argv[2])) : 100000;
  benchSplit(runs, splitRecords);

  fixtures::TempDataFolder data;
  const size_t libraryBytes = benchlib::makeLibrary(data.patches());

  std::vector<double> times;
  size_t singles = 0, multis = 0, categories = 0;
  unsigned long long readPerScan = 0;
  for (int run = 0; run < runs; ++run) {
    PatchLibrarian lib;
    lib.mDataFolder = data.path();
    const unsigned long long before = bytesRead();
    const auto start = std::chrono::steady_clock::now();
    lib.loadPatchesFromFilesystem(data.patches());
    const auto end = std::chrono::steady_clock::now();
    readPerScan = bytesRead() - before;
    times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    singles = lib.mSinglesFiles.size();
    multis = lib.mMultisFiles.size();
    categories = lib.mCategoryFiles.size();
  }
  std::sort(times.begin(), times.end());

  std::printf("library: %zu bank files, %.1f MB (%zu singles banks, %zu multis banks, %zu category banks)\n",
              singles + multis, libraryBytes / 1048576.0, singles, multis, categories);
  std::printf("scan (%d runs): median %.1f ms, min %.1f ms, max %.1f ms\n", runs, times[times.size() / 2],
              times.front(), times.back());
  std::printf("bytes read per scan: %llu (%.2f x the library)\n", readPerScan,
              libraryBytes ? static_cast<double>(readPerScan) / libraryBytes : 0.0);
  std::printf("peak resident memory: %ld kB\n", peakResidentKB());
  return singles + multis == 1000 ? 0 : 1;
}
