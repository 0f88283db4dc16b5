// The lower pane's category bank menu.
#include "IPopupMenuControl.h"

RightCategoryPopupMenu::RightCategoryPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect,
                                               Ravazed* ravazed)
    : BankBrowserControl(plug, librarian, rect, ravazed) {}
