#include "ICustomRadioButtonsControl.h"

ICustomRadioButtonsControl::ICustomRadioButtonsControl(IKitBase* plug, IRECT rect, int paramIdx, int nButtons,
                                                       IBitmap* bitmap, EDirection direction)
    : IRadioButtonsControl(plug, rect, paramIdx, nButtons, bitmap, direction, false) {
  mDisablePrompt = true;
}

ICustomRadioButtonsControl::~ICustomRadioButtonsControl() = default;
void ICustomRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {}
void ICustomRadioButtonsControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {}
void ICustomRadioButtonsControl::OnMouseOver(int x, int y, IMouseMod* mod) {}
void ICustomRadioButtonsControl::OnMouseOut() {}
bool ICustomRadioButtonsControl::Draw(IGraphics* graphics) { return true; }
void ICustomRadioButtonsControl::OnMouseDownCustom(int x, int y, IMouseMod* mod) {}
