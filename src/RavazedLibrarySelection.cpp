// The library selection glue of the plug-in object: the list switch and rescan, the grid refills,
// the slot context menus, the import, and the bank edit menu's file actions and unsaved state.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "ControlLayer.h"
#include "IControl.h"
#include "IGraphics.h"
#include "IParam.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"
#include "Ravazed.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCurrentOpenPerfBankL = 10347;
constexpr int kCurrentOpenPerfBankR = 10348;
constexpr int kBankEditUnsaved = 10385;
constexpr int kParts = 16;
constexpr std::uintmax_t kSmallestBankFile = 14500;

// The keys under which refills wait in the library queue, one per grid choice.
const char kRefillKeys[3] = {0, 1, 2};

// The note of the bank at index of a list; nothing for no bank there.
std::optional<BankRef> noteOf(const std::vector<PatchFile*>* list, int index) {
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size() || !(*list)[static_cast<size_t>(index)])
    return std::nullopt;
  return BankRef::of((*list)[static_cast<size_t>(index)]);
}

std::string joined(const std::vector<std::string>& chain) {
  std::string path;
  for (const std::string& folder : chain) path += folder + "/";
  return path;
}

// path lies in folder or below it (both made absolute, links resolved where they exist).
bool insideFolder(const std::string& path, const std::string& folder) {
  std::error_code error;
  const fs::path p = fs::weakly_canonical(path, error);
  if (error) return false;
  const fs::path root = fs::weakly_canonical(folder, error);
  if (error) return false;
  auto q = p.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++q) {
    if (r->empty()) continue;  // a final separator
    if (q == p.end() || *q != *r) return false;
  }
  return true;
}

// Remembers the path the save dialog returned, for the caller of a save that asks for one.
class RecordingSaveDialog : public SaveFileDialog {
 public:
  explicit RecordingSaveDialog(SaveFileDialog* inner) : mInner(inner) {}
  std::string promptForSavePath(const std::string& fileName, const std::string& startFolder,
                                const std::string& extension) override {
    mChosen = mInner ? mInner->promptForSavePath(fileName, startFolder, extension) : std::string();
    return mChosen;
  }
  const std::string& chosen() const { return mChosen; }

 private:
  SaveFileDialog* mInner;
  std::string mChosen;
};

}  // namespace

// ---- List switch and rescan

void Ravazed::patchTypeChanged(int patchType, int listKind, bool reload) {
  ListSwitch change{patchType, listKind, reload};
  if (!mLibraryQueue.canRunNow()) {
    {
      std::lock_guard<std::mutex> lock(mPostedSwitchLock);  // guards mPostedSwitch
      if (mPostedSwitch && mPostedSwitch->reload) change.reload = true;
      mPostedSwitch = change;
    }
    mLibraryQueue.post(
        [this] {
          std::optional<ListSwitch> posted;
          {
            std::lock_guard<std::mutex> lock(mPostedSwitchLock);  // guards mPostedSwitch
            posted.swap(mPostedSwitch);
          }
          if (posted) patchTypeChanged(posted->patchType, posted->listKind, posted->reload);
        },
        &mPostedSwitch);
    return;
  }
  if (mWaitingReload) {
    // The rescan still to come follows the lists now asked for.
    mWaitingReload->patchType = patchType;
    mWaitingReload->listKind = listKind;
  }
  if (reload) {
    if (!transferIdle()) {
      // The transfer job reads and fills banks that a rescan would free.
      mWaitingReload = change;
      return;
    }
    mWaitingReload.reset();
  }
  switchListsNow(change);
}

void Ravazed::runLibraryWork() {
  mLibraryQueue.runPending();
  if (mWaitingReload && mLibraryQueue.canRunNow() && transferIdle()) {
    const ListSwitch change = *mWaitingReload;
    mWaitingReload.reset();
    switchListsNow(change);
  }
}

