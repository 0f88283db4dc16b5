// The lower pane's multis bank browser.
#include "IPopupMenuControl.h"

RightPerfPopupMenu::RightPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, Ravazed* ravazed)
    : BankBrowserControl(plug, librarian, rect, ravazed) {}
