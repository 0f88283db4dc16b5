#pragma once
// The generated library of the benchmarks: 1,000 bank files (classic and TI singles, multis, as
// Standard MIDI and raw SysEx banks) in a three-level folder tree under a Patches folder.
#include <filesystem>
#include <string>
#include <vector>

#include "BankFixtures.h"

namespace benchlib {

// Writes the library under patches (which must exist); returns its size in bytes.
inline size_t makeLibrary(const std::string& patches) {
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

}  // namespace benchlib
