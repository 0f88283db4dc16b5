/*
 * Implements the base control and its bitmap, switch, knob, fader, text, caption, radio and
 * overlay variants. Mouse handlers change mValue and call SetDirty(true), which clamps the value
 * and pushes it to the plug, then refreshes any linked value and name display controls. Values
 * that come from the plug arrive through TakeValue and only mark the control dirty. A drawing pass
 * calls Draw and then SetClean, which copies mRedraw into mDirty, so a control that asked for a
 * redraw stays dirty for one more pass. ITextControl guards its string and dirty state with
 * mStrLock against writers on other threads.
 */
#include "IControl.h"

#include <cmath>
#include <cstdio>

#include "IGraphics.h"
#include "IKitBase.h"
#include "IParam.h"

namespace {

// Values differ when they are unequal or either is not a number.
bool Differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

// A bitmap with N of 0 or less counts as one frame, so FrameRECT never divides by zero.
int FrameCount(const IBitmap& bitmap) { return bitmap.N > 0 ? bitmap.N : 1; }

// One frame of a vertically stacked multi-frame image at (x, y).
IRECT FrameRECT(int x, int y, const IBitmap& bitmap) {
  // The frame height is H divided by the frame count: H 300 with N 3 gives a rectangle 100 high.
  return IRECT(x, y, x + bitmap.W, y + bitmap.H / FrameCount(bitmap));
}

// The 1-based frame that a normalised value selects.
int BitmapFrameForValue(const IBitmap& bitmap, double value) {
  const int n = bitmap.N;
  if (n < 2) return 1;
  // Rounds to the nearest frame: with N 5 and value 0.6, 4 * 0.6 + 0.5 = 2.9 truncates to 2, which
  // gives frame 3. Values below 0 give frame 1 and values above 1 give frame N.
  const int i = static_cast<int>((n - 1) * value + 0.5);
  if (i < 0) return 1;
  return i < n ? i + 1 : n;
}

// Ctrl or Shift makes the wheel step ten times finer and the knob gearing ten times larger.
bool Modified(const IMouseMod* mod) { return mod && (mod->C || mod->S); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// IControl

IControl::IControl(IKitBase* plug, IRECT rect, int paramIdx, int blendMethod)
    : mHidden(false),
      mTextEntryLength(16),
      mIgnoreHidden(false),
      mText(),
      mPlug(plug),
      mRECT(rect),
      mTargetRECT(rect),
      mParamIdx(paramIdx),
      mValue(0.0),
      mDefaultValue(-1.0),
      mClampLo(0.0),
      mClampHi(1.0),
      mDirty(true),
      mGrayed(false),
      mRedraw(false),
      mDisablePrompt(true),
      mDblAsSingleClick(false),
      mMOWhenGrayed(false),
      mBlend(blendMethod, 1.0f),
      mValueDisplayControl(nullptr),
      mNameDisplayControl(nullptr) {}

IControl::~IControl() = default;

// The prompt opens only on a right click; PromptUserInput also returns while mDisablePrompt is
// set, and the constructor sets it.
void IControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (!mGrayed && mod && mod->R) PromptUserInput();
}

void IControl::OnMouseUp(int x, int y, IMouseMod* mod) {}

void IControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {}

void IControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  // mDefaultValue stays at -1 until the first value arrives through TakeValue, so a double click
  // before that does nothing.
  if (mGrayed || mDefaultValue < 0.0) return;
  mValue = mDefaultValue;
  SetDirty(true);
}

void IControl::OnMouseWheel(int x, int y, IMouseMod* mod, int d) {
  // Steps by 0.01 per notch, or 0.001 with a modifier (d 3 adds 0.03), even on a grayed control;
  // SetDirty(true) clamps the result and pushes it.
  mValue += d * (Modified(mod) ? 0.001 : 0.01);
  SetDirty(true);
}

bool IControl::OnKeyDown(int x, int y, int key) { return false; }

void IControl::OnMouseOver(int x, int y, IMouseMod* mod) {}

void IControl::OnMouseOut() {}

