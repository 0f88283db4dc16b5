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

size_t makeLibrary(const std::string& patches) {
  namespace fs = std::filesystem;
  size_t total = 0;
  int file = 0;
  // 10 first-level folders, each with 4 second-level folders, each with 3 third-level folders;
  // files at every level: 10 x (10 + 4 x (4 + 3 x 6)) + 20 in the Patches folder itself = 1,000.
  auto put = [&](const std::string& folder, int n) {
    for (int i = 0; i < n; ++i, ++file) {
      const int kind = file % 5;
      const int seed = file;
      std::vector<fixtures::Bytes> dumps;
      std::string name;
      fixtures::Bytes bytes;
      switch (kind) {
        case 0:
        case 1: {
          for (int r = 0; r < 128; ++r)
            dumps.push_back(fixtures::single("C" + std::to_string(r), 1 + (r + seed) % 21, (r * 7) % 22, false, r, seed + r));
          bytes = kind == 0 ? fixtures::classicSmf(dumps) : fixtures::sysexBank(dumps);
          name = kind == 0 ? ".mid" : ".syx";
          break;
        }
        case 2:
        case 3: {
          for (int r = 0; r < 128; ++r)
            dumps.push_back(fixtures::single("T" + std::to_string(r), 1 + (r * 3 + seed) % 21, 0, true, r, seed + r));
          bytes = kind == 2 ? fixtures::tiSmf(dumps) : fixtures::sysexBank(dumps);
          name = kind == 2 ? ".mid" : ".mvr";
          break;
        }
        default: {
          for (int r = 0; r < 128; ++r) dumps.push_back(fixtures::multi("M" + std::to_string(r), r, seed + r));
          bytes = fixtures::classicSmf(dumps);
          name = ".mid";
        }
      }
      const std::string path = folder + "/Bank " + std::to_string(file) + name;
      fixtures::writeFile(path, bytes);
      total += bytes.size();
    }
  };
  put(patches, 20);
  for (int a = 0; a < 10; ++a) {
    const std::string l1 = patches + "/Folder " + std::to_string(a);
    fs::create_directories(l1);
    put(l1, 10);
    for (int b = 0; b < 4; ++b) {
      const std::string l2 = l1 + "/Sub " + std::to_string(b);
      fs::create_directories(l2);
      put(l2, 4);
      for (int c = 0; c < 3; ++c) {
        const std::string l3 = l2 + "/Leaf " + std::to_string(c);
        fs::create_directories(l3);
        put(l3, 6);
      }
    }
  }
  return total;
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
  const size_t libraryBytes = makeLibrary(data.patches());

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