void Ravazed::switchListsNow(const ListSwitch& change) {
  // The capture stores received records into the selected upper bank under the plug lock.
  IKitMutexLock lock(mMutex);
  PatchLibrarian* lib = mLibrarian.get();
  auto listOfType = [lib](int type) -> const std::vector<PatchFile*>* {
    if (type == 0) return &lib->mSinglesFiles;
    if (type == 1) return &lib->mMultisFiles;
    return nullptr;
  };

  // The banks the panes show now, so that the refreshes below find them again among banks of
  // equal names.
  mNotedBanks[0] = noteOf(listOfType(lib->mPatchType), lib->mSelectedUpperBank);
  mNotedBanks[1] = noteOf(mCategoryMode ? &lib->mCategoryFiles : listOfType(lib->mPatchType), lib->mSelectedLowerBank);

  if (change.reload) {
    lib->clearLists();
    lib->loadPatchesFromFilesystem(getDataFolder() + "Patches");
    if (mLibrarianView) mLibrarianView->forgetCopySource();
    mRenameDone = true;
    if (mPatchRenameLayer) mPatchRenameLayer->Hide(true);
  }
  lib->mPatchType = change.patchType;
  lib->mMultiMode = mMultiMode;
  lib->mSelectedUpperBank = 0;
  lib->mSelectedLowerBank = 0;
  if (mLibrarianView) {
    mLibrarianView->patchSelectionUpperChanged();
    mLibrarianView->patchSelectionLowerChanged();
  }

  const std::vector<PatchFile*>* source = change.listKind == 0   ? &lib->mSinglesFiles
                                          : change.listKind == 1 ? &lib->mCategoryFiles
                                          : change.listKind == 2 ? &lib->mMultisFiles
                                                                 : nullptr;
  if (source) {
    using namespace RavazedParam;
    // The parameters the list kind feeds, and of them those that get its names.
    std::vector<int> named{kPatchSelectionListLower};
    if (change.listKind != 1) named.push_back(kPatchSelectionListUpper);
    if (change.listKind == 2) named.insert(named.end(), {kCurrentOpenPerfBankL, kCurrentOpenPerfBankR});
    for (int p = 0; p < kParts; ++p) {
      if (change.listKind == 0) named.push_back(bankparams::kCurrentOpenPatchBankL + p);
      if (change.listKind != 2) named.push_back(bankparams::kCurrentOpenPatchBankR + p);
    }
    std::vector<int> cleared = named;
    if (change.listKind != 2) cleared.insert(cleared.end(), {kCurrentOpenPerfBankL, kCurrentOpenPerfBankR});
    for (int idx : cleared) setBankListNames(GetParam(idx), {});
    if (mUpperBankListControl) mUpperBankListControl->SetValueFromUserInput(0.0);
    if (mLowerBankListControl) mLowerBankListControl->SetValueFromUserInput(0.0);

    std::vector<std::pair<std::string, std::string>> renamed;
    const std::vector<std::string> names = bankListNames(*source, &renamed);
    for (const auto& r : renamed) {
      logLine("PATCH LIBRARIAN: Filename " + r.first + " RENAMED TO " + r.second +
              " Because the filename was too long to fit in plug-in display!");
    }
    for (int idx : named) setBankListNames(GetParam(idx), names);
    refreshPopUpMenus();
  }
  mNotedBanks[0].reset();
  mNotedBanks[1].reset();
}

// ---- Grids

void Ravazed::updatePatchLibrarianView(int which) {
  if (which < 0 || which > 2) return;
  if (!mLibraryQueue.isMainThread()) {
    // The library may be scanned on the main thread meanwhile; the refill reads it there.
    mLibraryQueue.post([this, which] { updatePatchLibrarianView(which); }, &kRefillKeys[which]);
    return;
  }
  if (!mLibrarianView) return;
  mLibrarianView->requestRedraw();
  if (which != 1) mLibrarianView->patchSelectionUpperChanged();
  if (which != 0) mLibrarianView->patchSelectionLowerChanged();
}

void Ravazed::setLibrarianViewDirty() {
  if (mLibrarianView) mLibrarianView->requestRedraw();
}

// ---- Slot context menus and import

void Ravazed::showFileEditMenu(int x, int y) {
  mFileEditMenu = std::make_unique<FileEditPopupMenu>(this, mLibrarian.get(), IRECT(x, y, x, y), this);
  mFileEditMenu->doPopupMenu(this, x, y);
}

void Ravazed::showFileCopyMenu(int x, int y) {
  mFileCopyMenu = std::make_unique<FileCopyPopupMenu>(this, mLibrarian.get(), IRECT(x, y, x, y), this);
  mFileCopyMenu->doPopupMenu(this, x, y);
}

void Ravazed::saveImportedFile(bool midiFile) {
  IGraphics* gui = GetGUI();
  if (!gui) return;
  std::string path;
  gui->PromptForFile(path, kFileOpen, mFileDialogDir, midiFile ? "mid" : "syx mvr");
  if (path.empty()) return;

  auto fail = [&](const std::string& why) {
    platform::Log("File import: %s: %s", path.c_str(), why.c_str());
    logLine("FILE IMPORTER: " + path + ": " + why);
    showLibraryStatus("File could not be imported!");
  };
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return fail("cannot read the file (" + error.message() + ")");
  if (size < kSmallestBankFile) {
    showLibraryStatus("File does not contain Bank info.");
    return;
  }
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) return fail("cannot read the file");
  }
  if (bytes.size() < kSmallestBankFile) return fail("the file was cut short while it was read");
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return fail("no file name");

  const std::string folder = getDataFolder() + "Patches";
  fs::create_directories(folder, error);
  // Never over a bank of the library: a taken name gets a number.
  const std::string target = PatchLibrarian::freeFileName(folder + "/" + name);
  if (!mLibrarian->writeFileAtomically(target, bytes)) return fail("cannot write " + target);
  logLine("FILE IMPORTER: patch file copied to " + folder);
  showLibraryStatus("Bank imported. Refresh Folders to show it.");
}

