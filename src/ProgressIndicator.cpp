/*
 * An overlay control that draws a copy of its bitmap into a rectangle fixed at construction and
 * does nothing on clicks or double clicks; when given a layer, it adds itself to that layer's
 * controls and tells the layer not to skip hidden controls when updating the screen.
 */
#include "ProgressIndicator.h"

#include "ControlLayer.h"
#include "IGraphics.h"

// The drawn rectangle runs from (x, y) to (x + w, y + h); with a null layer the control is
// registered nowhere.
ProgressIndicator::ProgressIndicator(ControlLayer* layer, IKitBase* plug, int x, int y, int w, int h, int paramIdx,
                                     IBitmap* bitmap, IRECT targetArea)
    : IBitmapOverlayControl(plug, x, y, paramIdx, bitmap, targetArea),
      mLayer(layer),
      mOverlayBitmap(*bitmap),
      mOverlayRECT(x, y, x + w, y + h) {
  if (layer) {
    layer->mControls.push_back(this);
    layer->setIgnoreHiddenWhenUpdatingScreen(true);
  }
}

ProgressIndicator::~ProgressIndicator() = default;
void ProgressIndicator::OnMouseDown(int x, int y, IMouseMod* mod) {}
void ProgressIndicator::OnMouseDblClick(int x, int y, IMouseMod* mod) {}
bool ProgressIndicator::Draw(IGraphics* graphics) { return graphics->DrawBitmap(&mOverlayBitmap, &mOverlayRECT, 0, &mBlend); }
