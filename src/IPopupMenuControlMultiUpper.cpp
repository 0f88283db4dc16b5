// The upper pane's multis bank browser.
#include "IPopupMenuControl.h"

LeftPerfPopupMenu::LeftPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : BankBrowserControl(plug, librarian, rect, ravazed) {}
