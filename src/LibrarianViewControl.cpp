#include "LibrarianViewControl.h"

#include "IGraphicsStructs.h"
#include "Ravazed.h"

LibrarianViewControl::LibrarianViewControl(Ravazed* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT rect,
                                           PatchLibrarian* librarian)
    : IControl(plug, bitmap ? IRECT(x, y, bitmap) : IRECT(x, y, x, y), paramIdx),
      mRavazed(plug),
      mLibrarian(librarian) {
  SetTargetArea(rect);
}

void LibrarianViewControl::patchSelectionUpperChanged() { mRedraw = true; }

void LibrarianViewControl::patchSelectionLowerChanged() { mRedraw = true; }