// The first value ever taken becomes both the default and the current value; because mValue then
// equals value, that first call marks nothing dirty.
void IControl::TakeValue(double value, bool devicePath) {
  if (mDefaultValue < 0.0) {
    mDefaultValue = value;
    mValue = value;
  }
  // NaN compares unequal even to itself, and Differs treats any NaN as a change.
  if (Differs(value, mValue)) {
    mValue = value;
    // Hardware values are pushed back through SetParameterFromGUI2. Plug values use
    // SetDirty(false), so they are not sent back to the plug.
    if (devicePath) {
      SetDirty2(true);
    } else {
      SetDirty(false);
    }
    mRedraw = true;
  }
}

void IControl::SetValueFromPlug(double value) { TakeValue(value, false); }

void IControl::SetValueFromHardware(double value) { TakeValue(value, true); }

void IControl::SetValueFromUserInput(double value) {
  if (Differs(value, mValue)) {
    mValue = value;
    SetDirty(true);
    mRedraw = true;
  }
}

void IControl::TextFromTextEntry(const char* text) {}

// A tab switch hides or shows every control of a tab, most of them already in that state and with a
// redraw still pending: a flag is written only when it changes.
void IControl::Hide(bool hide) {
  if (mHidden.load(std::memory_order_relaxed) != hide) mHidden = hide;
  if (!mRedraw.load(std::memory_order_relaxed)) mRedraw = true;
  // Marks the control dirty without a push; as with every SetDirty, mValue is also clamped.
  SetDirty(false);
}

void IControl::GrayOut(bool gray) {
  mGrayed = gray;
  // The weight 0.5 dims bitmaps through mBlend, and DrawText uses the same weight for the text
  // alpha.
  mBlend.mWeight = gray ? 0.5f : 1.0f;
  SetDirty(false);
}

bool IControl::IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }

void IControl::SetDirtyAndPush(bool pushParamToPlug, bool devicePath) {
  // The clamp runs on every dirty mark, including SetDirty(false) from Hide, GrayOut and plug
  // values.
  if (mValue < mClampLo) {
    mValue = mClampLo;
  } else if (mValue > mClampHi) {
    mValue = mClampHi;
  }
  if (!mDirty.load(std::memory_order_relaxed)) mDirty = true;
  // Nothing is pushed without a plug or a parameter; the linked display controls are refreshed
  // only after a push.
  if (!pushParamToPlug || !mPlug || mParamIdx < 0) return;

  if (devicePath) {
    mPlug->SetParameterFromGUI2(mParamIdx, mValue);
  } else {
    mPlug->SetParameterFromGUI(mParamIdx, mValue);
  }
  if (!mValueDisplayControl && !mNameDisplayControl) return;
  IParam* param = GetParam();
  if (!param) return;
  if (mValueDisplayControl) {
    char display[256] = "";
    // The shown text comes from the parameter's own Value() after the push, not from mValue.
    param->GetDisplayForHost(param->Value(), false, display, true);
    mValueDisplayControl->SetTextFromPlug(display);
  }
  if (mNameDisplayControl) mNameDisplayControl->SetTextFromPlug(param->GetNameForHost());
}

void IControl::SetDirty(bool pushParamToPlug) { SetDirtyAndPush(pushParamToPlug, false); }

void IControl::SetDirty2(bool pushParamToPlug) { SetDirtyAndPush(pushParamToPlug, true); }

void IControl::SetClean() {
  mDirty = mRedraw.exchange(false);  // one step: a redraw requested meanwhile is not lost
}

bool IControl::IsDirty() { return mDirty; }

void IControl::OnGUIIdle() {}

void IControl::SetAuxParamValueFromPlug(int auxIdx, double value) {
  AuxParam* aux = GetAuxParam(auxIdx);
  // An index that is out of range, or a value that has not changed, leaves the control as it is.
  if (!aux || !Differs(aux->mValue, value)) return;
  aux->mValue = value;
  SetDirty(false);
  mRedraw = true;
}

// Returns the first aux slot bound to paramIdx, or -1; ControlLayer::SetParameterFromPlug skips
// the control on -1.
int IControl::AuxParamIdx(int paramIdx) const {
  for (int i = 0; i < NAuxParams(); ++i) {
    if (mAuxParams[i].mParamIdx == paramIdx) return i;
  }
  return -1;
}

