// What the bank menus need of the plug-in object: its selection pairs, the edited part, the
// bank-list controls, the grid refill, the noted banks and the main-thread work queue.
#include "IGraphics.h"
#include "IPopupMenuControl.h"
#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"
#include "Ravazed.h"

// Picks the file and folder fields that hold one pane's bank-list selection. Any pane other than
// kUpper counts as lower, and any kind other than kMultis gets the singles pair. The pointers
// refer to members, so callers can write the selection back.
SelectionPair Ravazed::bankSelectionPair(BankPane pane, BankListKind kind) {
  const bool multis = kind == BankListKind::kMultis;
  if (pane == BankPane::kUpper)
    return multis ? SelectionPair{&mUpperMultisFile, &mUpperMultisFolder} : SelectionPair{&mUpperSinglesFile, &mUpperSinglesFolder};
  return multis ? SelectionPair{&mLowerMultisFile, &mLowerMultisFolder} : SelectionPair{&mLowerSinglesFile, &mLowerSinglesFolder};
}

int Ravazed::bankEditedPart() { return mEditedPart.load(); }

IControl* Ravazed::bankListControl(BankPane pane) {
  return pane == BankPane::kUpper ? mUpperBankListControl : mLowerBankListControl;
}

void Ravazed::refillBankGrid(BankPane pane) {
  // With no librarian view there is nothing to redraw or notify.
  if (!mLibrarianView) return;
  mLibrarianView->requestRedraw();
  if (pane == BankPane::kUpper) mLibrarianView->patchSelectionUpperChanged();
  else mLibrarianView->patchSelectionLowerChanged();
}

const BankRef* Ravazed::notedBank(BankPane pane) {
  // Slot 0 holds the upper pane and slot 1 the lower. The call returns null when no bank is noted,
  // else a pointer into the stored optional.
  const std::optional<BankRef>& noted = mNotedBanks[pane == BankPane::kUpper ? 0 : 1];
  return noted ? &*noted : nullptr;
}

MainThreadQueue* Ravazed::libraryWorkQueue() { return &mLibraryQueue; }

void Ravazed::OnIdle() { runLibraryWork(); }

bool Ravazed::libraryQueueHeld() const {
  const IGraphics* gui = GetGUI();
  // The queue counts as held only while a GUI exists and is inside a modal loop.
  return gui && gui->InModalLoop();
}

void Ravazed::refreshPopUpMenus() {
  // When the library queue cannot run work now, the refresh posts itself to that queue and
  // returns, so the menus are rebuilt only once the queue allows it.
  if (!mLibraryQueue.canRunNow()) {
    mLibraryQueue.post([this] { refreshPopUpMenus(); }, &mLibraryQueue);
    return;
  }
  PatchLibrarian* lib = mLibrarian.get();
  auto refresh = [&](BankPopupMenu* menu, const std::string& file, const std::string& folder) {
    if (menu) menu->refreshFolderStructure(lib, this, 0, 0, false, true, file, folder);
  };
  if (mMultiMode) {
    refresh(mUpperMultisMenu, mUpperMultisFile, mUpperMultisFolder);
    refresh(mLowerMultisMenu, mLowerMultisFile, mLowerMultisFolder);
  } else {
    refresh(mUpperSinglesMenu, mUpperSinglesFile, mUpperSinglesFolder);
    // In category mode the lower singles pane is served by the category menu, still filled from
    // the lower singles file and folder.
    BankPopupMenu* lower = mCategoryMode ? static_cast<BankPopupMenu*>(mCategoryMenu) : mLowerSinglesMenu;
    refresh(lower, mLowerSinglesFile, mLowerSinglesFolder);
  }
  updatePatchLibrarianView(2);
}
