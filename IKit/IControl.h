#pragma once
// The control base and the standard controls of the panel. A control is a rectangle on the editor
// with a normalised value 0..1, bound to at most one parameter of the plug-in. Values move along
// three paths:
//   plug-in to control  SetValueFromPlug                     shows the value, calls nothing back
//   panel to plug-in    mouse / SetValueFromUserInput, SetDirty(true)
//                                                             -> IKitBase::SetParameterFromGUI
//   device to plug-in   SetValueFromHardware, SetDirty2(true) -> IKitBase::SetParameterFromGUI2
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

class IKitBase;
class IGraphics;
class IParam;
class ITextControl;

class IControl {
 public:
  IControl(IKitBase* plug, IRECT rect, int paramIdx = -1, int blendMethod = 0);
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // Mouse and keys (main thread).
  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int x, int y, IMouseMod* mod);
  virtual void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod);
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  virtual void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  virtual bool OnKeyDown(int x, int y, int key);
  virtual void OnMouseOver(int x, int y, IMouseMod* mod);
  virtual void OnMouseOut();

  virtual bool Draw(IGraphics* graphics) = 0;

  // Plug-in to control: the first value also becomes the default; a different value makes the
  // control dirty and requests a redraw. Nothing is pushed back. Any thread.
  virtual void SetValueFromPlug(double value);
  // Device to plug-in: like SetValueFromPlug, but a different value is pushed through
  // IKitBase::SetParameterFromGUI2, so it reaches OnParamChange2 and never OnParamChange.
  virtual void SetValueFromHardware(double value);
  virtual void TextFromTextEntry(const char* text);

  virtual void Hide(bool hide);
  virtual void GrayOut(bool gray);
  virtual bool IsHit(int x, int y);

  // Clamp into mClampLo..mClampHi, mark dirty, and with pushParamToPlug push the value through
  // IKitBase::SetParameterFromGUI (SetDirty) or SetParameterFromGUI2 (SetDirty2).
  virtual void SetDirty(bool pushParamToPlug = true);
  virtual void SetDirty2(bool pushParamToPlug = true);
  // After each drawing pass: mDirty := mRedraw, mRedraw := false.
  virtual void SetClean();
  virtual bool IsDirty();
  virtual void OnGUIIdle();
  virtual void SetAuxParamValueFromPlug(int auxIdx, double value);

  // Panel to plug-in: a different (or not-a-number) value is stored, pushed and redrawn twice.
  void SetValueFromUserInput(double value);
  // Value menu or text entry for the bound parameter (nothing when prompting is disabled).
  void PromptUserInput();
  void PromptUserInput(IRECT* rect);

  struct AuxParam {
    double mValue;
    int mParamIdx;
  };
  int AuxParamIdx(int paramIdx) const;
  void AddAuxParam(int paramIdx);
  AuxParam* GetAuxParam(int idx);
  int NAuxParams() const { return static_cast<int>(mAuxParams.size()); }
  void SetAllAuxParamsFromGUI();

  // Accessors; the fields below are also used directly.
  int ParamIdx() const { return mParamIdx; }
  IRECT* GetRECT() { return &mRECT; }
  IRECT* GetTargetRECT() { return &mTargetRECT; }
  void SetTargetArea(IRECT rect) { mTargetRECT = rect; }
  double GetValue() const { return mValue; }
  IText* GetText() { return &mText; }
  bool IsHidden() const { return mHidden; }
  bool IsGrayed() const { return mGrayed; }
  bool GetMOWhenGrayed() const { return mMOWhenGrayed; }
  bool GetIgnoreHidden() const { return mIgnoreHidden; }
  void SetIgnoreHidden(bool ignore) { mIgnoreHidden = ignore; }
  bool GetDblAsSingleClick() const { return mDblAsSingleClick; }
  void Clamp(double lo, double hi) { mClampLo = lo; mClampHi = hi; }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetValueDisplayControl(ITextControl* control) { mValueDisplayControl = control; }
  void SetNameDisplayControl(ITextControl* control) { mNameDisplayControl = control; }

  // The bound parameter, or none when the control has no plug-in or no (existing) parameter.
  IParam* GetParam() const;
  // The GUI of the plug-in, or none.
  IGraphics* GetGUI() const;

  // Visibility and the redraw flags are set from whichever thread hides a control or changes its
  // value (the main thread, the transfer jobs, the MIDI input) and read and cleared by the main
  // thread's drawing pass, hit-testing and dirty poll without a lock.
  std::atomic<bool> mHidden;
  int mTextEntryLength;
  bool mIgnoreHidden;
  IText mText;
  IKitBase* mPlug;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  std::vector<AuxParam> mAuxParams;
  double mValue;
  double mDefaultValue;
  double mClampLo, mClampHi;
  std::atomic<bool> mDirty;  // set by SetDirty and Hide, cleared by SetClean
  bool mGrayed;
  std::atomic<bool> mRedraw;  // set by value changes and Hide, taken by SetClean
  bool mDisablePrompt;
  bool mDblAsSingleClick;
  bool mMOWhenGrayed;
  IChannelBlend mBlend;
  ITextControl* mValueDisplayControl;
  ITextControl* mNameDisplayControl;

 protected:
  // Shared tail of SetDirty and SetDirty2.
  void SetDirtyAndPush(bool pushParamToPlug, bool devicePath);
  // Shared body of SetValueFromPlug and SetValueFromHardware.
  void TakeValue(double value, bool devicePath);
};

