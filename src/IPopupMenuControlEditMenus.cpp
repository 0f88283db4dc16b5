// The librarian's main menu and the two slot context menus.
#include "IPopupMenuControl.h"

LibraryMenuControl::LibraryMenuControl(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : IControl(plug, rect), mRavazed(ravazed), mLibrarian(librarian) {}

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
