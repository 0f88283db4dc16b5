/*
 * Builds the lower single bank browser from BankBrowserMenu with binding row kLowerSinglesRow and
 * adds nothing else.
 */
#include "IPopupMenuControlPatchLower.h"

RightPatchPopupMenu::RightPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed)
    : BankBrowserMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kLowerSinglesRow]) {}

RightPatchPopupMenu::~RightPatchPopupMenu() = default;
