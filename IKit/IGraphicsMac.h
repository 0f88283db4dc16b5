#pragma once
// The GUI's view back end: shows the off-screen bitmap in the host's view (IGraphicsCocoa.h) or in a
// pane of an older host window (IGraphicsCarbon.h), turns the view's mouse and key events into the
// GUI's event calls, runs the redraw timer, pops up menus, opens single-line text entries and file
// dialogs, and loads files and PNG images from the plug-in bundle's resources.
#include <string>

#include "IGraphics.h"

class IGraphicsCarbon;
class IGraphicsCocoa_vRavazed_au;
namespace platform {
class Window;
}

class IGraphicsMac : public IGraphics {
 public:
  // Values of GetGUIAPI.
  enum EGUIAPI { kGUINone = 0, kGUICocoa = 1, kGUICarbonComposited = 2, kGUICarbonNonComposited = 3 };

  IGraphicsMac(IKitBase* plug, int w, int h, int fps = 0);
  ~IGraphicsMac() override;

  void SetBundleID(const char* bundleID) { mBundleID = bundleID ? bundleID : ""; }
  const std::string& GetBundleID() const { return mBundleID; }

  bool DrawScreen(IRECT* r) override;
  bool MeasureIText(IText* style, const char* text, IRECT* r) override;
  void ForceEndUserEdit() override;
  void Resize(int w, int h) override;
  bool WindowIsOpen() override;
  int GetGUIAPI() override;
  // "Cocoa gui", "Carbon Composited gui", "Carbon Non-Composited gui", or "" without a view.
  const char* GetGUIAPIName();
  int ShowMessageBox(const char* text, const char* caption, int type) override;
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r) override;
  void CreateTextEntry(IControl* control, IText* style, IRECT* r, const char* text, IParam* param) override;
  void HostPath(std::string& path) override;
  void PluginPath(std::string& path) override;
  void DesktopPath(std::string& path) override;
  void PromptForFile(std::string& file, EFileAction action, std::string& dir, const char* extensions) override;
  bool PromptForColor(IColor* color, const char* prompt) override;
  bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsg = nullptr) override;
  // The view for a host view (may be null); the GUI holds one reference until CloseWindow.
  void* OpenWindow(void* parentView) override;
  // An older host window (platform::CarbonWindow*) and parent control (platform::CarbonControl*,
  // may be null): returns the pane control that shows the GUI.
  void* OpenWindow(void* window, void* control, short left = 0, short top = 0) override;
  void AttachSubWindow(void* hostWindow) override;
  void RemoveSubWindow() override;
  void CloseWindow() override;
  void* GetWindow() override;
  char* OSLoadFile(int id, const char* name) override;
  void HideMouseCursor() override;
  void ShowMouseCursor() override;
  KitBitmap* OSLoadBitmap(int id, const char* name) override;

  // The system version as Gestalt reports it for 'sysv' (0x1068 for 10.6.8).
  static int GetUserOSVersion();

  // The GUI key code of a key (-1 for keys that are not passed to the GUI): virtual key 49 (space)
  // 0, arrows up 1, down 2, left 3, right 4 (virtual keys 126, 125, 123, 124), "0" to "9" 5 to 14,
  // letters 15 to 40 with case ignored. Shared by both views.
  static int GUIKeyCode(int virtualKey, unsigned int character);

  IGraphicsCarbon* GetCarbon() const { return mCarbon; }
  IGraphicsCocoa_vRavazed_au* GetCocoaView() const { return mCocoaView; }

  IGraphicsCarbon* mCarbon = nullptr;
  IGraphicsCocoa_vRavazed_au* mCocoaView = nullptr;
  std::string mBundleID;
  platform::Window* mHostWindow = nullptr;  // the wrapped host window of the sub-window mode

 private:
  platform::Window* mSubWindow = nullptr;
  void CloseViews();
};
