/*
 * Implements the embedded editor view and its helpers. A repeating timer polls the GUI and
 * invalidates only its dirty rectangle, and DrawRect then converts the system's bottom-up
 * rectangle back to GUI coordinates and asks the GUI to draw. Mouse and key events are converted
 * to GUI coordinates and modifier sets and forwarded, and the last mouse position is kept so key
 * presses can be reported there. Popup menus are built as a platform menu tree, shown modally at
 * the control's corner and read back through a receiver. A text entry is a child field whose
 * end-of-editing callback applies its text and then closes it through EndUserInput.
 */
#include "IGraphicsCocoa.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "AudioUnit.h"
#include "IControl.h"
#include "IGraphicsMac.h"
#include "IKitAU.h"
#include "IParam.h"
#include "IPopupMenu.h"
#include "ViewResponder.h"

namespace {

// The characters a text entry accepts, per parameter type.
const char* FilterFor(int paramType) {
  // Bool, int and enum parameters share the integer set, double adds the decimal point, and any
  // other type gets letters, digits, space and some punctuation.
  switch (paramType) {
    case IParam::kTypeBool:
    case IParam::kTypeInt:
    case IParam::kTypeEnum:
      return "0123456789-+";
    case IParam::kTypeDouble:
      return "0123456789.-+";
    default:
      return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \"!#$%&/'+-*()[],.";
  }
}

// Used for every float-to-pixel conversion below, so -0.5 becomes 0, not -1.
int ToInt(double v) { return static_cast<int>(v); }  // truncation toward zero

}  // namespace

// ---- IGraphicsCocoa_vRavazed_au

IGraphicsCocoa_vRavazed_au::IGraphicsCocoa_vRavazed_au(IGraphicsMac* graphics)
    : View(platform::Rect{0, 0, static_cast<double>(graphics->Width()), static_cast<double>(graphics->Height())}),
      mGraphics(graphics) {
  // A non-positive FPS falls back to 25 ticks per second, an interval of 0.04 s; 30 FPS gives
  // about 0.033 s.
  double interval = 1.0 / static_cast<double>(graphics->FPS() > 0 ? graphics->FPS() : 25);
  mTimer = platform::Timer::Schedule(interval, true, [this](platform::Timer* t) { OnTimer(t); });
}

// The timer's callback captures this, so the timer is stopped before the view goes away.
IGraphicsCocoa_vRavazed_au::~IGraphicsCocoa_vRavazed_au() { KillTimer(); }

// Calling it again does nothing because mTimer is reset to null; the destructor,
// RemoveFromSuperview and CloseViews all call it.
void IGraphicsCocoa_vRavazed_au::KillTimer() {
  if (!mTimer) return;
  mTimer->Invalidate();
  mTimer->Release();
  mTimer = nullptr;
}

// Flips the y axis and makes sizes inclusive: with height 300, IRECT {L 10, T 20, R 49, B 59}
// becomes x 10, y 240, width 40, height 40. Without a GUI the view's own frame height is used.
platform::Rect IGraphicsCocoa_vRavazed_au::ToViewRect(const IRECT& r) const {
  int h = mGraphics ? mGraphics->Height() : static_cast<int>(mFrame.height);
  return platform::Rect{static_cast<double>(r.L), static_cast<double>(h - r.B - 1), static_cast<double>(r.R - r.L + 1),
                        static_cast<double>(r.B - r.T + 1)};
}

// Ticks from any other timer, and ticks after the GUI has detached, are ignored.
void IGraphicsCocoa_vRavazed_au::OnTimer(platform::Timer* timer) {
  if (timer != mTimer || !mGraphics) return;
  mGraphics->OnRedrawPoll();
  IRECT r;
  if (mGraphics->IsDirty(&r)) SetNeedsDisplayInRect(ToViewRect(r));
}

