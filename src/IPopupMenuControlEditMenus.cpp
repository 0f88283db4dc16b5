// The librarian's main menu and the two slot context menus.
#include "IPopupMenuControl.h"

BankEditPopupMenu::BankEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {
  AddMenuItemsIn(ravazed);
}

void BankEditPopupMenu::AddMenuItemsIn(Ravazed*) {}

FileEditPopupMenu::FileEditPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {}

void FileEditPopupMenu::doPopupMenu(Ravazed*, int, int) {}

FileCopyPopupMenu::FileCopyPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : LibraryMenuControl(plug, librarian, rect, ravazed) {}

void FileCopyPopupMenu::doPopupMenu(Ravazed*, int, int) {}
