// Category banks: the singles of the library gathered by patch category, 128 to a bank. A category
// record shares the bytes of the single it was taken from: a later change of that single (a paste,
// a rename, a record from the device) gives the single bytes of its own or replaces it, so the
// category bank keeps showing what the scan found until the next rescan rebuilds it.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <vector>

#include "PatchLibrarian.h"

namespace {

constexpr size_t kCategoryRecordsPerThread = 8192;  // a thread more for each so many records

}  // namespace

void PatchLibrarian::createNewCategoryPatchFiles(bool namesAsRead) {
  // Two walks of the singles banks in library order: the first counts each category's records, the
  // second puts them into the category's banks, made at their final size in between. A record whose
  // two categories are equal counts once.
  auto walk = [this](auto&& note) {
    for (const PatchFile* bank : mSinglesFiles) {
      if (bank == nullptr) continue;
      for (const LibrarianPatch& source : bank->mPatches) {
        if (source.mMessages.empty()) continue;
        const PatchSysexMessage& message = source.mMessages[0];
        if (message.mBytes.size() < kClassicSingleSize) continue;  // no name or category bytes
        const int first = source.mCategory1, second = source.mCategory2;
        if (first >= 1 && first <= 21) note(first, source, message);
        if (second >= 1 && second <= 21 && second != first) note(second, source, message);
      }
    }
  };
  size_t counts[22] = {};
  walk([&counts](int category, const LibrarianPatch&, const PatchSysexMessage&) { ++counts[category]; });

  size_t firstBank[22] = {};  // index in mCategoryFiles of each category's first bank
  for (int category = 1; category <= 21; ++category) {
    const size_t count = counts[category];
    if (count < static_cast<size_t>(kBankSize)) continue;  // too few: no bank
    const std::string name = categoryName(category);
    firstBank[category] = mCategoryFiles.size();
    for (size_t k = 0; k <= count / kBankSize; ++k) {
      PatchFile* bank = new PatchFile();
      bank->mFileName = name + " " + std::to_string(k + 1);
      bank->mFolderName = name;
      bank->mKind = category;
      bank->mPatches.reserve(std::min<size_t>(kBankSize, count - k * kBankSize));
      mCategoryFiles.push_back(bank);
    }
  }

  // Each category's banks are filled by one thread, which walks the whole library and takes the
  // records of its own categories: every bank gets its records in library order, whichever thread
  // filled it. The largest category goes first to the thread with the fewest records so far.
  constexpr size_t kNoThread = SIZE_MAX;
  size_t owner[22];
  std::fill(std::begin(owner), std::end(owner), kNoThread);
  size_t total = 0;
  for (int category = 1; category <= 21; ++category) {
    if (counts[category] >= static_cast<size_t>(kBankSize)) total += counts[category];
  }
  const size_t threads =
      std::max<size_t>(1, mScanThreads > 0 ? scanThreadLimit() : std::min(scanThreadLimit(), total / kCategoryRecordsPerThread));
  std::vector<size_t> load(threads, 0);
  int order[21];
  std::iota(std::begin(order), std::end(order), 1);
  std::stable_sort(std::begin(order), std::end(order), [&counts](int a, int b) { return counts[a] > counts[b]; });
  for (int category : order) {
    if (counts[category] < static_cast<size_t>(kBankSize)) continue;
    const size_t least = static_cast<size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    owner[category] = least;
    load[least] += counts[category];
  }

  runOnThreads(threads, [&](size_t piece) {
    size_t placed[22] = {};
    walk([&](int category, const LibrarianPatch& source, const PatchSysexMessage& message) {
      if (owner[category] != piece) return;
      const size_t n = placed[category]++;
      PatchFile* bank = mCategoryFiles[firstBank[category] + n / kBankSize];
      LibrarianPatch& record = bank->mPatches.emplace_back();
      record.mMessages.push_back(message);
      if (namesAsRead) {
        record.mName = source.mName;  // spares a read of the name's bytes, far off in the file's block
      } else {
        const uint8_t* bytes = message.mBytes.data();
        record.mName.assign(reinterpret_cast<const char*>(bytes) + 249, 10);
      }
      record.mIsTI = message.mBytes.size() > kClassicSingleSize ? 1 : 0;
    });
  });
}
