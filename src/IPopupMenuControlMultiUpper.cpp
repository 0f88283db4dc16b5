/*
 * Builds the upper multi bank browser from BankBrowserMenu with binding row kUpperMultisRow and
 * adds nothing else.
 */
#include "IPopupMenuControlMultiUpper.h"

LeftPerfPopupMenu::LeftPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed)
    : BankBrowserMenu(plug, librarian, rect, ravazed, kBankMenuBindings[kUpperMultisRow]) {}

LeftPerfPopupMenu::~LeftPerfPopupMenu() = default;
