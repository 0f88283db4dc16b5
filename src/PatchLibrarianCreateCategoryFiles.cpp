// Category banks: the singles of the library gathered by patch category, 128 to a bank.
#include <algorithm>

#include "PatchLibrarian.h"

void PatchLibrarian::createNewCategoryPatchFiles() {
  for (int category = 1; category <= 21; ++category) {
    const std::string name = categoryName(category);
    PatchFile collector;
    collector.mFileName = name;
    collector.mFolderName = name;
    collector.mKind = 1;

    for (const PatchFile* bank : mSinglesFiles) {
      if (bank == nullptr) continue;
      for (const LibrarianPatch& source : bank->mPatches) {
        if (source.mCategory1 != category && source.mCategory2 != category) continue;
        if (source.mMessages.empty()) continue;
        const std::vector<uint8_t>& bytes = source.mMessages[0].mBytes;
        if (bytes.size() < kClassicSingleSize) continue;  // no name or category bytes
        LibrarianPatch record;
        record.mMessages.push_back(source.mMessages[0]);
        record.mName.assign(bytes.begin() + 249, bytes.begin() + 259);
        record.mIsTI = bytes.size() > kClassicSingleSize ? 1 : 0;
        collector.mPatches.push_back(std::move(record));
      }
    }

    const size_t count = collector.mPatches.size();
    if (count < static_cast<size_t>(kBankSize)) continue;
    const size_t banks = count / kBankSize + 1;
    for (size_t k = 0; k < banks; ++k) {
      PatchFile* bank = new PatchFile();
      bank->mFileName = name + " " + std::to_string(k + 1);
      bank->mFolderName = name;
      bank->mKind = category;
      const size_t first = k * kBankSize;
      const size_t last = std::min(count, first + kBankSize);
      for (size_t i = first; i < last; ++i) bank->mPatches.push_back(std::move(collector.mPatches[i]));
      mCategoryFiles.push_back(bank);
    }
  }
}
