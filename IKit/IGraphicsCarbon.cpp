/*
 * Carbon view back end for the Mac GUI. The constructor puts a user pane the size of the GUI into
 * a window, hooks a draw handler on the pane and an event handler on the window, and starts a
 * repeating timer that polls for redraws. Mouse and key events become calls on IGraphicsMac, and
 * dirty areas go back as invalidations or control updates that end in Draw. Popup menus are
 * rebuilt as platform menus that point back to their IPopupMenu. A text entry lives as an edit
 * field until EndUserInput applies or drops its text, and a component entry point opens and closes
 * this view for an Audio Unit.
 */
#include "IGraphicsCarbon.h"

#include <cmath>
#include <string>

#include "IControl.h"
#include "IGraphicsMac.h"
#include "IKitAU.h"
#include "IParam.h"
#include "IPopupMenu.h"
#include "ViewMenu.h"
#include "ViewResponder.h"

using platform::CarbonEvent;
using platform::CarbonEventKind;
using platform::kCarbonNoErr;
using platform::kEventNotHandledErr;

namespace {

// A menu of the older interface, remembering the IPopupMenu it was built from.
class CarbonPopupMenu : public platform::Menu {
 public:
  // Menu ids come from one counter that starts at 1000, is shared by every instance and is never
  // reset. Submenus are built recursively, so each platform menu in the tree knows which
  // IPopupMenu it mirrors.
  explicit CarbonPopupMenu(IPopupMenu* menu) : mIPopupMenu(menu) {
    static int sNextMenuID = 1000;
    SetMenuID(sNextMenuID++);
    for (int i = 0; i < menu->GetNItems(); ++i) {
      IPopupMenuItem* item = menu->GetItem(i);
      platform::MenuItem* m;
      if (item->GetIsSeparator()) {
        m = platform::MenuItem::Separator();
      } else {
        m = new platform::MenuItem(menu->GetShownItemText(i), nullptr);
        if (!item->GetEnabled()) m->SetEnabled(false);
        if (item->GetIsTitle()) m->SetSectionHeader(true);
        if (item->GetChecked()) m->SetOn(true);
        if (item->GetSubmenu()) {
          CarbonPopupMenu* sub = new CarbonPopupMenu(item->GetSubmenu());
          m->SetSubmenu(sub);
          // The parent item keeps its own reference to the submenu, so this only drops the one
          // from creation.
          sub->Release();
        }
      }
      AddItem(m);
      // The menu now holds the item; this drops the creation reference, as for submenus above.
      m->Release();
    }
  }
  // Not owned; CreateIPopupMenu reads it back to report which item was chosen.
  IPopupMenu* mIPopupMenu;
};

// The first flag is always set. The second is true for button 2, or for button 1 with the command
// key held. The last three follow shift, control and option.
IMouseMod Mods(const CarbonEvent& e) {
  bool cmd = (e.modifiers & platform::kCarbonCmdKey) != 0;
  bool right = e.button == 2 || (e.button == 1 && cmd);
  return IMouseMod(true, right, (e.modifiers & platform::kCarbonShiftKey) != 0,
                   (e.modifiers & platform::kCarbonControlKey) != 0, (e.modifiers & platform::kCarbonOptionKey) != 0);
}

// Characters, not bytes, of a UTF-8 text.
int CharacterCount(const std::string& text) {
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx). For example, "é1" is 3
  // bytes but 2 characters.
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

bool Inside(const platform::Rect& r, const platform::Point& p) {
  // Half-open test: a point on the left or top edge is inside, but x == r.x + r.width is outside.
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

}  // namespace

IGraphicsCarbon::IGraphicsCarbon(IGraphicsMac* graphics, platform::CarbonWindow* window,
                                 platform::CarbonControl* parentControl, short left, short top)
    : mGraphicsMac(graphics), mIsComposited(window->IsCompositing()), mWindow(window), mLeft(left), mTop(top) {
  mWindow->Retain();
  mView = new platform::CarbonControl(platform::CarbonControl::kUserPane,
                                      platform::Rect{0, 0, static_cast<double>(graphics->Width()),
                                                     static_cast<double>(graphics->Height())});
  mControlHandler = mView->InstallHandler([this](CarbonEvent& e) { return PaneDrawHandler(e); });
  mWindowHandler = mWindow->InstallHandler([this](CarbonEvent& e) { return MainEventHandler(e); });
  // An FPS of 0 or less gives 25 polls a second (0.04 s); FPS 30 gives about 0.033 s.
  double interval = 1.0 / static_cast<double>(graphics->FPS() > 0 ? graphics->FPS() : 25);
  mTimer = platform::Timer::Schedule(interval, true, [this](platform::Timer* t) { OnTimer(t); });

  platform::CarbonControl* parent = parentControl;
  // Without a parent control, a compositing window uses its content view; any other window gets a
  // new root control.
  if (!parent) parent = mIsComposited ? mWindow->ContentView() : mWindow->CreateRootControl();
  parent->AddSubControl(mView);  // the parent retains the pane; we keep our own reference too
}

IGraphicsCarbon::~IGraphicsCarbon() {
  // An open entry is discarded first because EndUserInput still uses mView and mWindow, which are
  // released below. The timer is invalidated so OnTimer no longer runs on this object.
  if (mTextEntryView) EndUserInput(false);
  if (mTimer) {
    mTimer->Invalidate();
    mTimer->Release();
  }
  mView->RemoveHandler(mControlHandler);
  mWindow->RemoveHandler(mWindowHandler);
  mView->Release();
  mWindow->Release();
}

bool IGraphicsCarbon::Resize(int w, int h) {
  // If the window refuses the size, the pane frame is left as it was.
  if (!mWindow->SetContentSize(w, h)) return false;
  mView->SetFrame(platform::Rect{0, 0, static_cast<double>(w), static_cast<double>(h)});
  return true;
}

void IGraphicsCarbon::OnTimer(platform::Timer* timer) {
  // Idle work runs before the dirty check so that values it pushes are drawn in the same poll.
  if (timer != mTimer) return;
  mGraphicsMac->OnRedrawPoll();
  IRECT r;
  if (!mGraphicsMac->IsDirty(&r)) return;
  if (mIsComposited) {
    // Converts L,T,R,B into x, y, width, height: (10, 20, 50, 60) becomes (10, 20, 40, 40).
    mView->Invalidate(platform::Rect{static_cast<double>(r.L), static_cast<double>(r.T), static_cast<double>(r.R - r.L),
                                     static_cast<double>(r.B - r.T)});
  } else {
    // A window that does not composite gets no partial invalidation; its update reaches
    // PaneDrawHandler, which redraws the whole GUI.
    mWindow->UpdateControls();
  }
}

int32_t IGraphicsCarbon::PaneDrawHandler(CarbonEvent& e) {
  if (e.kind != CarbonEventKind::kControlDraw) return kEventNotHandledErr;
  // In a compositing window only the event's shape bounds are drawn, or the whole GUI if it has
  // none. mCGC holds the context only while Draw runs.
  if (mIsComposited) {
    IRECT area(0, 0, mGraphicsMac->Width(), mGraphicsMac->Height());
    if (e.hasShape) {
      area = IRECT(static_cast<int>(e.shapeBounds.x), static_cast<int>(e.shapeBounds.y),
                   static_cast<int>(e.shapeBounds.x + e.shapeBounds.width),
                   static_cast<int>(e.shapeBounds.y + e.shapeBounds.height));
    }
    // The event's context counts y downward already; the copy of the bitmap is placed top row first.
    mCGC = e.context;
    platform::ScopedContext scope(mCGC);
    mGraphicsMac->Draw(&area);
    mCGC = nullptr;
  } else {
    mCGC = mWindow->BeginPortContext();
    IRECT all(0, 0, mGraphicsMac->Width(), mGraphicsMac->Height());
    {
      // The scope closes before EndPortContext so the context is no longer in use when the port is
      // released.
      platform::ScopedContext scope(mCGC);
      mGraphicsMac->Draw(&all);
    }
    mWindow->EndPortContext();
    mCGC = nullptr;
  }
  return kCarbonNoErr;
}

int32_t IGraphicsCarbon::MainEventHandler(CarbonEvent& e) {
  if (e.kind == CarbonEventKind::kWindowDeactivated) {
    // Losing activation discards an open entry without taking its text, and still lets the event
    // go on.
    if (mTextEntryView) EndUserInput(false);
    return kEventNotHandledErr;
  }
  if (e.kind == CarbonEventKind::kRawKeyDown) {
    // While an entry is open, keys go to the edit field. They are sent to the GUI at the last
    // position seen by a mouse move.
    if (mTextEntryView) return kEventNotHandledErr;
    int code = IGraphicsMac::GUIKeyCode(e.virtualKey, e.charCode);
    if (code < 0) return kEventNotHandledErr;
    return mGraphicsMac->OnKeyDown(mPrevX, mPrevY, code) ? kCarbonNoErr : kEventNotHandledErr;
  }
  // Drawing is left to the pane's own handler.
  if (e.kind == CarbonEventKind::kControlDraw) return kEventNotHandledErr;

  platform::Point p = mView->ConvertFromWindow(e.windowLocation);
  // Pane coordinates are shifted 2 left and 3 up before any mouse call.
  int x = static_cast<int>(p.x) - 2;
  int y = static_cast<int>(p.y) - 3;
  IMouseMod mod = Mods(e);
  switch (e.kind) {
    case CarbonEventKind::kMouseDown:
      // A click inside the edit field goes to the field. A click elsewhere first commits the typed
      // text, then counts as a normal click.
      if (mTextEntryView) {
        if (Inside(mTextEntryView->WindowFrame(), e.windowLocation)) return kEventNotHandledErr;
        EndUserInput(true);
      }
      // A click count of 2 or more becomes a double click.
      if (e.clickCount < 2) mGraphicsMac->OnMouseDown(x, y, &mod);
      else mGraphicsMac->OnMouseDblClick(x, y, &mod);
      return kCarbonNoErr;
    case CarbonEventKind::kMouseUp:
      mGraphicsMac->OnMouseUp(x, y, &mod);
      return kCarbonNoErr;
    case CarbonEventKind::kMouseMoved:
      mPrevX = x;
      mPrevY = y;
      mGraphicsMac->OnMouseOver(x, y, &mod);
      return kCarbonNoErr;
    case CarbonEventKind::kMouseDragged:
      if (!mTextEntryView) mGraphicsMac->OnMouseDrag(x, y, &mod);
      return kCarbonNoErr;
    case CarbonEventKind::kMouseWheelMoved:
      // Only wheel axis 1 is handled. An open entry is discarded before the wheel reaches the GUI.
      if (e.wheelAxis != 1) return kEventNotHandledErr;
      if (mTextEntryView) EndUserInput(false);
      mGraphicsMac->OnMouseWheel(x, y, &mod, e.wheelDelta);
      return kCarbonNoErr;
    default:
      return kEventNotHandledErr;
  }
}

IPopupMenu* IGraphicsCarbon::CreateIPopupMenu(IPopupMenu* menu, IRECT* area) {
  if (!menu || !area) return nullptr;
  CarbonPopupMenu* m = new CarbonPopupMenu(menu);
  platform::Rect pane = mView->WindowFrame();
  // The menu opens at area->L and 5 pixels below area->B. Pane offset and window position turn
  // this into screen coordinates.
  platform::Point where{area->L + pane.x + mWindow->Position().x, area->B + 5 + pane.y + mWindow->Position().y};
  platform::MenuItem* chosen = platform::Menu::PopUpContextMenu(m, where, nullptr);
  IPopupMenu* result = nullptr;
  if (chosen) {
    // The holder is the menu that contains the chosen item. A choice in a submenu therefore
    // returns that submenu's IPopupMenu with its index set. A cancel returns null.
    if (auto* holder = dynamic_cast<CarbonPopupMenu*>(chosen->ParentMenu())) {
      int index = holder->IndexOfItem(chosen);
      if (index >= 0) {
        holder->mIPopupMenu->SetChosenItemIdx(index);
        result = holder->mIPopupMenu;
      }
    }
  }
  m->Release();
  return result;
}

void IGraphicsCarbon::CreateTextEntry(IControl* control, IText* style, IRECT* area, const char* text, IParam* param) {
  // An entry opens only in a compositing window and only when none is open. Otherwise nothing
  // happens and the control gets no callback.
  if (!mIsComposited || !control || !area || mTextEntryView) return;
  auto* edit = new platform::CarbonEditText(
      platform::Rect{static_cast<double>(area->L), static_cast<double>(area->T), static_cast<double>(area->R - area->L),
                     static_cast<double>(area->B - area->T)},
      text ? text : "");
  // The whole text is selected so that typing replaces it. Near aligns left, far aligns right and
  // any other value centres.
  edit->SelectAll();
  if (style) {
    edit->SetFont(style->mFont, style->mSize);
    edit->SetAlignment(style->mAlign == IText::kAlignNear  ? platform::TextAlignment::kLeft
                       : style->mAlign == IText::kAlignFar ? platform::TextAlignment::kRight
                                                           : platform::TextAlignment::kCenter);
  }
  mView->AddSubControl(edit);
  // mTextEntryView is a non-owning pointer. It stays valid until EndUserInput removes the field
  // from the pane.
  edit->Release();  // the pane holds it
  mTextEntryView = edit;
  mEdControl = control;
  mEdParam = param;
  mTextEntryHandler = edit->InstallHandler([this](CarbonEvent& e) { return TextEntryHandler(e); });
  mWindow->SetKeyboardFocus(edit);
  mWindow->SetUserFocus(true);
  platform::GetViewResponder().EditTextOpened(edit);
}

int32_t IGraphicsCarbon::TextEntryHandler(CarbonEvent& e) {
  // Returning kCarbonNoErr swallows the key; kEventNotHandledErr lets the field insert it.
  if (e.kind != CarbonEventKind::kRawKeyDown || !mTextEntryView) return kEventNotHandledErr;
  unsigned char c = e.charCode;
  // Either of these character codes ends the entry and keeps its text.
  if (c == 13 || c == 3) {
    EndUserInput(true);
    return kCarbonNoErr;
  }
  // These keys pass before the filters below, so editing still works at the length limit.
  if ((e.virtualKey >= 123 && e.virtualKey <= 126) || c == 8 || c == 127) return kEventNotHandledErr;
  if (mEdParam) {
    int type = mEdParam->Type();
    // Bool, int and enum parameters accept only '+', '-' and digits; double also accepts '.'. For
    // example, 'a' is swallowed for an int parameter.
    bool numeric = type == IParam::kTypeBool || type == IParam::kTypeInt || type == IParam::kTypeEnum;
    bool decimal = type == IParam::kTypeDouble;
    if (numeric || decimal) {
      bool ok = c == '+' || c == '-' || (c >= '0' && c <= '9') || (decimal && c == '.');
      if (!ok) return kCarbonNoErr;  // swallowed
    }
  }
  // Once the text holds mTextEntryLength characters, every further character is swallowed.
  if (mEdControl && CharacterCount(mTextEntryView->Text()) >= mEdControl->mTextEntryLength) return kCarbonNoErr;
  return kEventNotHandledErr;
}

void IGraphicsCarbon::EndUserInput(bool takeText) {
  if (!mTextEntryView) return;
  platform::CarbonEditText* edit = mTextEntryView;
  // The field is retained so it survives RemoveFromParent until the final Release. State is
  // cleared before the text is applied, so a nested call returns at once.
  edit->Retain();
  edit->RemoveHandler(mTextEntryHandler);
  mTextEntryHandler = 0;
  IControl* control = mEdControl;
  IParam* param = mEdParam;
  mTextEntryView = nullptr;
  mEdControl = nullptr;
  mEdParam = nullptr;
  if (takeText) {
    std::string text = edit->Text();
    if (text.size() > 63) {  // at most 63 bytes, never half a character
      size_t cut = 63;
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    // Without a parameter the text goes to the control's TextFromTextEntry. With takeText false
    // nothing is applied.
    if (param) mGraphicsMac->SetFromStringAfterPrompt(control, param, text.c_str());
    else if (control) control->TextFromTextEntry(text.c_str());
  }
  edit->SetVisible(false);
  edit->RemoveFromParent();
  mView->Invalidate(mView->Frame());
  platform::Display::Main().SetArrowCursor();
  mWindow->SetUserFocus(false);
  edit->Release();
}

namespace {
// One record per component instance, kept as its instance storage. mPlug is set when the view is
// created.
struct CarbonViewRecord {
  ComponentInstance mInstance;
  IKitAU* mPlug;
};
}  // namespace

OSStatus IKitAUCarbonViewEntry(ComponentParameters* params, void* storage) {
  if (!params) return paramErr;
  const int nArgs = ComponentArgCount(params);
  auto* record = static_cast<CarbonViewRecord*>(storage);
  switch (params->what) {
    // Open only allocates the record; Close closes the GUI window if there is one and deletes the
    // record.
    case kComponentOpenSelect: {
      if (nArgs < 1) return paramErr;
      ComponentInstance instance = GetComponentArg<ComponentInstance>(params, 0);
      SetComponentInstanceStorage(instance, new CarbonViewRecord{instance, nullptr});
      return noErr;
    }
    case kAudioUnitCarbonViewCreateSelect: {
      // AudioUnitCarbonViewCreate(view, audio unit, window, parent control, location, size, out control)
      if (nArgs < 7 || !record) return paramErr;
      auto outControl = GetComponentArg<void**>(params, 0);
      auto parent = GetComponentArg<void*>(params, 3);
      auto window = GetComponentArg<void*>(params, 4);
      auto unit = GetComponentArg<AudioUnit>(params, 5);
      // The plug-in is read from the audio unit's instance storage. Without a plug-in or GUI the
      // call fails with badComponentSelector.
      record->mPlug = static_cast<IKitAU*>(GetComponentInstanceStorage(unit));
      IGraphics* gui = record->mPlug ? record->mPlug->GetGUI() : nullptr;
      if (!gui) return badComponentSelector;
      // The GUI opens inside the host's window and parent control at (0, 0), and its control is
      // passed back to the host.
      void* control = gui->OpenWindow(window, parent, 0, 0);
      if (outControl) *outControl = control;
      return noErr;
    }
    case kComponentCloseSelect:
      if (record) {
        if (record->mPlug && record->mPlug->GetGUI()) record->mPlug->GetGUI()->CloseWindow();
        delete record;
      }
      return noErr;
    default:
      return badComponentSelector;
  }
}
