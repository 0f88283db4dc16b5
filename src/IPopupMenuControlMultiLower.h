#pragma once
// The bank browser of the lower pane's multi banks: layer 73 "RightPerformancePopupMenu", rectangle (283,
// 284, 652, 298), PatchLibrarian::mMultisFiles, the lower multis pair, publishing to
// kPatchSelectionListLower, its control and PatchLibrarian::mSelectedLowerBank.
// The engine is BankBrowserMenu (IPopupMenuControlPatchUpper.h).
#include "IPopupMenuControlPatchUpper.h"

class RightPerfPopupMenu : public BankBrowserMenu {
 public:
  RightPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);
  ~RightPerfPopupMenu() override;
};
