#pragma once
// What every fuzz target shares: its seeds, written by the tests' own fixture builders when
// RAVAZED_FUZZ_WRITE_SEEDS names a folder (tools/run-fuzz.sh asks for them before each run, so no
// binary input is kept in the repository), a quiet framework log, and a folder of its own for the
// targets that read files.
//
// A target defines LLVMFuzzerTestOneInput and names its seed builder once:
//   RAVAZED_FUZZ_SEEDS(MySeeds)   // std::vector<std::string> MySeeds()
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PlatformLog.h"
#include "TempDir.h"

namespace fuzzsupport {

using Seeds = std::vector<std::string>;

inline std::string AsString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Writes the seeds as seed-000, seed-001, ... into the folder RAVAZED_FUZZ_WRITE_SEEDS names and
// ends the process; does nothing when the variable is not set.
inline void WriteSeedsIfAsked(Seeds (*seeds)()) {
  const char* folder = std::getenv("RAVAZED_FUZZ_WRITE_SEEDS");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  const Seeds all = seeds();
  for (size_t i = 0; i < all.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/seed-%03zu", i);
    std::ofstream(std::string(folder) + name, std::ios::binary | std::ios::trunc) << all[i];
  }
  std::printf("%zu seeds written to %s\n", all.size(), folder);
  std::exit(0);
}

// A folder of this process, kept for the whole run.
inline const std::filesystem::path& ScratchFolder() {
  static testsupport::TempDir dir("ravazed-fuzz");
  return dir.path();
}

inline void WriteFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
}

// Stops the run as a finding: libFuzzer keeps the input that got here.
[[noreturn]] inline void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fuzzsupport

// Seeds from the named builder, a silent log (log lines are part of what is tested, not of the
// output), and whatever set-up the target adds in its own Init function, if it names one.
#define RAVAZED_FUZZ_SEEDS_AND_INIT(seeds, init)                   \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {            \
    fuzzsupport::WriteSeedsIfAsked(&seeds);                        \
    platform::SetLogSink([](const std::string&) {});               \
    init();                                                        \
    return 0;                                                      \
  }
#define RAVAZED_FUZZ_SEEDS(seeds) RAVAZED_FUZZ_SEEDS_AND_INIT(seeds, [] {})
