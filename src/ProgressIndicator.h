#pragma once
// The processing overlay: one picture over the whole panel while a device transfer runs. It is
// drawn whenever its layer shows and swallows every click that would reach the controls below; a
// control added to the same layer after it (the cancel button) lies above it and is hit first.
#include "IControl.h"

class ControlLayer;

class ProgressIndicator : public IBitmapOverlayControl {
 public:
  // Appends itself to layer's controls (the layer owns it) and switches the layer's
  // ignore-hidden flag on, so that it reports its changes also while hidden. The picture is drawn
  // at {x, y, x + w, y + h}; its hit area is one frame of it at (x, y).
  ProgressIndicator(ControlLayer* layer, IKitBase* plug, int x, int y, int w, int h, int paramIdx, IBitmap* bitmap,
                    IRECT targetArea);
  ~ProgressIndicator() override;

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  // Draws the picture's first frame into mOverlayRECT, whatever the value.
  bool Draw(IGraphics* graphics) override;

  ControlLayer* mLayer;
  IBitmap mOverlayBitmap;
  IRECT mOverlayRECT;
};
