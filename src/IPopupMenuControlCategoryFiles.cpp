// The lower pane's category bank menu.
#include "IPopupMenuControl.h"

RightCategoryPopupMenu::RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect,
                                               BankSelectionHost* ravazed)
    : BankPopupMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kCategoryRow]) {
  buildFirstTree();
}

int RightCategoryPopupMenu::rebuildTree(int selection, const std::string&, const std::string&) {
  mRootMenu.Clear();
  return selection;
}
