#pragma once
// The librarian slot view: the upper and the lower grid of 128 record names each, for the banks
// the two panes have selected. The panel builder makes it for the description's "patchBrowser"
// element; the plug-in object keeps a pointer (the layer owns it).
//
// For now a stand-in holding the fields and calls the editor core uses; the slot view replaces it.
#include "IControl.h"

class Ravazed;
class PatchLibrarian;

class LibrarianViewControl : public IControl {
 public:
  // Its own rectangle runs from (x, y) over one frame of bitmap; bound to paramIdx; rect is the
  // target area (the grids); librarian is the source of the banks shown.
  LibrarianViewControl(Ravazed* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT rect,
                       PatchLibrarian* librarian);
  bool Draw(IGraphics* graphics) override { return true; }

  // Flag the view for redraw and refill the upper or lower names (the stand-in only flags).
  void patchSelectionUpperChanged();
  void patchSelectionLowerChanged();

  Ravazed* mRavazed;
  PatchLibrarian* mLibrarian;
  int mHighlightedUpperSlot = -1;
  int mHighlightedLowerSlot = -1;
  int mCursorSlot = 0;
  int mLowerGridActive = 0;
  bool mDragEnabled = false;  // set by the switch to main tab 1, never cleared
};
