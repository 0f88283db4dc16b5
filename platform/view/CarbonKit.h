#pragma once
// A windowless stand-in for the older windowing interface that some hosts still open plug-in
// editors in: windows with controls (a content view in compositing windows, a root control in the
// others), event handlers that answer eventNotHandledErr for what they leave alone, event-loop
// timers (the run loop's Timer) and a single-line edit control. Coordinates count downward from the
// top left of the window's content.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ViewKit.h"
#include "ViewTextField.h"

namespace platform {

constexpr int32_t kCarbonNoErr = 0;
constexpr int32_t kEventNotHandledErr = -9874;
constexpr int32_t kCarbonParamErr = -50;

enum class CarbonEventKind {
  kMouseDown,
  kMouseUp,
  kMouseMoved,
  kMouseDragged,
  kMouseWheelMoved,
  kRawKeyDown,
  kWindowDeactivated,
  kControlDraw,
};

enum CarbonModifiers : unsigned {
  kCarbonCmdKey = 1u << 8,
  kCarbonShiftKey = 1u << 9,
  kCarbonOptionKey = 1u << 11,
  kCarbonControlKey = 1u << 12,
};

struct CarbonEvent {
  CarbonEventKind kind = CarbonEventKind::kMouseDown;
  Point windowLocation;  // mouse events: position in the window's content
  int button = 1;        // 1 primary, 2 secondary
  unsigned modifiers = 0;
  int clickCount = 1;
  int wheelAxis = 1;  // 0 x, 1 y
  int wheelDelta = 0;
  unsigned char charCode = 0;  // key events
  int virtualKey = 0;
  bool hasShape = false;  // draw events
  Rect shapeBounds;       // y downward
  DrawContext* context = nullptr;
};

using CarbonHandler = std::function<int32_t(CarbonEvent&)>;

class CarbonWindow;

// A control: a rectangle in its parent (y downward) with sub-controls and event handlers.
class CarbonControl : public Object {
 public:
  enum Kind { kContentView, kRootControl, kUserPane, kEditText };
  CarbonControl(Kind kind, const Rect& frame);
  Kind GetKind() const { return mKind; }
  const Rect& Frame() const { return mFrame; }
  void SetFrame(const Rect& r) { mFrame = r; }
  // The frame in window coordinates.
  Rect WindowFrame() const;
  Point ConvertFromWindow(const Point& p) const;

  // The parent retains its sub-controls.
  void AddSubControl(CarbonControl* c);
  void RemoveFromParent();
  CarbonControl* Parent() const { return mParent; }
  const std::vector<CarbonControl*>& SubControls() const { return mChildren; }
  CarbonWindow* Window() const;

  bool IsVisible() const { return mVisible; }
  void SetVisible(bool on) { mVisible = on; }

  // Handlers run newest first; the first answer other than eventNotHandledErr ends the walk.
  int InstallHandler(CarbonHandler handler);
  void RemoveHandler(int id);
  size_t HandlerCount() const { return mHandlers.size(); }
  int32_t SendEvent(CarbonEvent& e);

  void Invalidate(const Rect& r) { mInvalid = mInvalid.Union(r); ++mInvalidations; }
  const Rect& InvalidArea() const { return mInvalid; }
  int Invalidations() const { return mInvalidations; }
  // The system draws the control in a compositing window: a draw event with the invalid area as
  // its shape (or no shape when whole is set) and a context on the window's surface.
  int32_t Draw(bool whole = false);

 protected:
  ~CarbonControl() override;
  friend class CarbonWindow;

  Kind mKind;
  Rect mFrame;
  CarbonControl* mParent = nullptr;
  CarbonWindow* mWindow = nullptr;  // set on the window's own top control
  std::vector<CarbonControl*> mChildren;
  bool mVisible = true;
  struct H {
    int id;
    CarbonHandler fn;
  };
  std::vector<H> mHandlers;
  int mNextHandler = 1;
  Rect mInvalid;
  int mInvalidations = 0;
};

// A single-line Unicode edit control. Keys reach its handlers first; a key they leave alone is
// typed (backspace and delete remove the last character, arrows move nothing here).
class CarbonEditText : public CarbonControl {
 public:
  CarbonEditText(const Rect& frame, const std::string& text);
  const std::string& Text() const { return mText; }
  void SetText(const std::string& t) { mText = t; }
  void SelectAll() { mAllSelected = true; }
  bool AllSelected() const { return mAllSelected; }
  void SetFont(const std::string& family, int size) { mFontFamily = family; mFontSize = size; }
  const std::string& FontFamily() const { return mFontFamily; }
  int FontSize() const { return mFontSize; }
  void SetAlignment(TextAlignment a) { mAlign = a; }
  TextAlignment Alignment() const { return mAlign; }
  // One key press; returns what the handlers answered.
  int32_t PressKey(unsigned char charCode, int virtualKey = 0);
  // Types each byte of the text as a key press.
  void TypeText(const std::string& text);

 private:
  std::string mText, mFontFamily;
  int mFontSize = 12;
  TextAlignment mAlign = TextAlignment::kLeft;
  bool mAllSelected = false;
};

class CarbonWindow : public Object {
 public:
  CarbonWindow(int width, int height, bool compositing, bool withRootControl = false);

  bool IsCompositing() const { return mCompositing; }
  Point Position() const { return mPosition; }  // of the content's top left, on the screen
  void SetPosition(const Point& p) { mPosition = p; }
  Size ContentSize() const { return mSize; }
  bool SetContentSize(int w, int h);
  // Compositing windows have a content view; the others a root control once one was made.
  CarbonControl* ContentView() const { return mCompositing ? mTop : nullptr; }
  CarbonControl* RootControl() const { return mCompositing ? nullptr : mTop; }
  CarbonControl* CreateRootControl();

  int InstallHandler(CarbonHandler handler) { return mHandlerHost->InstallHandler(std::move(handler)); }
  void RemoveHandler(int id) { mHandlerHost->RemoveHandler(id); }
  size_t HandlerCount() const { return mHandlerHost->HandlerCount(); }
  // Delivers a window event (mouse, key, deactivation) to the window's handlers.
  int32_t SendEvent(CarbonEvent& e) { return mHandlerHost->SendEvent(e); }

  // The keyboard focus and the user focus window.
  void SetKeyboardFocus(CarbonControl* c) { mFocus = c; }
  CarbonControl* KeyboardFocus() const { return mFocus; }
  void SetUserFocus(bool on) { mUserFocus = on; }
  bool HasUserFocus() const { return mUserFocus; }

  // Non-compositing redraw: every control of the window gets a draw event (counted); a drawing
  // context on the window's port.
  void UpdateControls();
  int ControlUpdates() const { return mUpdates; }
  DrawContext* BeginPortContext();
  void EndPortContext();
  Surface& GetSurface() { return mSurface; }

 protected:
  ~CarbonWindow() override;

 private:
  bool mCompositing;
  Point mPosition{100, 100};
  Size mSize;
  CarbonControl* mTop = nullptr;
  CarbonControl* mHandlerHost;
  CarbonControl* mFocus = nullptr;
  bool mUserFocus = false;
  int mUpdates = 0;
  Surface mSurface;
  DrawContext mPortContext;
  bool mPortOpen = false;
};

}  // namespace platform