// With height 300, a dirty rect at x 10, y 240, width 40, height 40 becomes IRECT {10, 20, 50,
// 60}: R is x + width and B is height - y, without the minus one used in ToViewRect.
void IGraphicsCocoa_vRavazed_au::DrawRect(const platform::Rect& dirty) {
  if (!mGraphics) return;
  int h = mGraphics->Height();
  IRECT r(ToInt(dirty.x), ToInt(h - dirty.y - dirty.height), ToInt(dirty.x + dirty.width), ToInt(h - dirty.y));
  mGraphics->Draw(&r);
}

// Once in a window the view takes keyboard focus and asks for mouse-moved events, which MouseMoved
// turns into mouse-over calls.
void IGraphicsCocoa_vRavazed_au::ViewDidMoveToWindow() {
  if (platform::Window* w = GetWindow()) {
    w->MakeFirstResponder(this);
    w->SetAcceptsMouseMovedEvents(true);
  }
}

// With height 300, view point (12, 100) gives GUI point (10, 197). Every mouse handler calls this,
// so mPrevX and mPrevY hold the last mouse position, which KeyDown reports.
void IGraphicsCocoa_vRavazed_au::GetMouseXY(const platform::MouseEvent& e, int* x, int* y) {
  *x = ToInt(e.location.x) - 2;
  *y = mGraphics->Height() - ToInt(e.location.y) - 3;
  mPrevX = *x;
  mPrevY = *y;
}

static IMouseMod LeftMods(const platform::MouseEvent& e) {
  return IMouseMod(true, (e.modifiers & platform::kCommandKeyMask) != 0, (e.modifiers & platform::kShiftKeyMask) != 0,
                   (e.modifiers & platform::kControlKeyMask) != 0, (e.modifiers & platform::kOptionKeyMask) != 0);
}

// The first flag is set only for left-button events; here it is cleared and the second flag, which
// LeftMods takes from the command key, is set unconditionally.
static IMouseMod RightMods(const platform::MouseEvent& e) {
  return IMouseMod(false, true, (e.modifiers & platform::kShiftKeyMask) != 0,
                   (e.modifiers & platform::kControlKeyMask) != 0, (e.modifiers & platform::kOptionKeyMask) != 0);
}

// PrepareMouseDown runs before the GUI check, so a click reaches the window even after the GUI has
// detached. A click count of 2 or more goes to OnMouseDblClick instead of OnMouseDown.
void IGraphicsCocoa_vRavazed_au::MouseDown(const platform::MouseEvent& e) {
  if (platform::Window* w = GetWindow()) w->PrepareMouseDown(this);  // ends an open text entry
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = LeftMods(e);
  if (e.clickCount < 2) mGraphics->OnMouseDown(x, y, &mod);
  else mGraphics->OnMouseDblClick(x, y, &mod);
}

// Right clicks are never reported as double clicks.
void IGraphicsCocoa_vRavazed_au::RightMouseDown(const platform::MouseEvent& e) {
  if (platform::Window* w = GetWindow()) w->PrepareMouseDown(this);
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = RightMods(e);
  mGraphics->OnMouseDown(x, y, &mod);
}

// Mouse-up is forwarded even while a text entry is open, unlike the drag handlers.
void IGraphicsCocoa_vRavazed_au::MouseUp(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = LeftMods(e);
  mGraphics->OnMouseUp(x, y, &mod);
}

void IGraphicsCocoa_vRavazed_au::RightMouseUp(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = RightMods(e);
  mGraphics->OnMouseUp(x, y, &mod);
}

// Drags are dropped while a text field is open, but GetMouseXY still runs, so the remembered
// position follows the mouse.
void IGraphicsCocoa_vRavazed_au::MouseDragged(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = LeftMods(e);
  if (!mTextFieldView) mGraphics->OnMouseDrag(x, y, &mod);
}

void IGraphicsCocoa_vRavazed_au::RightMouseDragged(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = RightMods(e);
  if (!mTextFieldView) mGraphics->OnMouseDrag(x, y, &mod);
}

