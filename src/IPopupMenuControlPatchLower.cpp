// The lower pane's singles bank browser.
#include "IPopupMenuControl.h"

RightPatchPopupMenu::RightPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : BankBrowserControl(plug, librarian, rect, ravazed) {}