// Shows one frame of a bitmap, chosen from the value.
class IBitmapControl : public IControl {
 public:
  IBitmapControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, int blendMethod = 0);
  // A control without parameter that shows the bitmap (frame 1).
  IBitmapControl(IKitBase* plug, int x, int y, IBitmap* bitmap, int blendMethod = 0);
  bool Draw(IGraphics* graphics) override;

  // The 1-based frame that the value selects.
  int FrameForValue() const;

  IBitmap mBitmap;
};

// Steps through the frames on every click and wraps to 0 after the last.
class ISwitchControl : public IBitmapControl {
 public:
  ISwitchControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, int blendMethod = 0);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
};

// Momentary button: returns to 0 on mouse-up (also while grayed) and pushes that 0.
class IContactControl : public ISwitchControl {
 public:
  IContactControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, int blendMethod = 0);
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
};

// Knob turned by dragging: one control height (or width) of travel changes the value by 1 / gear,
// ten times slower with Shift or Control.
class IKnobControl : public IControl {
 public:
  IKnobControl(IKitBase* plug, IRECT rect, int paramIdx, EDirection direction = kVertical,
               double gearing = 4.0);
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;

  EDirection mDirection;
  double mGear;
};

class IKnobMultiControl : public IKnobControl {
 public:
  IKnobMultiControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap,
                    EDirection direction = kVertical, double gearing = 4.0);
  bool Draw(IGraphics* graphics) override;

  IBitmap mBitmap;
};

// Slider: a handle moved along a track of mLen pixels; the handle follows the mouse.
class IFaderControl : public IControl {
 public:
  IFaderControl(IKitBase* plug, int x, int y, int len, int paramIdx, IBitmap* bitmap,
                EDirection direction = kVertical, bool onlyHandle = false);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;
  bool IsHit(int x, int y) override;

  int GetLength() const { return mLen; }
  int GetHandleHeadroom() const { return mHandleHeadroom; }
  // The handle's rectangle for a value; a negative value means the current one.
  IRECT GetHandleRECT(double value = -1.0) const;
  // Sets the value from an absolute mouse position (SetDirty then clamps it).
  void SnapToMouse(int x, int y);

  int mLen;
  int mHandleHeadroom;
  IBitmap mBitmap;
  EDirection mDirection;
  bool mOnlyHandle;
};

// A text over a rectangle. The text may be replaced from any thread while the main thread draws it:
// every access to it goes through mStrLock, and drawing works on a copy.
class ITextControl : public IControl {
 public:
  ITextControl(IKitBase* plug, IRECT rect, IText* style, const char* text = "");
  bool Draw(IGraphics* graphics) override;
  void SetClean() override;
  bool IsDirty() override;

  // Replaces the text when it differs and flags the control for drawing; pushes nothing.
  void SetTextFromPlug(const char* text);
  void SetTextFromPlug(const std::string& text) { SetTextFromPlug(text.c_str()); }
  void ClearTextFromPlug() { SetTextFromPlug(""); }
  // A copy of the text shown.
  std::string GetTextForPlug() const;

 protected:
  // Draws a copy of the current text in mRECT with mText; a grayed control draws it with its colour
  // at the weight a grayed bitmap has (half), over what lies under it.
  bool DrawText(IGraphics* graphics, const std::string& text);

  mutable std::mutex mStrLock;
  std::string mStr;
};

// Shows the bound parameter's display text (and label); a click prompts for a new value.
class ICaptionControl : public ITextControl {
 public:
  ICaptionControl(IKitBase* plug, IRECT rect, int paramIdx, IText* style, bool showParamLabel = true);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  // The text the control shows for the bound parameter's current value.
  std::string CaptionText() const;

  // What a click does: mMenuOpening, then the prompt for a new value (the menu of the parameter's
  // display texts, or a text entry).
  void OpenMenu();

  bool mShowParamLabel;
  // Called on the GUI thread when a click is about to open the control's menu, before the menu's
  // items are taken from the parameter's display texts: a menu whose entries change while the editor
  // is open makes them here. Empty for most controls.
  std::function<void()> mMenuOpening;
};

// A strip of n buttons laid out inside the rectangle; one of them is selected by the value.
class IRadioButtonsControl : public IControl {
 public:
  IRadioButtonsControl(IKitBase* plug, IRECT rect, int paramIdx, int nButtons, IBitmap* bitmap,
                       EDirection direction = kVertical, bool reverse = false);
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  int NButtons() const { return static_cast<int>(mRECTs.size()); }
  // The selected button: int((n - 1) x value + 0.5) limited to 0..n - 1.
  int SelectedIndex() const;

  // The button rectangles of a strip of n buttons of w x h pixels inside rect.
  static std::vector<IRECT> LayOutButtons(const IRECT& rect, int n, int w, int h,
                                          EDirection direction, bool reverse);

  std::vector<IRECT> mRECTs;
  IBitmap mBitmap;
};

// A switch that is drawn, and hit over its own rectangle, only at a value of 0.5 or more; below
// that it is invisible and hit over mTargetArea.
class IBitmapOverlayControl : public ISwitchControl {
 public:
  IBitmapOverlayControl(IKitBase* plug, int x, int y, int paramIdx, IBitmap* bitmap, IRECT targetArea);
  bool Draw(IGraphics* graphics) override;

  IRECT mTargetArea;
};
