#pragma once
// The base of the librarian slot view: the framework's bitmap overlay with nothing added. The view
// draws its bitmap through the plain bitmap-control drawing, so the overlay's rule (drawn and hit
// over its own rectangle only at a value of 0.5 or more, else hit over the target area) never
// applies: the hit rectangle stays the control's own rectangle and the target area is only kept.
#include "IControl.h"

class CustomOverlayControl : public IBitmapOverlayControl {
 public:
  // Its rectangle is one frame of bitmap at (x, y); targetArea is stored, not used.
  CustomOverlayControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT targetArea)
      : IBitmapOverlayControl(plug, x, y, paramIdx, bitmap, targetArea) {}
};
