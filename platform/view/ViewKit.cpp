/*
 * Holds the view toolkit's core. It has rectangle maths, pixel surfaces and one current drawing
 * context set by ScopedContext. Views form a tree in which parents retain subviews, and a view
 * asks for redrawing through a list of pending views that DisplayPass drains. Mouse and key events
 * bubble up to superviews and are counted as unhandled at the top. Windows own a content view and
 * retained child windows. Timers are retained by the main run loop, whose Tick fires each valid
 * timer and then runs a display pass. It also keeps cursor state and a registry of view factory
 * makers by class name.
 */
#include "ViewKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "KitBitmap.h"
#include "KitPNG.h"
#include "PlatformLog.h"

namespace platform {

Rect Rect::Union(const Rect& o) const {
  // Empty rects drop out: (0,0,10,10) with (5,5,10,10) gives (0,0,15,15).
  if (IsEmpty()) return o;
  if (o.IsEmpty()) return *this;
  double l = std::min(x, o.x), b = std::min(y, o.y);
  double r = std::max(x + width, o.x + o.width), t = std::max(y + height, o.y + o.height);
  return Rect{l, b, r - l, t - b};
}

Rect Rect::Intersection(const Rect& o) const {
  double l = std::max(x, o.x), b = std::max(y, o.y);
  double r = std::min(x + width, o.x + o.width), t = std::min(y + height, o.y + o.height);
  // Rects that only touch give an empty result: (0,0,10,10) with (10,0,5,5) has r equal to l.
  if (r <= l || t <= b) return Rect{};
  return Rect{l, b, r - l, t - b};
}

void Surface::Resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  // Negative sizes clamp to 0, and old pixels are discarded as all zero.
  pixels.assign(static_cast<size_t>(width) * height, 0);
}

bool WriteSurfacePNG(const Surface& surface, const std::string& path) {
  if (surface.width <= 0 || surface.height <= 0) {
    Log("cannot write an empty picture to %s", path.c_str());
    return false;
  }
  KitMemBitmap bitmap(surface.width, surface.height);
  std::copy(surface.pixels.begin(), surface.pixels.end(), bitmap.getBits());
  return KitWritePNG(&bitmap, path.c_str());
}

namespace {
// One process-wide pointer; ScopedContext saves and restores it, so nested scopes must end in
// reverse order.
DrawContext* gCurrent = nullptr;
int gUnhandled = 0;
int gAppLoads = 0;
std::map<std::string, ViewFactoryMaker>& Factories() {
  static std::map<std::string, ViewFactoryMaker> m;
  return m;
}
}  // namespace

DrawContext* CurrentContext() { return gCurrent; }

ScopedContext::ScopedContext(DrawContext* ctx) : mPrevious(gCurrent) { gCurrent = ctx; }
ScopedContext::~ScopedContext() { gCurrent = mPrevious; }

void ContextDrawImage(DrawContext* ctx, const uint32_t* pixels, int width, int height, int stride) {
  if (!ctx || !ctx->surface || !pixels) return;
  Surface& s = *ctx->surface;
  // The clip in rows counted from the top of the surface.
  int x0 = 0, x1 = s.width, y0 = 0, y1 = s.height;
  // An unflipped clip counts y from the bottom: with viewHeight 100 and a clip at y 10, height 20,
  // rows 70 to 90 are copied.
  if (!ctx->clip.IsEmpty()) {
    x0 = std::max(0, static_cast<int>(std::floor(ctx->clip.x)));
    x1 = std::min(s.width, static_cast<int>(std::ceil(ctx->clip.x + ctx->clip.width)));
    double top = ctx->flipped ? ctx->clip.y : ctx->viewHeight - (ctx->clip.y + ctx->clip.height);
    y0 = std::max(0, static_cast<int>(std::floor(top)));
    y1 = std::min(s.height, static_cast<int>(std::ceil(top + ctx->clip.height)));
  }
  // The image sits at the surface origin. Only the overlap of clip, surface and image is copied,
  // reading rows that are stride pixels apart.
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) s.pixels[static_cast<size_t>(y) * s.width + x] = pixels[static_cast<size_t>(y) * stride + x];
}

// ---- View

View::View(const Rect& frame) : mFrame(frame) {
  // Fractions of the frame size are truncated for the surface.
  mSurface.Resize(static_cast<int>(frame.width), static_cast<int>(frame.height));
}

static void ForgetNeedsDisplay(View* v);

View::~View() {
  // The view leaves the pending list before anything else, so DisplayPass never reaches a freed
  // view.
  ForgetNeedsDisplay(this);
  for (View* v : mSubviews) {
    v->mSuperview = nullptr;
    v->Release();
  }
}

void View::SetFrameSize(const Size& size) {
  mFrame.width = size.width;
  mFrame.height = size.height;
  mSurface.Resize(static_cast<int>(size.width), static_cast<int>(size.height));
}