// ---- The bank edit menu's file actions and the unsaved state

bool Ravazed::transferIdle() { return !mMidiManager || mMidiManager->isIdle(JobThread::kTransfer); }

bool Ravazed::bankEditUnsaved() { return GetParam(kBankEditUnsaved)->Int() == 1; }

void Ravazed::showLibraryStatus(const std::string& text) { setDisplay(mStatusLine1, text); }

namespace {

PatchFile* upperBankOf(PatchLibrarian& lib) {
  const std::vector<PatchFile*>* list =
      lib.mPatchType == 0 ? &lib.mSinglesFiles : lib.mPatchType == 1 ? &lib.mMultisFiles : nullptr;
  const int index = lib.mSelectedUpperBank;
  if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(index)];
}

}  // namespace

bool Ravazed::saveUpperBank() {
  PatchFile* bank = upperBankOf(*mLibrarian);
  if (!bank || bank->mFolderChain.empty() || bank->mFileName.empty()) {
    logLine("PATCH LIBRARIAN: no bank of the library to save");
    showLibraryStatus("Bank could not be saved!");
    return false;
  }
  // The bank's own file, never a path made from the selection pair.
  const std::string path = getDataFolder() + joined(bank->mFolderChain) + bank->mFileName;
  mLibrarian->mMultiMode = mMultiMode;
  if (!mLibrarian->saveEditedPatch(path, bank->mFileName)) return false;
  showLibraryStatus("Bank saved!");
  clearBankEditUnsaved();
  return true;
}

bool Ravazed::saveUpperBankAs(bool midiFile) {
  PatchFile* bank = upperBankOf(*mLibrarian);
  if (!bank) {
    logLine("PATCH LIBRARIAN: no bank of the library to save");
    showLibraryStatus("Bank could not be saved!");
    return false;
  }
  const size_t dot = bank->mFileName.find_last_of('.');
  const std::string proposed = bank->mFileName.substr(0, dot) + (midiFile ? ".mid" : ".mvr");
  const std::string folder = bank->mFolderChain.empty() ? getDataFolder() + "Patches/"
                                                        : getDataFolder() + joined(bank->mFolderChain);
  const SelectionPair pair = bankSelectionPair(BankPane::kUpper, mMultiMode ? BankListKind::kMultis : BankListKind::kSingles);
  const std::string oldFile = *pair.mFile, oldFolder = *pair.mFolder;

  SaveFileDialog* const previous = mLibrarian->mSaveDialog;
  RecordingSaveDialog dialog(previous);
  mLibrarian->mSaveDialog = &dialog;
  mLibrarian->mMultiMode = mMultiMode;
  const bool saved = mLibrarian->savePatchAs(proposed.c_str(), folder, midiFile);
  mLibrarian->mSaveDialog = previous;
  if (!saved) return false;

  showLibraryStatus("Bank saved!");
  clearBankEditUnsaved();
  if (insideFolder(dialog.chosen(), getDataFolder() + "Patches")) {
    // The new file joins the library and, named by the pair the save stored, becomes the upper bank.
    patchTypeChanged(mMultiMode ? 1 : 0, mMultiMode ? 2 : mCategoryMode ? 1 : 0, true);
  } else {
    // A file outside the library is no bank of it: the upper pane keeps its bank.
    *pair.mFile = oldFile;
    *pair.mFolder = oldFolder;
  }
  return true;
}

void Ravazed::clearBankEditUnsaved() {
  const bool wasUnsaved = bankEditUnsaved();
  setParameterFromPlug(kBankEditUnsaved, 0.0);
  if (mDiscardBankControl) mDiscardBankControl->GrayOut(true);
  if (mDatatypeControl) mDatatypeControl->GrayOut(false);
  // The unsaved state hid the upper browser, so that no other bank could be chosen.
  ControlLayer* upper = mMultiMode ? mUpperMultiBrowserLayer : mUpperSinglesBrowserLayer;
  if (wasUnsaved && upper) upper->Hide(false);
}
