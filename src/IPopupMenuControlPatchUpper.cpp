/*
 * Turns a bank browser's picked menu item back into a bank. Each menu has a fixed number: 0 is the
 * root, then the first-level menus, then a grid of second-level and a grid of third-level menus.
 * menuAt and menuNumber convert between numbers and menus, mItemBanks maps a menu number and item
 * to a list index, and folderOfMenu walks the first folder tree through the owner tables to name
 * the folder. resolvePick combines the bank index and the folder name, and LeftPatchPopupMenu
 * binds the upper singles row.
 */
#include "IPopupMenuControlPatchUpper.h"

#include "PatchLibrarian.h"

BankBrowserMenu::BankBrowserMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed,
                                 const BankMenuBinding& binding)
    : BankPopupMenu(plug, librarian, rect, ravazed, binding) {
  // An owner of -1 marks a first-level menu that no tree entry fills; folderOfMenu rejects such
  // menus.
  for (int& owner : mL1Owners) owner = -1;
  mFolderTrees.clear();
  buildFirstTree();
}

BankBrowserMenu::~BankBrowserMenu() {
  // The browser owns the folder trees and deletes each one here.
  for (MainFolder* tree : mFolderTrees) delete tree;
  mFolderTrees.clear();
}

IPopupMenu* BankBrowserMenu::menuAt(int number) {
  if (number == 0) return &mRootMenu;
  if (number < 0 || number >= kBrowserMenuCount) return nullptr;
  // Number 1 gives mL1Menus[0], and number kMaxL1Folders + 1 gives mL2Menus[0][0].
  if (number <= kMaxL1Folders) return &mL1Menus[number - 1];
  number -= 1 + kMaxL1Folders;
  // The second-level grid is row-major: the row is the parent first-level menu, the column the
  // slot under it.
  if (number < kMaxL1Folders * kMaxL2Folders) return &mL2Menus[number / kMaxL2Folders][number % kMaxL2Folders];
  number -= kMaxL1Folders * kMaxL2Folders;
  return &mL3Menus[number / kMaxL3Folders][number % kMaxL3Folders];
}

int BankBrowserMenu::menuNumber(const IPopupMenu* menu) const {
  // By identity: a comparison per member.
  BankBrowserMenu* self = const_cast<BankBrowserMenu*>(this);
  // Searches every numbered menu by identity; -1 when none matches.
  for (int n = 0; n < kBrowserMenuCount; ++n)
    if (self->menuAt(n) == menu) return n;
  return -1;
}

int BankBrowserMenu::itemBank(int number, int item) const {
  if (number < 0 || number >= kBrowserMenuCount) return -1;
  const std::vector<int>& banks = mItemBanks[number];
  // Gives -1 for an unknown menu or an item past the recorded banks.
  return item >= 0 && item < static_cast<int>(banks.size()) ? banks[static_cast<size_t>(item)] : -1;
}

void BankBrowserMenu::clearTicks() {
  for (int n = 0; n < kBrowserMenuCount; ++n) menuAt(n)->CheckItemAlone(-1);
}

bool BankBrowserMenu::folderOfMenu(int number, std::string* folder) const {
  if (number == 0) {
    *folder = "Patches";
    return true;
  }
  if (mFolderTrees.empty() || !mFolderTrees.front() || number < 0 || number >= kBrowserMenuCount) return false;
  constexpr int kFirstL2 = 1 + kMaxL1Folders;
  constexpr int kFirstL3 = kFirstL2 + kMaxL1Folders * kMaxL2Folders;
  int p = number - 1, sub = -1, l3 = -1;
  // Decodes the number the same way menuAt does, into parent p and either a second-level slot or a
  // third-level slot.
  if (number >= kFirstL3) {
    p = (number - kFirstL3) / kMaxL3Folders;
    l3 = (number - kFirstL3) % kMaxL3Folders;
  } else if (number >= kFirstL2) {
    p = (number - kFirstL2) / kMaxL2Folders;
    sub = (number - kFirstL2) % kMaxL2Folders;
  }
  const std::vector<SubFoldersL1>& firstLevel = mFolderTrees.front()->mSubFolders;
  // mL1Owners maps first-level menu p to its entry in the tree's first level.
  const int e = mL1Owners[p];
  if (e < 0 || e >= static_cast<int>(firstLevel.size())) return false;
  const SubFoldersL1& l1 = firstLevel[static_cast<size_t>(e)];
  if (sub < 0 && l3 < 0) {
    *folder = l1.mName;
    return true;
  }
  int name = -1;
  if (l3 >= 0) {
    // A third-level menu's owner record supplies both its second-level index and its name index.
    sub = mL3Owners[p][l3].l2;
    name = mL3Owners[p][l3].name;
  }
  if (sub < 0 || sub >= static_cast<int>(l1.mSubFolders.size())) return false;
  const SubFoldersL2& l2 = l1.mSubFolders[static_cast<size_t>(sub)];
  if (l3 < 0) {
    *folder = l2.mName;
    return true;
  }
  if (name < 0 || name >= static_cast<int>(l2.mSubFolders.size())) return false;
  *folder = l2.mSubFolders[static_cast<size_t>(name)];
  return true;
}

BankPopupMenu::Pick BankBrowserMenu::resolvePick(IPopupMenu* menu, int item) {
  Pick pick;
  const int number = menuNumber(menu);
  const int bank = itemBank(number, item);
  // When the item holds no bank or its folder cannot be found, the pick keeps its default fields.
  if (bank < 0 || !folderOfMenu(number, &pick.folder)) return pick;
  pick.bank = bank;
  return pick;
}

// ---- LeftPatchPopupMenu

LeftPatchPopupMenu::LeftPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect,
                                       BankSelectionHost* ravazed)
    : BankBrowserMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kUpperSinglesRow]) {}

LeftPatchPopupMenu::~LeftPatchPopupMenu() = default;
