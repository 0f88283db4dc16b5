#pragma once
// A windowless stand-in for the parts of the host system's view toolkit that the editor's view back
// end uses: reference-counted objects, views and windows with their event entries, the current
// drawing context, the main run loop with repeating timers, the main display's cursor and the
// system version. Nothing is put on a screen: a program or test injects events in view coordinates,
// ticks the run loop and reads the pixels that the view drew into its surface.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Reference counting in the toolkit's manner: an object starts with one reference, which its
// creator holds; Release at zero deletes it.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  void Retain() { ++mRefs; }
  void Release() {
    if (--mRefs == 0) delete this;
  }
  int RetainCount() const { return mRefs; }

 protected:
  virtual ~Object() = default;

 private:
  int mRefs = 1;
};

struct Point {
  double x = 0, y = 0;
};
struct Size {
  double width = 0, height = 0;
};
// In view coordinates: origin at the bottom left, y counts upward (unless a view is flipped).
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool IsEmpty() const { return width <= 0 || height <= 0; }
  Rect Union(const Rect& o) const;
  Rect Intersection(const Rect& o) const;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Modifier keys of an event.
enum ModifierFlags : unsigned {
  kShiftKeyMask = 1u << 17,
  kControlKeyMask = 1u << 18,
  kOptionKeyMask = 1u << 19,
  kCommandKeyMask = 1u << 20,
};

// A mouse event; the location is given in the coordinates of the view that receives it.
struct MouseEvent {
  Point location;
  unsigned modifiers = 0;
  int clickCount = 1;
  double deltaX = 0, deltaY = 0;  // wheel
};

// A key event: the virtual key code and the characters the key produced.
struct KeyEvent {
  int keyCode = 0;
  std::string characters;  // UTF-8
  unsigned modifiers = 0;
};

// Pixels that a view was drawn into: top row first, 0xAARRGGBB.
struct Surface {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  void Resize(int w, int h);
  uint32_t At(int x, int yFromTop) const { return pixels[static_cast<size_t>(yFromTop) * width + x]; }
};

// Saves a surface as an 8-bit RGBA PNG file. False (and a log line) when the file cannot be written.
bool WriteSurfacePNG(const Surface& surface, const std::string& path);

// The drawing context in force while a view draws: the surface, the area being drawn (view
// coordinates) and whether y counts downward.
struct DrawContext {
  Surface* surface = nullptr;
  Rect clip;
  bool flipped = false;
  int viewHeight = 0;
};
// The current context, or none outside a draw.
DrawContext* CurrentContext();
// Draws a top-row-first 0xAARRGGBB image with its top-left corner at the surface's top left,
// limited to the image size given and to the context's clip. Alpha is copied, not blended.
void ContextDrawImage(DrawContext* ctx, const uint32_t* pixels, int width, int height, int strideInPixels);

// Makes a context current for the life of a scope.
class ScopedContext {
 public:
  explicit ScopedContext(DrawContext* ctx);
  ~ScopedContext();

 private:
  DrawContext* mPrevious;
};

class Window;

// A view: a rectangle in its superview with subviews, a place in the responder chain and event
// entries. The default event entries pass the event on to the next responder (the superview, or
// the window, which counts what reached it).
class View : public Object {
 public:
  explicit View(const Rect& frame);

  const Rect& Frame() const { return mFrame; }
  virtual void SetFrameSize(const Size& size);
  void SetFrameOrigin(const Point& origin) { mFrame.x = origin.x; mFrame.y = origin.y; }
  Rect Bounds() const { return Rect{0, 0, mFrame.width, mFrame.height}; }
  virtual bool IsFlipped() const { return false; }

  // The superview retains its subviews.
  void AddSubview(View* view);
  // Leaves the superview, which releases this view (possibly the last reference).
  virtual void RemoveFromSuperview();
  View* Superview() const { return mSuperview; }
  const std::vector<View*>& Subviews() const { return mSubviews; }
  Window* GetWindow() const;
  // Called after the view was put into a window or taken out of it.
  virtual void ViewDidMoveToWindow() {}

