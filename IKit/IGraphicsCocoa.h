#pragma once
// The editor's view for hosts that embed plug-in views, and its helpers: the menu receiver, the
// menu built from an IPopupMenu, the text-entry input filter, the key-capable child window and the
// view factory that hosts instantiate by class name.
#include <string>

#include "CarbonKit.h"
#include "ViewKit.h"
#include "ViewMenu.h"
#include "ViewTextField.h"

class IGraphicsMac;
class IKitBase;
class IControl;
class IParam;
class IPopupMenu;
struct IRECT;
struct IText;

class IGraphicsCocoa_vRavazed_au : public platform::View, public platform::TextFieldDelegate {
 public:
  // A view of the GUI's size with its redraw timer running.
  explicit IGraphicsCocoa_vRavazed_au(IGraphicsMac* graphics);

  // Redraw: a tick of our own timer invalidates the GUI's dirty area; the system then draws.
  void OnTimer(platform::Timer* timer);
  void DrawRect(const platform::Rect& dirty) override;
  bool AcceptsFirstMouse(const platform::MouseEvent&) override { return true; }
  bool AcceptsFirstResponder() override { return true; }
  void ViewDidMoveToWindow() override;

  void MouseDown(const platform::MouseEvent& e) override;
  void RightMouseDown(const platform::MouseEvent& e) override;
  void MouseUp(const platform::MouseEvent& e) override;
  void RightMouseUp(const platform::MouseEvent& e) override;
  void MouseDragged(const platform::MouseEvent& e) override;
  void RightMouseDragged(const platform::MouseEvent& e) override;
  void MouseMoved(const platform::MouseEvent& e) override;
  void ScrollWheel(const platform::MouseEvent& e) override;
  void KeyDown(const platform::KeyEvent& e) override;

  // Ends an open text entry, detaches the GUI (which forgets this view) and leaves the superview.
  void RemoveFromSuperview() override;
  void KillTimer();

  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, const IRECT& area);
  void CreateTextEntry(IControl* control, IText* style, const IRECT& area, const char* text, IParam* param);
  // Closes the entry without taking its text.
  void EndUserInput();
  void TextDidEndEditing(platform::TextField* field) override;

  // GUI rectangle to view coordinates: {L, height - B - 1, R - L + 1, B - T + 1}.
  platform::Rect ToViewRect(const IRECT& r) const;
  bool IsTextEntryOpen() const { return mTextFieldView != nullptr; }

  platform::Timer* mTimer = nullptr;
  platform::TextField* mTextFieldView = nullptr;
  IControl* mEdControl = nullptr;
  IParam* mEdParam = nullptr;
  int mPrevX = 0, mPrevY = 0;
  IGraphicsMac* mGraphics;

 protected:
  ~IGraphicsCocoa_vRavazed_au() override;

 private:
  // View point to GUI coordinates: x - 2, height - y - 3; remembered for key events.
  void GetMouseXY(const platform::MouseEvent& e, int* x, int* y);
};

// Receives the chosen menu item.
class IGraphicsMenuRcvr_vRavazed_au : public platform::View, public platform::MenuTarget {
 public:
  explicit IGraphicsMenuRcvr_vRavazed_au(const platform::Rect& frame) : View(frame) {}
  void MenuItemChosen(platform::MenuItem* item) override { nsMenuItem = item; }
  platform::MenuItem* nsMenuItem = nullptr;
};

// A menu built from an IPopupMenu: item texts with the menu's number prefix, submenus built the
// same way, separators, title items indented, ticks and disabled items.
class IGraphicsNSMenu_vRavazed_au : public platform::Menu {
 public:
  IGraphicsNSMenu_vRavazed_au(IPopupMenu* menu, platform::MenuTarget* receiver);
  IPopupMenu* mIPopupMenu;
};

// The input filter of a text entry: a character set, a length limit and a value limit (0: none).
class CocoaFormatter_vRavazed_au : public platform::Formatter {
 public:
  bool IsPartialStringValid(const std::string& text) override;
  std::string filterCharacterSet;
  int maxLength = 0;
  int maxValue = 0;
};

// A borderless window that can still become the key window.
class CustomCocoaWindow_vRavazed_au : public platform::Window {
 public:
  using Window::Window;
  bool CanBecomeKeyWindow() override { return true; }
};

// The view factory that hosts instantiate by its class name.
class Ravazed_View : public platform::ViewFactory {
 public:
  // The audio unit is the host's component instance; the plug-in is its instance storage.
  platform::View* UiViewForAudioUnit(void* audioUnit, platform::Size preferredSize) override;
  unsigned InterfaceVersion() override { return 0; }
  std::string Description() override { return "Ravazed Editor View"; }
  IKitBase* mPlug = nullptr;

  // Makes the class known by its name ("Ravazed_View"); done once per process.
  static void Register();
};
