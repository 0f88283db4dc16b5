#pragma once
// Builds small binary property lists byte by byte, independently of the property-list library, so
// that tests can hand the readers lists no writer would produce: a zero inside a string or a key.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A binary property list ("bplist00") holding one dictionary of string keys and string values,
// every string stored as UTF-16 (each char of the texts below becomes one UTF-16 unit, a '\0'
// included). Up to 7 entries of up to 14 characters each.
inline std::string BinaryPlistOfStrings(const std::vector<std::pair<std::string, std::string>>& entries) {
  const size_t n = entries.size();
  std::string out = "bplist00";
  std::vector<size_t> offsets;
  offsets.push_back(out.size());  // object 0: the dictionary
  out += static_cast<char>(0xD0 | n);
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(1 + i);      // key references
  for (size_t i = 0; i < n; ++i) out += static_cast<char>(1 + n + i);  // value references
  auto putString = [&](const std::string& text) {
    offsets.push_back(out.size());
    out += static_cast<char>(0x60 | text.size());
    for (char c : text) {
      out += '\0';
      out += c;
    }
  };
  for (const auto& e : entries) putString(e.first);
  for (const auto& e : entries) putString(e.second);
  const size_t table = out.size();
  for (size_t o : offsets) out += static_cast<char>(o);  // one-byte offsets: lists under 256 bytes
  std::string trailer(32, '\0');
  trailer[6] = 1;                                       // offset size
  trailer[7] = 1;                                       // object reference size
  trailer[15] = static_cast<char>(offsets.size());      // object count
  trailer[23] = 0;                                      // the top object
  trailer[31] = static_cast<char>(table);               // where the offset table starts
  return out + trailer;
}

// The smallest list that used to end the whole host: a dictionary whose value, or whose key,
// holds a zero.
inline std::string PlistWithZeroInValue() { return BinaryPlistOfStrings({{"name", std::string("Pad\0x", 5)}}); }
inline std::string PlistWithZeroInKey() { return BinaryPlistOfStrings({{std::string("na\0me", 5), "Pad"}}); }

}  // namespace testsupport
