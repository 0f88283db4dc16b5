// Category banks: the singles of the library gathered by patch category, 128 to a bank. A category
// record shares the bytes of the single it was taken from: a later change of that single (a paste,
// a rename, a record from the device) gives the single bytes of its own or replaces it, so the
// category bank keeps showing what the scan found until the next rescan rebuilds it.
#include <algorithm>

#include "PatchLibrarian.h"

void PatchLibrarian::createNewCategoryPatchFiles() {
  // Walks of the singles banks in library order note each category's records; a record whose two
  // categories are equal is noted once. The first walk counts, so that the lists are made once.
  std::vector<const PatchSysexMessage*> gathered[22];
  auto walk = [this](auto&& note) {
    for (const PatchFile* bank : mSinglesFiles) {
      if (bank == nullptr) continue;
      for (const LibrarianPatch& source : bank->mPatches) {
        if (source.mMessages.empty()) continue;
        const PatchSysexMessage& message = source.mMessages[0];
        if (message.mBytes.size() < kClassicSingleSize) continue;  // no name or category bytes
        const int first = source.mCategory1, second = source.mCategory2;
        if (first >= 1 && first <= 21) note(first, message);
        if (second >= 1 && second <= 21 && second != first) note(second, message);
      }
    }
  };
  size_t counts[22] = {};
  walk([&counts](int category, const PatchSysexMessage&) { ++counts[category]; });
  for (int category = 1; category <= 21; ++category) {
    if (counts[category] >= static_cast<size_t>(kBankSize)) gathered[category].reserve(counts[category]);
  }
  walk([&gathered, &counts](int category, const PatchSysexMessage& message) {
    if (counts[category] >= static_cast<size_t>(kBankSize)) gathered[category].push_back(&message);
  });

  for (int category = 1; category <= 21; ++category) {
    const std::vector<const PatchSysexMessage*>& messages = gathered[category];
    const size_t count = messages.size();
    if (count < static_cast<size_t>(kBankSize)) continue;
    const std::string name = categoryName(category);
    const size_t banks = count / kBankSize + 1;
    for (size_t k = 0; k < banks; ++k) {
      PatchFile* bank = new PatchFile();
      bank->mFileName = name + " " + std::to_string(k + 1);
      bank->mFolderName = name;
      bank->mKind = category;
      const size_t first = k * kBankSize;
      const size_t last = std::min(count, first + kBankSize);
      bank->mPatches.resize(last - first);
      for (size_t i = first; i < last; ++i) {
        const SysexBytes& bytes = messages[i]->mBytes;
        LibrarianPatch& record = bank->mPatches[i - first];
        record.mMessages.push_back(*messages[i]);
        record.mName.assign(bytes.begin() + 249, bytes.begin() + 259);
        record.mIsTI = bytes.size() > kClassicSingleSize ? 1 : 0;
      }
      mCategoryFiles.push_back(bank);
    }
  }
}