// The aux value starts at 0.0 until the plug sets it.
void IControl::AddAuxParam(int paramIdx) { mAuxParams.push_back(AuxParam{0.0, paramIdx}); }

IControl::AuxParam* IControl::GetAuxParam(int idx) {
  if (idx < 0 || idx >= NAuxParams()) return nullptr;
  return &mAuxParams[idx];
}

void IControl::SetAllAuxParamsFromGUI() {
  if (!mPlug) return;
  for (const AuxParam& aux : mAuxParams) {
    // Aux slots with a negative parameter index are skipped.
    if (aux.mParamIdx >= 0) mPlug->SetParameterFromGUI(aux.mParamIdx, aux.mValue);
  }
}

IParam* IControl::GetParam() const {
  // The index is checked against the plug's parameter list, so a stale index yields null instead
  // of reading past it.
  if (!mPlug || mParamIdx < 0 || mParamIdx >= static_cast<int>(mPlug->mParams.size())) return nullptr;
  return mPlug->mParams[mParamIdx];
}

IGraphics* IControl::GetGUI() const { return mPlug ? mPlug->GetGUI() : nullptr; }

void IControl::PromptUserInput() {
  if (mParamIdx < 0 || mDisablePrompt) return;
  IParam* param = GetParam();
  if (!param) return;
  IRECT rect = mRECT;
  // A parameter without display texts gets a 30 by 16 entry box centred on the control: L 100, R
  // 140, T 20, B 40 gives cx 120 and cy 30, which makes (105, 22, 135, 38).
  if (param->GetNDisplayTexts() <= 0) {
    const int cx = static_cast<int>((mRECT.L + mRECT.R) * 0.5);
    const int cy = static_cast<int>((mRECT.T + mRECT.B) * 0.5);
    rect = IRECT(cx - 15, cy - 8, cx + 15, cy + 8);
  }
  if (IGraphics* gui = GetGUI()) gui->PromptUserInput(this, param, &rect);
  // The redraw is requested even when there is no GUI to prompt.
  mRedraw = true;
}

void IControl::PromptUserInput(IRECT* rect) {
  if (mParamIdx < 0 || mDisablePrompt || !rect) return;
  IParam* param = GetParam();
  if (!param) return;
  if (IGraphics* gui = GetGUI()) gui->PromptUserInput(this, param, rect);
  mRedraw = true;
}

// ---------------------------------------------------------------------------------------------
// Bitmap, switch and momentary button

IBitmapControl::IBitmapControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                               int blendMethod)
    : IControl(plug, FrameRECT(x, y, *bitmap), paramIdx, blendMethod), mBitmap(*bitmap) {}

// With a parameter index of -1, GetParam returns null and SetDirty never pushes.
IBitmapControl::IBitmapControl(IKitBase* plug, int x, int y, IBitmap* bitmap, int blendMethod)
    : IBitmapControl(plug, x, y, -1, bitmap, blendMethod) {}

int IBitmapControl::FrameForValue() const { return BitmapFrameForValue(mBitmap, mValue); }

bool IBitmapControl::Draw(IGraphics* graphics) {
  return graphics->DrawBitmap(&mBitmap, &mRECT, FrameForValue(), &mBlend);
}

ISwitchControl::ISwitchControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                               int blendMethod)
    : IBitmapControl(plug, x, y, paramIdx, bitmap, blendMethod) {}

void ISwitchControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mGrayed) return;
  // Each click adds one frame step: with N 3 the value goes 0, 0.5, 1, and then 1.5 exceeds 1.001
  // and wraps to 0. The wrap comes before SetDirty clamps, so the top position is reachable. With
  // fewer than 2 frames the step is 1.
  mValue += mBitmap.N < 2 ? 1.0 : 1.0 / (mBitmap.N - 1);
  if (mValue > 1.001) mValue = 0.0;
  SetDirty(true);
}

void ISwitchControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  // The second click of a fast double click steps the switch once more.
  ISwitchControl::OnMouseDown(x, y, mod);
}

