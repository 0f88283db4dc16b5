// Save As: the upper pane's bank written to a file that the user picks.
#include <memory>

#include "PatchLibrarian.h"

// Erases every occurrence of each listed character; a null list leaves text as it is.
void removeCharsFromString(std::string& text, const char* characters) {
  if (characters == nullptr) return;
  for (const char* c = characters; *c != '\0'; ++c) {
    std::string::size_type at;
    while ((at = text.find(*c)) != std::string::npos) text.erase(at, 1);
  }
}

// Takes from the singles when mPatchType is 0 and from the multis when it is 1; any other type, a
// selection out of range or an empty slot gives null. The clone belongs to the caller.
PatchFile* PatchLibrarian::copyUpperBank() {
  const std::vector<PatchFile*>* list = nullptr;
  if (mPatchType == 0) list = &mSinglesFiles;
  if (mPatchType == 1) list = &mMultisFiles;
  if (list == nullptr || mSelectedUpperBank < 0 || static_cast<size_t>(mSelectedUpperBank) >= list->size() ||
      (*list)[mSelectedUpperBank] == nullptr) {
    return nullptr;
  }
  PatchFile* copy = (*list)[mSelectedUpperBank]->clone();
  // Every saved bank has exactly kBankSize records: a short bank is filled with default records
  // and a longer one is cut.
  copy->mPatches.resize(kBankSize);
  return copy;
}

void PatchLibrarian::reportSaveFailure(const std::string& path) {
  logLine("could not save the bank to " + path);
  if (mStatusCallback) mStatusCallback("Bank could not be saved!");
}

bool PatchLibrarian::savePatchAs(const char* fileName, std::string folder, bool midiFile) {
  if (mSaveDialog == nullptr) return false;
  const std::string path =
      mSaveDialog->promptForSavePath(fileName != nullptr ? fileName : "", folder, midiFile ? "mid" : "mvr");
  // An empty path from the prompt ends the save without a failure report.
  if (path.empty()) return false;

  std::unique_ptr<PatchFile> copy(copyUpperBank());
  if (!copy) {
    logLine("no bank selected to save as " + path);
    reportSaveFailure(path);
    return false;
  }

  std::vector<uint8_t> image;
  // The multi-mode case is tested first, so a multi bank takes that branch even when mIsTIBank is
  // 1.
  if (midiFile && mMultiMode) {
    image = buildBankImage(copy->mPatches, true, true, true, 0x78);
  } else if (midiFile && copy->mIsTIBank == 1) {
    image = buildBankImage(copy->mPatches, true, false, false, 0x78);
  } else if (midiFile) {
    image = buildBankImage(copy->mPatches, true, false, true, 0x00);
  } else {
    image = buildBankImage(copy->mPatches, false, mMultiMode, false, 0x00);
  }

  if (!writeFileAtomically(path, image)) {
    reportSaveFailure(path);
    return false;
  }

  // The file just written becomes the upper pane's selection: its folder's name and its own name.
  const size_t last = path.find_last_of("/\\");
  const std::string file = last == std::string::npos ? path : path.substr(last + 1);
  std::string folderName;
  if (last != std::string::npos && last > 0) {
    const size_t before = path.find_last_of("/\\", last - 1);
    folderName = before == std::string::npos ? path.substr(0, last) : path.substr(before, last - before);
    removeCharsFromString(folderName, "/\\");
  }
  if (mUpperSelectionCallback) mUpperSelectionCallback(mMultiMode, folderName, file);
  return true;
}
