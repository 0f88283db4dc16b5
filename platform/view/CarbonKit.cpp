/*
 * Models a tree of controls and windows with no real window behind it. Each parent retains its
 * sub-controls and releases them when it goes, and window coordinates come from adding frame
 * origins up the parent chain. An event walks a control's handler list from newest to oldest and
 * stops at the first answer other than kEventNotHandledErr. Draw sends a draw event that carries
 * the invalid area and a context on the window's surface, with that context made current for the
 * call. A window holds a top control plus a user-pane control that hosts the window's own
 * handlers.
 */
#include "CarbonKit.h"

#include <algorithm>

#include "ViewResponder.h"

namespace platform {

CarbonControl::CarbonControl(Kind kind, const Rect& frame) : mKind(kind), mFrame(frame) {}

CarbonControl::~CarbonControl() {
  // Each child's parent link is cleared before this control releases it, so a child kept alive
  // elsewhere does not point at a freed parent.
  for (CarbonControl* c : mChildren) {
    c->mParent = nullptr;
    c->Release();
  }
}

// Only origins are added: a control at (5,5) in a parent at (10,20) under a top control at (0,0)
// gives (15,25) with its own size.
Rect CarbonControl::WindowFrame() const {
  Rect r = mFrame;
  for (CarbonControl* p = mParent; p; p = p->mParent) {
    r.x += p->mFrame.x;
    r.y += p->mFrame.y;
  }
  return r;
}

Point CarbonControl::ConvertFromWindow(const Point& p) const {
  Rect w = WindowFrame();
  return Point{p.x - w.x, p.y - w.y};
}

void CarbonControl::AddSubControl(CarbonControl* c) {
  // Adding a child to its current parent again does nothing, so it is never retained or listed
  // twice.
  if (!c || c->mParent == this) return;
  // The retain comes before RemoveFromParent, whose Release would otherwise drop the child's only
  // reference before the new parent takes one.
  c->Retain();
  if (c->mParent) c->RemoveFromParent();
  c->mParent = this;
  mChildren.push_back(c);
}

void CarbonControl::RemoveFromParent() {
  CarbonControl* p = mParent;
  if (!p) return;
  auto it = std::find(p->mChildren.begin(), p->mChildren.end(), this);
  if (it != p->mChildren.end()) p->mChildren.erase(it);
  mParent = nullptr;
  // The window is found through the old parent because this control no longer reaches it.
  if (CarbonWindow* w = p->Window())
    if (w->KeyboardFocus() == this) w->SetKeyboardFocus(nullptr);
  // This may be the last reference, so nothing touches the control after it.
  Release();
}

CarbonWindow* CarbonControl::Window() const {
  for (const CarbonControl* c = this; c; c = c->mParent)
    if (c->mWindow) return c->mWindow;
  return nullptr;
}

int CarbonControl::InstallHandler(CarbonHandler handler) {
  // Ids start at 1 and only grow, so a removed id is never handed out again; removing an unknown
  // id does nothing.
  int id = mNextHandler++;
  mHandlers.push_back(H{id, std::move(handler)});
  return id;
}

void CarbonControl::RemoveHandler(int id) {
  mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(), [id](const H& h) { return h.id == id; }),
                  mHandlers.end());
}

int32_t CarbonControl::SendEvent(CarbonEvent& e) {
  // The retain and the copied list let a handler remove handlers or detach the control during the
  // walk. With no handlers the result stays kEventNotHandledErr.
  Retain();
  std::vector<H> hs = mHandlers;
  int32_t result = kEventNotHandledErr;
  for (auto it = hs.rbegin(); it != hs.rend(); ++it) {
    result = it->fn(e);
    if (result != kEventNotHandledErr) break;
  }
  Release();
  return result;
}

int32_t CarbonControl::Draw(bool whole) {
  CarbonWindow* w = Window();
  CarbonEvent e;
  e.kind = CarbonEventKind::kControlDraw;
  // An invalid area of (0,0,10,10) with whole false becomes the shape. A whole draw, or an empty
  // area, has no shape and an empty clip, and ContextDrawImage reads an empty clip as the whole
  // surface.
  e.hasShape = !whole && !mInvalid.IsEmpty();
  if (e.hasShape) e.shapeBounds = mInvalid;
  // The area is cleared before handlers run, so an Invalidate made during drawing waits for the
  // next draw.
  mInvalid = Rect{};
  DrawContext ctx;
  if (w) {
    ctx.surface = &w->GetSurface();
    ctx.clip = e.hasShape ? e.shapeBounds : Rect{};
    ctx.flipped = true;
    ctx.viewHeight = static_cast<int>(w->ContentSize().height);
  }
  e.context = w ? &ctx : nullptr;
  ScopedContext scope(e.context);
  return SendEvent(e);
}