IContactControl::IContactControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                 int blendMethod)
    : ISwitchControl(plug, x, y, paramIdx, bitmap, blendMethod) {}

void IContactControl::OnMouseUp(int x, int y, IMouseMod* mod) {
  // Mouse down, inherited from ISwitchControl, steps the value up, and release always drops it
  // back to 0 and pushes, even when grayed.
  mValue = 0.0;
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------------
// Knobs

IKnobControl::IKnobControl(IKitBase* plug, IRECT rect, int paramIdx, EDirection direction,
                           double gearing)
    : IControl(plug, rect, paramIdx), mDirection(direction), mGear(gearing) {}

// The drag in pixels is divided by the control's extent and by the gearing. Vertically the extent
// is T - B, which is negative, so dragging up raises the value: height 50, gearing 4 and dY -10
// add 0.05, or 0.005 with a modifier.
void IKnobControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {
  if (mGrayed) return;
  double gearing = mGear;
  if (Modified(mod)) gearing *= 10.0;
  if (mDirection == kVertical) {
    mValue += static_cast<double>(dY) / static_cast<double>(mRECT.T - mRECT.B) / gearing;
  } else {
    mValue += static_cast<double>(dX) / static_cast<double>(mRECT.R - mRECT.L) / gearing;
  }
  SetDirty(true);
}

IKnobMultiControl::IKnobMultiControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                                     EDirection direction, double gearing)
    : IKnobControl(plug, FrameRECT(x, y, *bitmap), paramIdx, direction, gearing), mBitmap(*bitmap) {}

bool IKnobMultiControl::Draw(IGraphics* graphics) {
  return graphics->DrawBitmap(&mBitmap, &mRECT, BitmapFrameForValue(mBitmap, mValue), &mBlend);
}

// ---------------------------------------------------------------------------------------------
// Fader

namespace {
IRECT FaderRECT(int x, int y, int len, const IBitmap& bitmap, EDirection direction) {
  // The control rectangle spans the whole track: len along the direction, and the bitmap's width
  // or height across it.
  if (direction == kVertical) return IRECT(x, y, x + bitmap.W, y + len);
  return IRECT(x, y, x + len, y + bitmap.H);
}
}  // namespace

IFaderControl::IFaderControl(IKitBase* plug, int x, int y, int len, int paramIdx, IBitmap* bitmap,
                             EDirection direction, bool onlyHandle)
    : IControl(plug, FaderRECT(x, y, len, *bitmap, direction), paramIdx),
      mLen(len),
      mHandleHeadroom(direction == kVertical ? bitmap->H : bitmap->W),
      mBitmap(*bitmap),
      mDirection(direction),
      mOnlyHandle(onlyHandle) {}

IRECT IFaderControl::GetHandleRECT(double value) const {
  if (value < 0.0) value = mValue;
  // A handle as long as the track (or longer) has no room to move.
  const int travel = mLen > mHandleHeadroom ? mLen - mHandleHeadroom : 0;
  // The handle is the full bitmap, not one frame, placed at the track's start before it is offset.
  IRECT r(mRECT.L, mRECT.T, mRECT.L + mBitmap.W, mRECT.T + mBitmap.H);
  if (mDirection == kHorizontal) {
    const int dx = static_cast<int>(value * travel);
    r.L += dx;
    r.R += dx;
  } else {
    // Vertical faders put value 1 at the top: len 100 and headroom 20 give a travel of 80, and
    // value 0.25 moves the handle down 60.
    const int dy = static_cast<int>(travel * (1.0 - value));
    r.T += dy;
    r.B += dy;
  }
  return r;
}

void IFaderControl::SnapToMouse(int x, int y) {
  // The travel is not floored at 0 here, so the guard below is what protects the division.
  const int travel = mLen - mHandleHeadroom;
  if (travel <= 0) return;  // no track to move along: the value stays
  const int half = mHandleHeadroom / 2;
  if (mDirection == kHorizontal) {
    // The mouse is taken as the handle's centre; out-of-track positions give values beyond 0 to 1,
    // and SetDirty clamps them. Horizontally, L 0, headroom 20 and x 50 give (50 - 10) / 80 = 0.5.
    mValue = static_cast<double>(x - half - mRECT.L) / static_cast<double>(travel);
  } else {
    mValue = 1.0 - static_cast<double>(y - half - mRECT.T) / static_cast<double>(travel);
  }
}

void IFaderControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mGrayed) return;
  if (mod && mod->R) {
    PromptUserInput();
    return;
  }
  SnapToMouse(x, y);
  SetDirty(true);
}

void IFaderControl::OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) {
  if (mGrayed) return;
  SnapToMouse(x, y);
  SetDirty(true);
}

bool IFaderControl::Draw(IGraphics* graphics) {
  IRECT handle = GetHandleRECT();
  return graphics->DrawBitmap(&mBitmap, &handle, 1, &mBlend);
}

bool IFaderControl::IsHit(int x, int y) {
  // With mOnlyHandle, only clicks on the handle's current position hit, so clicks on the bare
  // track are ignored.
  if (mOnlyHandle) return GetHandleRECT().Contains(x, y);
  return mTargetRECT.Contains(x, y);
}

// ---------------------------------------------------------------------------------------------
// Text and caption

ITextControl::ITextControl(IKitBase* plug, IRECT rect, IText* style, const char* text)
    : IControl(plug, rect, -1), mStr(text ? text : "") {
  // A null style keeps the default IText.
  if (style) mText = *style;
}

void ITextControl::SetTextFromPlug(const char* text) {
  if (!text) text = "";
  // mStrLock makes the text change, dirty mark and redraw request one step against IsDirty and
  // SetClean, which take the same lock.
  std::lock_guard<std::mutex> lock(mStrLock);
  if (mStr == text) return;
  mStr = text;
  IControl::SetDirty(false);
  // Drawn once more, so a text replaced while a drawing pass read the old one is not lost when
  // that pass sets the control clean.
  mRedraw = true;
}

std::string ITextControl::GetTextForPlug() const {
  std::lock_guard<std::mutex> lock(mStrLock);
  return mStr;
}

void ITextControl::SetClean() {
  std::lock_guard<std::mutex> lock(mStrLock);
  IControl::SetClean();
}

bool ITextControl::IsDirty() {
  std::lock_guard<std::mutex> lock(mStrLock);
  return mDirty;
}

bool ITextControl::DrawText(IGraphics* graphics, const std::string& text) {
  if (text.empty()) return true;
  if (!mGrayed) return graphics->DrawIText(&mText, text.c_str(), &mRECT, false);
  // Grayed like a bitmap: the text's colour laid over what lies under it at the blend's weight.
  IText grayed = mText;
  // Alpha is scaled by the blend weight and rounded: A 255 at weight 0.5 gives 128.
  grayed.mColor.A = int(mText.mColor.A * mBlend.mWeight + 0.5f);
  return graphics->DrawIText(&grayed, text.c_str(), &mRECT, false);
}

bool ITextControl::Draw(IGraphics* graphics) { return DrawText(graphics, GetTextForPlug()); }

ICaptionControl::ICaptionControl(IKitBase* plug, IRECT rect, int paramIdx, IText* style,
                                 bool showParamLabel)
    : ITextControl(plug, rect, style, ""), mShowParamLabel(showParamLabel) {
  // ITextControl passes -1, so the parameter is bound after the base constructor.
  mParamIdx = paramIdx;
}

void ICaptionControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mGrayed) return;
  // A click with no modifier record is ignored.
  if (mod && (mod->L || mod->R)) OpenMenu();
}

void ICaptionControl::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  if (mGrayed) return;
  OpenMenu();
}

void ICaptionControl::OpenMenu() {
  // The menu callback runs only when prompting is enabled, the same condition PromptUserInput
  // checks.
  if (mMenuOpening && !mDisablePrompt) mMenuOpening();
  PromptUserInput();
}

std::string ICaptionControl::CaptionText() const {
  IParam* param = GetParam();
  // Without a valid parameter the caption shows the text last stored in mStr.
  if (!param) return GetTextForPlug();
  char display[256] = "";
  param->GetDisplayForHost(param->Value(), false, display, true);
  std::string text = display;
  if (mShowParamLabel) {
    text += " ";
    text += param->GetLabelForHost();
  }
  return text;
}

