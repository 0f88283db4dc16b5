#pragma once
// The bank browser of the lower pane's single banks: layer 71 "RightPatchPopupMenu", rectangle (283, 284,
// 652, 298), PatchLibrarian::mSinglesFiles, the lower singles pair, publishing to
// kPatchSelectionListLower, its control, PatchLibrarian::mSelectedLowerBank and, on a refresh,
// kCurrentOpenPatchBankR + the edited part.
// The engine is BankBrowserMenu (IPopupMenuControlPatchUpper.h).
#include "IPopupMenuControlPatchUpper.h"

class RightPatchPopupMenu : public BankBrowserMenu {
 public:
  RightPatchPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);
  ~RightPatchPopupMenu() override;
};