CarbonEditText::CarbonEditText(const Rect& frame, const std::string& text)
    : CarbonControl(kEditText, frame), mText(text) {}

int32_t CarbonEditText::PressKey(unsigned char charCode, int virtualKey) {
  CarbonEvent e;
  e.kind = CarbonEventKind::kRawKeyDown;
  e.charCode = charCode;
  e.virtualKey = virtualKey;
  Retain();
  int32_t r = SendEvent(e);
  // A handler that takes the control out of its parent leaves the key untyped.
  if (r == kEventNotHandledErr && Parent()) {  // still in its window: the control types the key
    if (charCode == 8 || charCode == 127) {
      if (mAllSelected) mText.clear();
      else if (!mText.empty()) mText.pop_back();
    } else if (charCode >= 32 && !(virtualKey >= 123 && virtualKey <= 126)) {
      if (mAllSelected) mText.clear();
      mText.push_back(static_cast<char>(charCode));
    }
    if (charCode >= 32 || charCode == 8 || charCode == 127) mAllSelected = false;
  }
  Release();
  return r;
}

void CarbonEditText::TypeText(const std::string& text) {
  Retain();
  for (unsigned char c : text) {
    // Stops once a key's handler detached the control, so the rest of the text is not typed.
    if (!Parent()) break;
    PressKey(c, 0);
  }
  Release();
}

CarbonWindow::CarbonWindow(int width, int height, bool compositing, bool withRootControl)
    : mCompositing(compositing), mSize{static_cast<double>(width), static_cast<double>(height)},
      mHandlerHost(new CarbonControl(CarbonControl::kUserPane, Rect{})) {
  // A compositing window gets its content view at once; other windows get a root control only on
  // request.
  if (compositing || withRootControl) CreateRootControl();
  mSurface.Resize(width, height);
}

CarbonWindow::~CarbonWindow() {
  if (mTop) {
    // The top control's window link is cleared so a control kept elsewhere no longer reaches this
    // window.
    mTop->mWindow = nullptr;
    mTop->Release();
  }
  mHandlerHost->Release();
}

CarbonControl* CarbonWindow::CreateRootControl() {
  if (!mTop) {
    mTop = new CarbonControl(mCompositing ? CarbonControl::kContentView : CarbonControl::kRootControl,
                             Rect{0, 0, mSize.width, mSize.height});
    mTop->mWindow = this;
  }
  return mTop;
}

bool CarbonWindow::SetContentSize(int w, int h) {
  // Sizes of zero or less change nothing. Otherwise only the top control's frame follows, and the
  // surface is cleared to zero pixels.
  if (w <= 0 || h <= 0) return false;
  mSize = Size{static_cast<double>(w), static_cast<double>(h)};
  if (mTop) mTop->SetFrame(Rect{0, 0, mSize.width, mSize.height});
  mSurface.Resize(w, h);
  return true;
}

static void DrawTree(CarbonControl* c) {
  // Parents are drawn before their children, and visibility is not checked. The children are
  // copied so that a handler which changes the tree does not disturb the walk.
  c->Retain();
  c->Draw(true);
  std::vector<CarbonControl*> children = c->SubControls();
  for (CarbonControl* child : children) DrawTree(child);
  c->Release();
}

void CarbonWindow::UpdateControls() {
  ++mUpdates;
  if (mTop) DrawTree(mTop);
}

DrawContext* CarbonWindow::BeginPortContext() {
  // An empty clip covers the whole surface, and rows count down from the top of a surface as tall
  // as the content.
  mPortContext = DrawContext{&mSurface, Rect{}, true, static_cast<int>(mSize.height)};
  mPortOpen = true;
  return &mPortContext;
}

void CarbonWindow::EndPortContext() { mPortOpen = false; }

}  // namespace platform
