#pragma once
// The bank browser of the upper pane's multi banks: layer 72 "LeftPerformancePopupMenu", rectangle (283,
// 68, 652, 82), PatchLibrarian::mMultisFiles, the upper multis pair, publishing to
// kPatchSelectionListUpper, its control and PatchLibrarian::mSelectedUpperBank.
// The engine is BankBrowserMenu (IPopupMenuControlPatchUpper.h).
#include "IPopupMenuControlPatchUpper.h"

class LeftPerfPopupMenu : public BankBrowserMenu {
 public:
  LeftPerfPopupMenu(IKitBase* plug, PatchLibrarian* librarian, IRECT rect, BankSelectionHost* ravazed);
  ~LeftPerfPopupMenu() override;
};
