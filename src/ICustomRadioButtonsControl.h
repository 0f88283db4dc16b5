#pragma once
// The panel's radio-button strip: a row or column of buttons drawn from one two-frame picture of
// the whole strip (frame 1 every button off, frame 2 every button on); each button shows its own
// piece of the frame. Button i of n stands for the value i / (n - 1), so the bound enumeration
// parameter takes the value i. The strip never opens a value menu or text entry.
#include "IControl.h"

class ICustomRadioButtonsControl : public IRadioButtonsControl {
 public:
  // rect is one frame of the picture at the strip's place. direction horizontal lays the buttons
  // in a row (use it for a picture whose frames are stacked), vertical in a column (frames side by
  // side). Button size in the picture: stacked W / n x H / 2, side by side W / 2 x H / n. A strip
  // of fewer than one button has no buttons; one button stands for value 0.
  ICustomRadioButtonsControl(IKitBase* plug, IRECT rect, int paramIdx, int nButtons, IBitmap* bitmap,
                             EDirection direction);
  ~ICustomRadioButtonsControl() override;

  // A left click selects the button under the mouse (between buttons: no change); a right click
  // changes nothing. Either way the current value is pushed to the parameter again.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  // Does nothing (neither selects nor resets).
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  void OnMouseOut() override;
  // Draws every button at full opacity, also while grayed.
  bool Draw(IGraphics* graphics) override;

  // The click rule without the final push; does nothing with the right button.
  void OnMouseDownCustom(int x, int y, IMouseMod* mod);

  bool mAllowRightClick = false;
  bool mShowSelected = true;
  int mButtonWidth = 0;
  int mButtonHeight = 0;
  int mMaxSelectable = -1;
};