bool ICaptionControl::Draw(IGraphics* graphics) {
  std::string text = CaptionText();
  {
    std::lock_guard<std::mutex> lock(mStrLock);
    // Stored so GetTextForPlug returns what was last drawn.
    mStr = text;
  }
  return DrawText(graphics, text);
}

// ---------------------------------------------------------------------------------------------
// Radio buttons

std::vector<IRECT> IRadioButtonsControl::LayOutButtons(const IRECT& rect, int n, int w, int h,
                                                       EDirection direction, bool reverse) {
  std::vector<IRECT> rects;
  if (n <= 0) return rects;
  rects.reserve(n);
  const bool vertical = direction == kVertical;
  const int extent = vertical ? rect.B - rect.T : rect.R - rect.L;
  const int step = vertical ? h : w;
  // A single button has no gap to share.
  const int gap = n > 1 ? static_cast<int>(static_cast<double>(extent - n * step) / (n - 1)) : 0;
  // Forward strips start at the top or left edge; reverse strips end there, so the first button
  // sits at the bottom or right edge and the last one at the top or left edge.
  const int start = vertical ? (reverse ? rect.B - h : rect.T) : (reverse ? rect.R - w : rect.L);
  const int advance = reverse ? -(step + gap) : step + gap;
  for (int i = 0, pos = start; i < n; ++i, pos += advance) {
    if (vertical) {
      rects.emplace_back(rect.L, pos, rect.L + w, pos + h);
    } else {
      rects.emplace_back(pos, rect.T, pos + w, rect.T + h);
    }
  }
  return rects;
}

IRadioButtonsControl::IRadioButtonsControl(IKitBase* plug, IRECT rect, int paramIdx, int nButtons,
                                           IBitmap* bitmap, EDirection direction, bool reverse)
    : IControl(plug, rect, paramIdx), mBitmap(*bitmap) {
  // Each button is the size of one frame of the bitmap.
  mRECTs = LayOutButtons(rect, nButtons, mBitmap.W, mBitmap.H / FrameCount(mBitmap), direction, reverse);
}

int IRadioButtonsControl::SelectedIndex() const {
  const int n = NButtons();
  if (n < 2) return 0;
  // Rounds to the nearest button: 4 buttons at value 0.5 give 3 * 0.5 + 0.5 = 2.0, which is index
  // 2; the result is kept within 0 to n - 1.
  const int i = static_cast<int>((n - 1) * mValue + 0.5);
  return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

void IRadioButtonsControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (mGrayed) return;
  if (mod && mod->R) {
    PromptUserInput();
    return;
  }
  const int n = NButtons();
  for (int i = 0; i < n; ++i) {
    if (mRECTs[i].Contains(x, y)) {
      // Button i sets i / (n - 1). A click outside every button keeps the value, but it is still
      // pushed.
      mValue = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
      break;
    }
  }
  SetDirty(true);
}

bool IRadioButtonsControl::Draw(IGraphics* graphics) {
  const int selected = SelectedIndex();
  for (int i = 0; i < NButtons(); ++i) {
    // The selected button draws frame 2, and every other button draws frame 1.
    graphics->DrawBitmap(&mBitmap, &mRECTs[i], i == selected ? 2 : 1, &mBlend);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Bitmap overlay

IBitmapOverlayControl::IBitmapOverlayControl(IKitBase* plug, int x, int y, int paramIdx,
                                             IBitmap* bitmap, IRECT targetArea)
    : ISwitchControl(plug, x, y, paramIdx, bitmap), mTargetArea(targetArea) {}

bool IBitmapOverlayControl::Draw(IGraphics* graphics) {
  // Below 0.5 nothing is drawn and the hit area becomes mTargetArea; otherwise it is the bitmap's
  // own rectangle. The hit area therefore follows the state at the last draw.
  if (mValue < 0.5) {
    mTargetRECT = mTargetArea;
    return true;
  }
  mTargetRECT = mRECT;
  return IBitmapControl::Draw(graphics);
}