// The recursion stops at a view whose window did not change, such as one that has its own window.
// Any view in the subtree that was the old window's first responder loses that role.
static void NotifyWindowChange(View* v, Window* before) {
  if (v->GetWindow() == before) return;
  if (before && before->FirstResponder() == v) before->MakeFirstResponder(nullptr);
  v->ViewDidMoveToWindow();
  for (View* s : v->Subviews()) NotifyWindowChange(s, before);
}

void View::AddSubview(View* view) {
  if (!view || view->mSuperview == this) return;
  // The retain comes first, as with controls. The old window is read after detaching, so it is the
  // window the view had just before joining.
  view->Retain();
  if (view->mSuperview) view->RemoveFromSuperview();
  Window* before = view->GetWindow();
  mSubviews.push_back(view);
  view->mSuperview = this;
  NotifyWindowChange(view, before);
}

void View::RemoveFromSuperview() {
  View* parent = mSuperview;
  if (!parent) return;
  Window* before = GetWindow();
  auto it = std::find(parent->mSubviews.begin(), parent->mSubviews.end(), this);
  if (it != parent->mSubviews.end()) parent->mSubviews.erase(it);
  mSuperview = nullptr;
  // The notification runs while the view is still retained; the Release that follows may be its
  // last.
  NotifyWindowChange(this, before);
  Release();
}

Window* View::GetWindow() const {
  if (mWindow) return mWindow;
  return mSuperview ? mSuperview->GetWindow() : nullptr;
}

void View::SetWindowInternal(Window* w) {
  Window* before = GetWindow();
  mWindow = w;
  NotifyWindowChange(this, before);
}

// The views waiting for the next display pass. The list does not keep a view alive: a view that
// goes (its window closed, its owner let it go) takes itself off the list, so an editor view of a
// few MB is freed when it is closed, not at some later display pass.
static std::vector<View*> gNeedDisplay;

static void NoteNeedsDisplay(View* v) {
  // Duplicates are ignored, so the list keeps the order of first requests.
  if (std::find(gNeedDisplay.begin(), gNeedDisplay.end(), v) != gNeedDisplay.end()) return;
  gNeedDisplay.push_back(v);
}

static void ForgetNeedsDisplay(View* v) {
  gNeedDisplay.erase(std::remove(gNeedDisplay.begin(), gNeedDisplay.end(), v), gNeedDisplay.end());
}

void View::SetNeedsDisplayInRect(const Rect& r) {
  mInvalid = mInvalid.Union(r);
  if (!r.IsEmpty()) NoteNeedsDisplay(this);
}

void View::SetNeedsDisplay(bool needs) {
  mInvalid = needs ? Bounds() : Rect{};
  if (needs) NoteNeedsDisplay(this);
}

int DisplayPass() {
  std::vector<View*> views;
  // The global list is emptied first, so views that ask for display while drawing wait for the
  // next pass.
  views.swap(gNeedDisplay);
  for (View* v : views) v->Retain();  // none goes while the pass draws
  int drawn = 0;
  for (View* v : views) {
    if (v->DisplayIfNeeded()) ++drawn;
    v->Release();
  }
  return drawn;
}

bool View::DisplayIfNeeded() {
  // The area is clipped to the bounds and cleared before DrawRect, so a request made while drawing
  // is kept.
  Rect area = mInvalid.Intersection(Bounds());
  mInvalid = Rect{};
  if (area.IsEmpty()) return false;
  DrawContext ctx{&mSurface, area, IsFlipped(), static_cast<int>(mFrame.height)};
  ScopedContext scope(&ctx);
  DrawRect(area);
  return true;
}

// The location moves into the superview's coordinates by the view's frame origin. At the top, the
// event is counted by the window, or by the global counter when there is no window.
static void PassMouse(View* v, void (View::*entry)(const MouseEvent&), const MouseEvent& e) {
  if (View* up = v->Superview()) {
    MouseEvent moved = e;
    moved.location.x += v->Frame().x;
    moved.location.y += v->Frame().y;
    (up->*entry)(moved);
  } else if (Window* w = v->GetWindow()) {
    w->NoteUnhandledMouse();
  } else {
    ++gUnhandled;
  }
}

void View::MouseDown(const MouseEvent& e) { PassMouse(this, &View::MouseDown, e); }
void View::RightMouseDown(const MouseEvent& e) { PassMouse(this, &View::RightMouseDown, e); }
void View::MouseUp(const MouseEvent& e) { PassMouse(this, &View::MouseUp, e); }
void View::RightMouseUp(const MouseEvent& e) { PassMouse(this, &View::RightMouseUp, e); }
void View::MouseDragged(const MouseEvent& e) { PassMouse(this, &View::MouseDragged, e); }
void View::RightMouseDragged(const MouseEvent& e) { PassMouse(this, &View::RightMouseDragged, e); }
void View::MouseMoved(const MouseEvent& e) { PassMouse(this, &View::MouseMoved, e); }
void View::ScrollWheel(const MouseEvent& e) { PassMouse(this, &View::ScrollWheel, e); }