  // Redrawing: the invalid area collects until the system draws it.
  void SetNeedsDisplayInRect(const Rect& r);
  void SetNeedsDisplay(bool needs);
  const Rect& InvalidRect() const { return mInvalid; }
  // What the system does on its next display pass: DrawRect with the invalid area (clipped to the
  // bounds) into this view's surface, with that context current. False when nothing was invalid.
  bool DisplayIfNeeded();
  virtual void DrawRect(const Rect& dirty) {}
  Surface& GetSurface() { return mSurface; }

  // Event entries.
  virtual bool AcceptsFirstMouse(const MouseEvent&) { return false; }
  virtual bool AcceptsFirstResponder() { return false; }
  // The window gave the keyboard focus to another view.
  virtual void ResignFirstResponder() {}
  virtual void MouseDown(const MouseEvent& e);
  virtual void RightMouseDown(const MouseEvent& e);
  virtual void MouseUp(const MouseEvent& e);
  virtual void RightMouseUp(const MouseEvent& e);
  virtual void MouseDragged(const MouseEvent& e);
  virtual void RightMouseDragged(const MouseEvent& e);
  virtual void MouseMoved(const MouseEvent& e);
  virtual void ScrollWheel(const MouseEvent& e);
  virtual void KeyDown(const KeyEvent& e);

 protected:
  ~View() override;
  void SetWindowInternal(Window* w);
  friend class Window;

  Rect mFrame;
  Rect mInvalid;
  View* mSuperview = nullptr;
  Window* mWindow = nullptr;
  std::vector<View*> mSubviews;  // retained
  Surface mSurface;
};

// A window with a content view. It counts the events that reached the end of the responder chain.
class Window : public Object {
 public:
  explicit Window(const Rect& contentRect, bool borderless = false);

  View* ContentView() const { return mContentView; }
  virtual bool CanBecomeKeyWindow() { return !mBorderless; }
  void MakeKeyWindow();
  bool IsKeyWindow() const { return mKey; }
  // The previous first responder is told that it lost the focus.
  bool MakeFirstResponder(View* view);
  // What the window does with a mouse-down before the view gets it: a view that accepts the focus
  // becomes the first responder.
  void PrepareMouseDown(View* view);
  View* FirstResponder() const { return mFirstResponder; }
  void SetAcceptsMouseMovedEvents(bool on) { mAcceptsMouseMoved = on; }
  bool AcceptsMouseMovedEvents() const { return mAcceptsMouseMoved; }

  // Child windows are retained until removed.
  void AddChildWindow(Window* child);
  void RemoveChildWindow(Window* child);
  const std::vector<Window*>& ChildWindows() const { return mChildren; }
  void OrderFront() { mVisible = true; }
  void OrderOut() { mVisible = false; }
  bool IsVisible() const { return mVisible; }
  void Close() { mVisible = false; mClosed = true; }
  bool IsClosed() const { return mClosed; }
  void SetOpaque(bool on) { mOpaque = on; }
  void SetHasShadow(bool on) { mShadow = on; }
  void SetReleasedWhenClosed(bool on) { mReleasedWhenClosed = on; }
  const Rect& ContentRect() const { return mContentRect; }

  int UnhandledMouseEvents() const { return mUnhandledMouse; }
  int UnhandledKeyEvents() const { return mUnhandledKeys; }
  void NoteUnhandledMouse() { ++mUnhandledMouse; }
  void NoteUnhandledKey() { ++mUnhandledKeys; }

 protected:
  ~Window() override;

