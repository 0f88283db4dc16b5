// The scan of the Patches folder with one bank file of any content (first byte: its extension and
// folder), the split of an oversized file into groups, the move to "Converted Banks" and the rescan.
// A split must never lose the file: if it left the Patches folder, the same bytes are in "Converted
// Banks".
#include <filesystem>

#include "BankFixtures.h"
#include "FuzzSupport.h"
#include "PatchLibrarian.h"

namespace fs = std::filesystem;

namespace {

std::string WithHead(uint8_t head, const fixtures::Bytes& bytes) {
  return std::string(1, static_cast<char>(head)) + fuzzsupport::AsString(bytes);
}

fuzzsupport::Seeds ScanSeeds() {
  std::vector<fixtures::Bytes> mixed;
  for (int i = 0; i < 140; ++i) {
    mixed.push_back(fixtures::single("S" + std::to_string(i), 1 + i % 21, 0, i % 3 == 0, i, i));
    if (i % 4 == 0) mixed.push_back(fixtures::multi("M" + std::to_string(i), i, i));
  }
  return {WithHead(0, fixtures::classicSmf(fixtures::singles(129, false))),
          WithHead(1, fixtures::sysexBank(mixed)),
          WithHead(2, fixtures::sysexBank(fixtures::singles(64, true))),
          WithHead(4, fixtures::classicSmf(fixtures::singles(20, false)))};
}

}  // namespace

RAVAZED_FUZZ_SEEDS(ScanSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kExtensions[] = {".mid", ".syx", ".mvr", ".MID"};
  const fs::path root = fuzzsupport::ScratchFolder() / "data";
  std::error_code ignored;
  fs::remove_all(root, ignored);
  const fs::path folder = (data[0] & 4) ? root / "Patches" / "Sub" : root / "Patches";
  fs::create_directories(folder);
  const fs::path file = folder / (std::string("Bank") + kExtensions[data[0] & 3]);
  fuzzsupport::WriteFile(file, data + 1, size - 1);

  PatchLibrarian lib;
  lib.mDataFolder = root.string() + "/";
  lib.loadPatchesFromFilesystem((root / "Patches").string());

  if (!fs::exists(file)) {
    const fs::path moved = root / "Converted Banks" / file.filename();
    if (!fs::exists(moved) || fs::file_size(moved) != size - 1) fuzzsupport::Finding("a split lost its bank file");
  }
  return 0;
}
