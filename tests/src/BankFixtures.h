#pragma once
// Builds device dumps and bank files for the librarian's tests and benchmark, byte by byte from the
// documented layouts, so that no bank file from elsewhere is needed. The bank wrappers below do not
// use the librarian's writers: what they produce is what the readers must accept.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// Sum of bytes first..last modulo 128, as the device checks it.
inline uint8_t sum7(const Bytes& m, size_t first, size_t last) {
  unsigned sum = 0;
  for (size_t i = first; i <= last; ++i) sum += m[i];
  return static_cast<uint8_t>(sum & 0x7F);
}

// A single dump: classic (267 bytes) or TI (524), device id 0, bank 1, the given program,
// deterministic data derived from seed, the name padded with blanks to ten characters, the two
// categories and correct checksums.
inline Bytes single(const std::string& name, int cat1 = 0, int cat2 = 0, bool ti = false, int program = 0,
                    int seed = 0, uint8_t deviceId = 0) {
  Bytes m(ti ? 524 : 267, 0);
  m[0] = 0xF0;
  m[1] = 0x00;
  m[2] = 0x20;
  m[3] = 0x33;
  m[4] = 0x01;
  m[5] = deviceId;
  m[6] = 0x10;
  m[7] = 0x01;
  m[8] = static_cast<uint8_t>(program & 0x7F);
  for (size_t i = 9; i + 2 < m.size(); ++i) m[i] = static_cast<uint8_t>((i * 7 + seed * 13) & 0x7F);
  for (int i = 0; i < 10; ++i) m[249 + i] = i < static_cast<int>(name.size()) ? name[i] : ' ';
  m[260] = static_cast<uint8_t>(cat1);
  m[261] = static_cast<uint8_t>(cat2);
  m[101] = 0;  // keeps the TI-only bytes where they are on conversion
  m[265] = sum7(m, 5, 264);
  if (ti) m[522] = sum7(m, 5, 521);
  m.back() = 0xF7;
  return m;
}

// A multi dump of 267 bytes with the name at 13 to 22.
inline Bytes multi(const std::string& name, int program = 0, int seed = 0) {
  Bytes m(267, 0);
  const uint8_t head[9] = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x11, 0x01, static_cast<uint8_t>(program & 0x7F)};
  std::copy(head, head + 9, m.begin());
  for (size_t i = 9; i < 265; ++i) m[i] = static_cast<uint8_t>((i * 3 + seed) & 0x7F);
  for (int i = 0; i < 10; ++i) m[13 + i] = i < static_cast<int>(name.size()) ? name[i] : ' ';
  m[265] = sum7(m, 5, 264);
  m[266] = 0xF7;
  return m;
}

// n singles named "<prefix>NNN" with the given categories.
inline std::vector<Bytes> singles(int n, bool ti, const std::string& prefix = "Snd", int cat1 = 0, int cat2 = 0) {
  std::vector<Bytes> out;
  for (int i = 0; i < n; ++i) {
    std::string name = prefix + std::to_string(1000 + i).substr(1);
    out.push_back(single(name, cat1, cat2, ti, i & 0x7F, i));
  }
  return out;
}

inline void append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Raw SysEx bank: the dumps one after another.
inline Bytes sysexBank(const std::vector<Bytes>& dumps) {
  Bytes out;
  for (const Bytes& d : dumps) out.insert(out.end(), d.begin(), d.end());
  return out;
}

inline void putLength(Bytes& out, size_t at, size_t length) {
  out[at] = static_cast<uint8_t>(length >> 24);
  out[at + 1] = static_cast<uint8_t>(length >> 16);
  out[at + 2] = static_cast<uint8_t>(length >> 8);
  out[at + 3] = static_cast<uint8_t>(length);
}

// The classic Standard MIDI bank (format 1, a tempo track and a record track) for 267-byte dumps.
inline Bytes classicSmf(const std::vector<Bytes>& dumps) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 0x13,
               0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
               0x00, 0xFF, 0x2F, 0x00, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  for (size_t i = 0; i < dumps.size(); ++i) {
    if (i == 0) append(out, {0x00, 0xF0, 0x82, 0x0A});
    else append(out, {0x83, 0x74, 0xF0, 0x82, 0x0A});
    out.insert(out.end(), dumps[i].begin() + 1, dumps[i].end());
  }
  append(out, {0x00, 0xFF, 0x2F, 0x00});
  putLength(out, 45, out.size() - 49);
  return out;
}

// The TI Standard MIDI bank (format 0, one track) for 524-byte dumps.
inline Bytes tiSmf(const std::vector<Bytes>& dumps) {
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 0};
  for (const Bytes& d : dumps) {
    append(out, {0x78, 0xF0, 0x84, 0x0B});
    out.insert(out.end(), d.begin() + 1, d.end());
  }
  append(out, {0x00, 0xFF, 0x2F, 0x00});
  putLength(out, 18, out.size() - 22);
  return out;
}

inline void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A data folder of its own under the system's temporary folder, with an empty "Patches" folder;
// removed with everything in it at the end.
class TempDataFolder {
 public:
  TempDataFolder() { std::filesystem::create_directories(patches()); }

  std::string path() const { return mPath + "/"; }        // with the final "/"
  std::string patches() const { return mPath + "/Patches"; }  // without it
  std::string converted() const { return mPath + "/Converted Banks"; }

 private:
  testsupport::TempDir mDir{"ravazed-lib"};
  std::string mPath = mDir.path().string();
};

}  // namespace fixtures
