// The upper pane's singles bank browser, and what all library menu controls share.
#include "IPopupMenuControl.h"

LibraryMenuControl::LibraryMenuControl(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : IControl(plug, rect), mRavazed(ravazed), mLibrarian(librarian) {}

bool BankBrowserControl::refreshFolderStructure(PatchLibrarian*, Ravazed*, int, int, bool, bool, std::string,
                                                std::string) {
  return true;
}

LeftPatchPopupMenu::LeftPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : BankBrowserControl(plug, librarian, rect, ravazed) {}
