/*
 * A strip of radio buttons. The constructor lays out one click rectangle per button in a row or a
 * column. A left click inside button i of n sets the value to i / (n - 1). Draw paints each button
 * from its own slice of a two-frame picture, using frame 2 for the selected button when
 * mShowSelected is set. A right click acts as a left click only when mAllowRightClick is set, and
 * OnMouseDown always ends with SetDirty(true).
 */
#include "ICustomRadioButtonsControl.h"

#include "IGraphics.h"

ICustomRadioButtonsControl::ICustomRadioButtonsControl(IKitBase* plug, IRECT rect, int paramIdx, int nButtons,
                                                       IBitmap* bitmap, EDirection direction)
    : IRadioButtonsControl(plug, rect, paramIdx, nButtons, bitmap, direction, false) {
  mDisablePrompt = true;
  mRECTs.clear();
  if (nButtons < 1) return;  // no buttons, and nothing to divide by
  const bool sideBySide = mBitmap.mFramesAreHorizontal;
  // Button size is taken from the picture. For a stacked 200 x 40 picture with 4 buttons, each
  // button is 50 x 20. For a side-by-side picture, each button is W / 2 wide and H / n high.
  mButtonWidth = sideBySide ? mBitmap.W / 2 : mBitmap.W / nButtons;
  mButtonHeight = sideBySide ? mBitmap.H / nButtons : mBitmap.H / 2;
  // Frames are counted as at least 1, so the division never divides by zero. For a two-frame
  // stacked picture of height 40, rowHeight is 20. Row rectangles use rowHeight rather than
  // mButtonHeight.
  const int frames = mBitmap.N > 0 ? mBitmap.N : 1;
  const int rowHeight = static_cast<int>(static_cast<double>(mBitmap.H) / frames);
  for (int i = 0; i < nButtons; ++i) {
    if (direction == kHorizontal) {
      // Button i covers the horizontal span i * width to (i + 1) * width from rect.L. With width
      // 50, button 2 spans L+100 to L+150.
      mRECTs.emplace_back(rect.L + i * mButtonWidth, rect.T, rect.L + (i + 1) * mButtonWidth, rect.T + rowHeight);
    } else {
      mRECTs.emplace_back(rect.L, rect.T + i * mButtonHeight, rect.L + mButtonWidth, rect.T + (i + 1) * mButtonHeight);
    }
  }
}

ICustomRadioButtonsControl::~ICustomRadioButtonsControl() = default;

void ICustomRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mod && mod->R) {
    if (mAllowRightClick) {
      // Works on a copy turned into a left click, because OnMouseDownCustom ignores any mod with R
      // set.
      IMouseMod left = *mod;
      left.L = true;
      left.R = false;
      OnMouseDownCustom(x, y, &left);
    }
  } else {
    OnMouseDownCustom(x, y, mod);
  }
  SetDirty(true);  // a right click pushes the value the strip already has
}

void ICustomRadioButtonsControl::OnMouseDownCustom(int x, int y, IMouseMod* mod) {
  if (mod && mod->R) return;
  const int n = NButtons();
  for (int i = 0; i < n; ++i) {
    // Buttons past mMaxSelectable cannot be picked; the default of -1 means there is no limit.
    if (mMaxSelectable >= 0 && i > mMaxSelectable) continue;
    if (mRECTs[size_t(i)].Contains(x, y)) {
      // With n = 4, a click in button 2 gives 2/3. A single button always gives 0, which also
      // avoids dividing by zero.
      mValue = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
      break;
    }
  }
  SetDirty(true);
}

void ICustomRadioButtonsControl::OnMouseDblClick(int, int, IMouseMod*) {}

void ICustomRadioButtonsControl::OnMouseOver(int, int, IMouseMod*) {}

void ICustomRadioButtonsControl::OnMouseOut() { SetDirty(false); }

bool ICustomRadioButtonsControl::Draw(IGraphics* graphics) {
  const int n = NButtons();
  const int selected = SelectedIndex();
  mBlend.mWeight = 1.0f;  // full opacity, also while grayed
  const bool sideBySide = mBitmap.mFramesAreHorizontal;
  for (int i = 0; i < n; ++i) {
    const int srcX = sideBySide ? 0 : i * mButtonWidth;
    const int srcY = sideBySide ? i * mButtonHeight : 0;
    // Frame 2 (on) is drawn only for the selected button, and only while mShowSelected is true;
    // every other button gets frame 1.
    const int frame = (i == selected && mShowSelected) ? 2 : 1;
    graphics->DrawBitmap(&mBitmap, &mRECTs[size_t(i)], frame, srcX, srcY, &mBlend);
  }
  return true;
}