// Keys pass upward unchanged, with the same top-level counting as mouse events.
void View::KeyDown(const KeyEvent& e) {
  if (View* up = Superview()) {
    up->KeyDown(e);
  } else if (Window* w = GetWindow()) {
    w->NoteUnhandledKey();
  } else {
    ++gUnhandled;
  }
}

int UnhandledEventCount() { return gUnhandled; }
void ResetUnhandledEventCount() { gUnhandled = 0; }

// ---- Window

Window::Window(const Rect& contentRect, bool borderless)
    : mContentRect(contentRect), mBorderless(borderless),
      mContentView(new View(Rect{0, 0, contentRect.width, contentRect.height})) {
  mContentView->SetWindowInternal(this);
}

Window::~Window() {
  // The content view is detached before its release, so its subtree hears that it left the window.
  for (Window* c : mChildren) c->Release();
  mContentView->SetWindowInternal(nullptr);
  mContentView->Release();
}

void Window::MakeKeyWindow() {
  // Nothing here ever clears key status.
  if (CanBecomeKeyWindow()) mKey = true;
}

bool Window::MakeFirstResponder(View* view) {
  // Null clears the first responder. A view that refuses changes nothing and gives false. The
  // previous responder resigns only after the switch, and not when it is the same view.
  if (view && !view->AcceptsFirstResponder()) return false;
  View* previous = mFirstResponder;
  mFirstResponder = view;
  if (previous && previous != view) previous->ResignFirstResponder();
  return true;
}

void Window::PrepareMouseDown(View* view) {
  if (view && view != mFirstResponder && view->AcceptsFirstResponder()) MakeFirstResponder(view);
}

void Window::AddChildWindow(Window* child) {
  // Null and duplicate children are ignored, so each child is retained once.
  if (!child || std::find(mChildren.begin(), mChildren.end(), child) != mChildren.end()) return;
  child->Retain();
  mChildren.push_back(child);
}

void Window::RemoveChildWindow(Window* child) {
  auto it = std::find(mChildren.begin(), mChildren.end(), child);
  if (it == mChildren.end()) return;
  mChildren.erase(it);
  child->Release();
}

// ---- Timers

Timer* Timer::Schedule(double intervalSeconds, bool repeats, Callback callback) {
  Timer* t = new Timer(intervalSeconds, repeats, std::move(callback));
  // The run loop takes its own reference, which Invalidate gives back.
  RunLoop::Main().Add(t);
  return t;
}

void Timer::Invalidate() {
  if (!mValid) return;
  mValid = false;
  // Dropping the callback releases what it captured right away.
  mCallback = nullptr;
  RunLoop::Main().Remove(this);
}

void Timer::Fire() {
  if (!mValid) return;
  ++mFires;
  Retain();  // the callback may invalidate the timer
  // The callback is copied because Invalidate, from the callback or below, clears mCallback.
  Callback cb = mCallback;
  if (cb) cb(this);
  if (!mRepeats) Invalidate();
  Release();
}

RunLoop& RunLoop::Main() {
  static RunLoop loop;
  return loop;
}

void RunLoop::Add(Timer* timer) {
  timer->Retain();
  mTimers.push_back(timer);
}

void RunLoop::Remove(Timer* timer) {
  auto it = std::find(mTimers.begin(), mTimers.end(), timer);
  if (it == mTimers.end()) return;
  mTimers.erase(it);
  timer->Release();
}

int RunLoop::Tick() {
  // The copy and the retains let callbacks add or remove timers. A timer added during a tick waits
  // for the next tick, and invalidated timers are neither fired nor counted.
  std::vector<Timer*> now = mTimers;
  for (Timer* t : now) t->Retain();
  int fired = 0;
  for (Timer* t : now) {
    if (t->IsValid()) {
      t->Fire();
      ++fired;
    }
    t->Release();
  }
  // Drawing after the timers shows their invalidations in the same tick.
  DisplayPass();
  return fired;
}

// ---- Display, system

Display& Display::Main() {
  static Display d;
  return d;
}

bool Display::HideCursor() {
  // While mFail is set, each cursor call fails without changing state.
  if (mFail) return false;
  mHidden = true;
  return true;
}

bool Display::ShowCursor() {
  if (mFail) return false;
  mHidden = false;
  return true;
}

bool Display::MoveCursor(const Point& p) {
  if (mFail) return false;
  mCursor = p;
  return true;
}

void ApplicationLoad() { ++gAppLoads; }
int ApplicationLoadCount() { return gAppLoads; }

void RegisterViewFactoryClass(const std::string& className, ViewFactoryMaker maker) {
  // Registering a class name again replaces its maker.
  Factories()[className] = std::move(maker);
}

ViewFactory* MakeViewFactory(const std::string& className) {
  auto it = Factories().find(className);
  // An unknown class name or an empty maker gives null.
  if (it == Factories().end() || !it->second) return nullptr;
  return it->second();
}

}  // namespace platform