 private:
  Rect mContentRect;
  bool mBorderless;
  View* mContentView;
  View* mFirstResponder = nullptr;
  std::vector<Window*> mChildren;
  bool mKey = false, mVisible = false, mClosed = false, mOpaque = true, mShadow = true;
  bool mReleasedWhenClosed = true, mAcceptsMouseMoved = false;
  int mUnhandledMouse = 0, mUnhandledKeys = 0;
};

// Keys and mouse events that no view took, counted per process (for views that are in no window).
int UnhandledEventCount();
void ResetUnhandledEventCount();

// A repeating (or one-shot) timer on the main run loop. The run loop retains scheduled timers until
// they are invalidated.
class Timer : public Object {
 public:
  using Callback = std::function<void(Timer*)>;
  // Creates the timer and adds it to the main run loop. A first delay of 0 fires at the first tick.
  static Timer* Schedule(double intervalSeconds, bool repeats, Callback callback);
  double Interval() const { return mInterval; }
  bool IsValid() const { return mValid; }
  void Invalidate();
  // Runs the callback once when the timer is valid; a one-shot timer then becomes invalid.
  void Fire();
  int FireCount() const { return mFires; }

 private:
  Timer(double interval, bool repeats, Callback cb) : mInterval(interval), mRepeats(repeats), mCallback(std::move(cb)) {}
  double mInterval;
  bool mRepeats;
  Callback mCallback;
  bool mValid = true;
  int mFires = 0;
};

// The system's display pass: every view that needs display draws its invalid area. Returns how
// many views drew. A view released before the pass is not kept for it: it is freed at once.
int DisplayPass();

// The main thread's run loop, driven by hand: each tick fires every valid timer once, then runs a
// display pass.
class RunLoop {
 public:
  static RunLoop& Main();
  void Add(Timer* timer);     // retains
  void Remove(Timer* timer);  // releases
  // Fires every timer that was scheduled when the tick began, once; returns how many fired.
  int Tick();
  size_t TimerCount() const { return mTimers.size(); }

 private:
  std::vector<Timer*> mTimers;
};

// The main display's cursor (coordinates from the top left of the display).
class Display {
 public:
  static Display& Main();
  bool HideCursor();
  bool ShowCursor();
  bool MoveCursor(const Point& p);
  bool CursorHidden() const { return mHidden; }
  Point CursorPosition() const { return mCursor; }
  // The mouse location as the system reports it: origin at the bottom left of the display.
  Point MouseLocation() const { return Point{mCursor.x, mHeight - mCursor.y}; }
  double Height() const { return mHeight; }
  // Tests move the mouse and may make the cursor calls fail.
  void SetCursorPosition(const Point& p) { mCursor = p; }
  void SetFailCursorCalls(bool fail) { mFail = fail; }
  double BackingScaleFactor() const { return mScale; }
  void SetBackingScaleFactor(double s) { mScale = s; }
  void SetArrowCursor() { ++mArrowCursorSets; }
  int ArrowCursorSets() const { return mArrowCursorSets; }

 private:
  bool mHidden = false, mFail = false;
  Point mCursor{400, 300};
  double mHeight = 1080, mScale = 1.0;
  int mArrowCursorSets = 0;
};

// Loads the application environment; counts the calls.
void ApplicationLoad();
int ApplicationLoadCount();

// The view factory protocol through which a host asks a plug-in for its view. The audio unit is the
// host's handle of the component instance.
class ViewFactory : public Object {
 public:
  // A new view (the caller holds one reference), or null.
  virtual View* UiViewForAudioUnit(void* audioUnit, Size preferredSize) = 0;
  virtual unsigned InterfaceVersion() = 0;
  virtual std::string Description() = 0;
};

// View factory classes by name, as a host finds the factory class that a plug-in names.
using ViewFactoryMaker = std::function<ViewFactory*()>;
void RegisterViewFactoryClass(const std::string& className, ViewFactoryMaker maker);
// A new factory object of that class (one reference for the caller), or null for an unknown name.
ViewFactory* MakeViewFactory(const std::string& className);

}  // namespace platform
