// The lower pane's category bank menu: the category banks by category, one folder menu each.
#include <algorithm>

#include "IPopupMenuControl.h"
#include "PatchLibrarian.h"

RightCategoryPopupMenu::RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect,
                                               BankSelectionHost* ravazed)
    : BankPopupMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kCategoryRow]) {
  buildFirstTree();
}

RightCategoryPopupMenu::~RightCategoryPopupMenu() { mFolderNames.clear(); }

void RightCategoryPopupMenu::clearTicks() {
  mRootMenu.CheckItemAlone(-1);
  for (IPopupMenu& menu : mFolderMenus) menu.CheckItemAlone(-1);
}

int RightCategoryPopupMenu::rebuildTree(int selection, const std::string& file, const std::string& folder) {
  mRootMenu.Clear();
  for (IPopupMenu& menu : mFolderMenus) menu.Clear();
  mFolderNames.clear();

  IPopupMenu* tickMenu = nullptr;
  int tickItem = -1;
  int result = selection;
  const std::vector<PatchFile*>& list = bankList();
  for (size_t i = 0; i < list.size(); ++i) {
    const PatchFile* bank = list[i];
    // Null entries are skipped, but result still uses list positions, so the returned index
    // matches bankList().
    if (!bank) continue;
    const std::string& name = bank->mFileName;
    const std::string& bankFolder = bank->mFolderName;
    IPopupMenu* menu = &mRootMenu;
    // Banks in the folder "Patches" go straight into the root. Every other bank goes into the
    // folder menu whose index matches its folder's place in mFolderNames.
    if (bankFolder != "Patches") {
      // The banks of one category follow one another; a folder met again finds its menu all the
      // same, so every bank lies under its own category's entry.
      auto at = std::find(mFolderNames.begin(), mFolderNames.end(), bankFolder);
      size_t k = static_cast<size_t>(at - mFolderNames.begin());
      if (at == mFolderNames.end()) {
        // Once 22 folder names are taken, a bank from a new folder gets no item at all, so it can
        // be neither shown nor ticked.
        if (mFolderNames.size() >= static_cast<size_t>(kCategoryFolderMenus)) continue;
        mFolderNames.push_back(bankFolder);
        // When the folder is new, k equals the size before push_back. For example, with names
        // {Leads, Pads}, the folder "Bass" gets k = 2 and so folder menu 2.
        mRootMenu.AddItem(bankFolder.c_str(), &mFolderMenus[k]);
      }
      menu = &mFolderMenus[k];
    }
    const int item = menu->GetNItems();
    menu->AddItem(name.c_str());
    // The loop does not stop at a match, so the last bank matching both file and folder is the one
    // ticked and returned.
    if (name == file && bankFolder == folder) {
      tickMenu = menu;
      tickItem = item;
      result = static_cast<int>(i);
    }
  }
  if (tickMenu) tickMenu->CheckItemAlone(tickItem);
  return result;
}

RightCategoryPopupMenu::Pick RightCategoryPopupMenu::resolvePick(IPopupMenu* menu, int item) {
  Pick pick;
  if (menu == &mRootMenu) {
    pick.folder = "Patches";
  } else {
    size_t k = 0;
    while (k < mFolderNames.size() && menu != &mFolderMenus[k]) ++k;
    // A menu that is not one of the filled folder menus yields a pick with no bank set.
    if (k == mFolderNames.size()) return pick;
    pick.folder = mFolderNames[k];
  }
  const std::string name = menu->GetItemText(item);
  const std::vector<PatchFile*>& list = bankList();
  // Duplicate names in one folder resolve to the first list entry, even when a later duplicate was
  // the one ticked.
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] && list[i]->mFolderName == pick.folder && list[i]->mFileName == name) {
      pick.bank = static_cast<int>(i);
      break;
    }
  }
  return pick;
}
