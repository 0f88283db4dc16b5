#pragma once
// The editor in a pane of an older host window: the pane, its redraw timer and drawing, mouse and
// key translation, popup menus and a single-line text entry with a key filter.
#include <cstdint>

#include "AudioUnit.h"
#include "CarbonKit.h"

class IGraphicsMac;
class IControl;
class IParam;
class IPopupMenu;
struct IRECT;
struct IText;

class IGraphicsCarbon {
 public:
  // Makes the pane of the GUI's size in the parent control (or, without one, in the window's
  // content view or root control) and starts the timer and the handlers.
  IGraphicsCarbon(IGraphicsMac* graphics, platform::CarbonWindow* window, platform::CarbonControl* parentControl,
                  short left, short top);
  // Removes an open text entry, the timer and both handlers.
  ~IGraphicsCarbon();
  IGraphicsCarbon(const IGraphicsCarbon&) = delete;
  IGraphicsCarbon& operator=(const IGraphicsCarbon&) = delete;

  bool Resize(int w, int h);
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* area);
  void CreateTextEntry(IControl* control, IText* style, IRECT* area, const char* text, IParam* param);
  // Closes the entry; with takeText its text is applied first.
  void EndUserInput(bool takeText);

  int32_t MainEventHandler(platform::CarbonEvent& e);
  int32_t PaneDrawHandler(platform::CarbonEvent& e);
  int32_t TextEntryHandler(platform::CarbonEvent& e);
  void OnTimer(platform::Timer* timer);

  platform::CarbonControl* GetView() const { return mView; }
  bool IsComposited() const { return mIsComposited; }
  platform::CarbonEditText* GetTextEntry() const { return mTextEntryView; }

  IGraphicsMac* mGraphicsMac;
  bool mIsComposited;
  platform::CarbonWindow* mWindow;
  platform::CarbonControl* mView;  // the pane (retained)
  platform::Timer* mTimer = nullptr;
  int mControlHandler = 0;
  int mWindowHandler = 0;
  int mTextEntryHandler = 0;
  platform::DrawContext* mCGC = nullptr;
  platform::CarbonEditText* mTextEntryView = nullptr;
  IControl* mEdControl = nullptr;
  IParam* mEdParam = nullptr;
  int mPrevX = 0, mPrevY = 0;
  short mLeft, mTop;
};

// The view component for hosts that open plug-in editors in older windows (the product's second
// exported entry forwards to it). Open stores a record {view instance, plug-in = none} as the
// instance storage; CarbonViewCreate (arguments: audio unit, window, parent control, location,
// size, out control) takes the plug-in from the audio unit and returns the GUI's pane control, or
// badComponentSelector without a GUI; Close closes the GUI's view and frees the record; every other
// selector is badComponentSelector.
OSStatus IKitAUCarbonViewEntry(ComponentParameters* params, void* storage);