void IGraphicsCocoa_vRavazed_au::MouseMoved(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = LeftMods(e);
  mGraphics->OnMouseOver(x, y, &mod);
}

// A wheel event first closes an open text entry without applying its text. The vertical delta is
// then truncated, so -2.7 becomes -2.
void IGraphicsCocoa_vRavazed_au::ScrollWheel(const platform::MouseEvent& e) {
  if (!mGraphics) return;
  if (mTextFieldView) EndUserInput();
  int x, y;
  GetMouseXY(e, &x, &y);
  IMouseMod mod = LeftMods(e);
  mGraphics->OnMouseWheel(x, y, &mod, ToInt(e.deltaY));
}

// The one character of a key as a code point, or -1 when the key produced none or several.
static long SingleCharacter(const std::string& s) {
  if (s.empty()) return -1;
  unsigned char c = static_cast<unsigned char>(s[0]);
  // The lead byte gives the UTF-8 length: below 0x80 one byte, 0xC0 to 0xDF two, 0xE0 to 0xEF
  // three, 0xF0 and up four. A continuation byte as lead gives 0 and is rejected, as is any string
  // whose length differs.
  size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
  if (n == 0 || s.size() != n) return -1;
  if (n == 1) return c;
  // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. Bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
  long cp = c & (0x3F >> (n - 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return cp;
}

// Keys are reported at the last mouse position. A key that yields no single character, has no GUI
// code, or is not handled by OnKeyDown goes to View::KeyDown instead.
void IGraphicsCocoa_vRavazed_au::KeyDown(const platform::KeyEvent& e) {
  if (!mGraphics) return;
  long ch = SingleCharacter(e.characters);
  int code = ch >= 0 ? IGraphicsMac::GUIKeyCode(e.keyCode, static_cast<unsigned>(ch)) : -1;
  if (code < 0 || !mGraphics->OnKeyDown(mPrevX, mPrevY, code)) View::KeyDown(e);
}

// Retain keeps this object alive through CloseWindow, whose CloseViews releases the view.
// mGraphics is cleared first, so that nested CloseViews sees view->mGraphics null and does not
// call back into this method.
void IGraphicsCocoa_vRavazed_au::RemoveFromSuperview() {
  Retain();  // the GUI lets go of this view below
  if (mGraphics) {
    EndUserInput();
    IGraphicsMac* graphics = mGraphics;
    mGraphics = nullptr;
    graphics->CloseWindow();
  }
  KillTimer();
  View::RemoveFromSuperview();
  Release();
}

// Returns null without a menu or GUI, and null when nothing is chosen.
IPopupMenu* IGraphicsCocoa_vRavazed_au::CreateIPopupMenu(IPopupMenu* menu, const IRECT& area) {
  if (!menu || !mGraphics) return nullptr;
  platform::Rect frame = ToViewRect(area);
  IGraphicsMenuRcvr_vRavazed_au* receiver = new IGraphicsMenuRcvr_vRavazed_au(frame);
  IGraphicsNSMenu_vRavazed_au* nsMenu = new IGraphicsNSMenu_vRavazed_au(menu, receiver);

  // The rectangle's lower-left corner, 4 points further down, in window coordinates.
  platform::Point where{frame.x, frame.y - 4};
  // Adds the frame origin of this view and of each ancestor, moving the point into window
  // coordinates.
  for (const platform::View* v = this; v; v = v->Superview()) {
    where.x += v->Frame().x;
    where.y += v->Frame().y;
  }
  // When the scale is positive the point is divided by it, so at scale 2, (200, 100) becomes (100,
  // 50).
  double scale = platform::Display::Main().BackingScaleFactor();
  if (scale > 0) {
    where.x /= scale;
    where.y /= scale;
  }
  // Runs modally. The receiver's MenuItemChosen records the item, and nsMenuItem stays null if the
  // menu is dismissed.
  platform::Menu::PopUpContextMenu(nsMenu, where, receiver);

  IPopupMenu* result = nullptr;
  if (platform::MenuItem* chosen = receiver->nsMenuItem) {
    // The chosen item may sit in a submenu, so its own parent is looked up, and that submenu's
    // IPopupMenu is marked and returned rather than the top-level one.
    if (auto* holder = dynamic_cast<IGraphicsNSMenu_vRavazed_au*>(chosen->ParentMenu())) {
      int index = holder->IndexOfItem(chosen);
      if (index >= 0 && holder->mIPopupMenu) {
        holder->mIPopupMenu->SetChosenItemIdx(index);
        result = holder->mIPopupMenu;
      }
    }
  }
  // Both objects were created here and are released once the result has been read.
  nsMenu->Release();
  receiver->Release();
  return result;
}

// Does nothing while an entry is already open, so at most one field exists at a time.
void IGraphicsCocoa_vRavazed_au::CreateTextEntry(IControl* control, IText* style, const IRECT& area, const char* text,
                                                 IParam* param) {
  if (!control || mTextFieldView || !mGraphics) return;
  platform::TextField* field = new platform::TextField(ToViewRect(area));
  // The font size is 90% of the style's size, truncated, so 14 gives 12. Without a style the size
  // is 10 and the text is centred.
  int size = style ? ToInt(0.9 * style->mSize) : 10;
  field->SetFont("Monaco", size);
  int align = style ? style->mAlign : IText::kAlignCenter;
  field->SetAlignment(align == IText::kAlignNear  ? platform::TextAlignment::kLeft
                      : align == IText::kAlignFar ? platform::TextAlignment::kRight
                                                  : platform::TextAlignment::kCenter);
  // Only entries with a parameter get a formatter. Its maxValue stays 0, so only the character set
  // and the control's length limit filter typing.
  if (param) {
    CocoaFormatter_vRavazed_au* formatter = new CocoaFormatter_vRavazed_au;
    formatter->filterCharacterSet = FilterFor(param->Type());
    formatter->maxLength = control->mTextEntryLength;
    field->SetFormatter(formatter);
    formatter->Release();
  }
  if (style) {
    const IColor& fg = style->mTextEntryFGColor;
    const IColor& bg = style->mTextEntryBGColor;
    // Colour channels are scaled from 0–255 to 0–1.
    field->SetTextColor(platform::RGBA{fg.R / 255.0, fg.G / 255.0, fg.B / 255.0, fg.A / 255.0});
    field->SetBackgroundColor(platform::RGBA{bg.R / 255.0, bg.G / 255.0, bg.B / 255.0, bg.A / 255.0});
  }
  field->SetBordered(false);
  field->SetAllowsRichText(false);
  field->SetTruncatesLines(true);
  field->SetFocusRing(false);
  field->SetStringValue(text ? text : "");
  field->SetDelegate(this);
  AddSubview(field);
  field->Release();  // the view holds it now
  if (platform::Window* w = GetWindow()) {
    w->MakeKeyWindow();
    w->MakeFirstResponder(field);
  }
  mTextFieldView = field;
  mEdControl = control;
  mEdParam = param;
  platform::GetViewResponder().TextFieldOpened(field);
}

// A callback from any field other than the current one is ignored. Entries with a parameter go
// through SetFromStringAfterPrompt, and entries without one hand the raw text to the control.
void IGraphicsCocoa_vRavazed_au::TextDidEndEditing(platform::TextField* field) {
  if (field != mTextFieldView) return;
  std::string text = field->StringValue();
  IControl* control = mEdControl;
  IParam* param = mEdParam;
  if (mGraphics && param) mGraphics->SetFromStringAfterPrompt(control, param, text.c_str());
  else if (control) control->TextFromTextEntry(text.c_str());
  EndUserInput();
  SetNeedsDisplay(true);
}

// The members are cleared and the delegate detached before the field is removed. A
// TextDidEndEditing raised by the removal therefore finds mTextFieldView null and applies nothing;
// this is how ScrollWheel and RemoveFromSuperview discard the typed text.
void IGraphicsCocoa_vRavazed_au::EndUserInput() {
  if (!mTextFieldView) return;
  platform::TextField* field = mTextFieldView;
  mTextFieldView = nullptr;
  mEdControl = nullptr;
  mEdParam = nullptr;
  field->SetDelegate(nullptr);
  field->RemoveFromSuperview();
  if (platform::Window* w = GetWindow()) w->MakeFirstResponder(this);
  platform::Display::Main().SetArrowCursor();
}

// ---- IGraphicsNSMenu_vRavazed_au

IGraphicsNSMenu_vRavazed_au::IGraphicsNSMenu_vRavazed_au(IPopupMenu* menu, platform::MenuTarget* receiver)
    : Menu(""), mIPopupMenu(menu) {
  // Items keep exactly the enabled state set below instead of being enabled automatically.
  SetAutoenablesItems(false);
  for (int i = 0; i < menu->GetNItems(); ++i) {
    IPopupMenuItem* item = menu->GetItem(i);
    std::string title = menu->GetShownItemText(i);
    platform::MenuItem* ns;
    // Submenu items get no target, and their menus are built recursively with the same receiver,
    // so a choice at any depth reaches it.
    if (item->GetSubmenu()) {
      ns = new platform::MenuItem(title, nullptr);
      IGraphicsNSMenu_vRavazed_au* sub = new IGraphicsNSMenu_vRavazed_au(item->GetSubmenu(), receiver);
      ns->SetSubmenu(sub);
      sub->Release();
    } else if (item->GetIsSeparator()) {
      ns = platform::MenuItem::Separator();
    } else {
      ns = new platform::MenuItem(title, receiver);
      if (item->GetIsTitle()) ns->SetIndentationLevel(1);
      if (item->GetChecked()) ns->SetOn(true);
      if (!item->GetEnabled()) ns->SetEnabled(false);
    }
    AddItem(ns);
    // The menu holds each added item, so the local reference is released.
    ns->Release();
  }
}

// ---- CocoaFormatter_vRavazed_au

bool CocoaFormatter_vRavazed_au::IsPartialStringValid(const std::string& text) {
  // Rejects text with any character outside the set, then text longer than maxLength, then text
  // whose leading integer exceeds maxValue; a zero limit is skipped. With the integer set and
  // maxLength 3, "12a" fails on the character and "1234" on the length. An empty set rejects any
  // non-empty text.
  if (text.find_first_not_of(filterCharacterSet) != std::string::npos) return false;
  if (maxLength && static_cast<int>(text.size()) > maxLength) return false;
  if (maxValue && std::atoi(text.c_str()) > maxValue) return false;
  return true;
}

// ---- Ravazed_View

platform::View* Ravazed_View::UiViewForAudioUnit(void* audioUnit, platform::Size) {
  // mPlug is overwritten even when the storage is null. The host gets null without a plug-in or
  // GUI, and otherwise the view that OpenWindow makes without a parent.
  if (!audioUnit) return nullptr;
  IKitAU* plug = static_cast<IKitAU*>(GetComponentInstanceStorage(static_cast<AudioUnit>(audioUnit)));
  mPlug = plug;
  if (!mPlug || !mPlug->GetGUI()) return nullptr;
  return static_cast<platform::View*>(mPlug->GetGUI()->OpenWindow(nullptr));
}

// The factory function makes a new object each time it is called.
void Ravazed_View::Register() {
  platform::RegisterViewFactoryClass("Ravazed_View", []() -> platform::ViewFactory* { return new Ravazed_View; });
}

namespace {
// The factory class is known from the moment the plug-in's code is loaded.
struct RegisterFactoryClass {
  RegisterFactoryClass() { Ravazed_View::Register(); }
} gRegisterFactoryClass;
}  // namespace
