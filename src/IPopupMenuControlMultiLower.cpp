/*
 * Builds the lower multi bank browser from BankBrowserMenu with binding row kLowerMultisRow and
 * adds nothing else.
 */
#include "IPopupMenuControlMultiLower.h"

RightPerfPopupMenu::RightPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed)
    : BankBrowserMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kLowerMultisRow]) {}

RightPerfPopupMenu::~RightPerfPopupMenu() = default;
