/*
 * Implements the platform side of the GUI, which holds at most one editor: the older-window pane
 * (mCarbon) or the embedded view (mCocoaView). Each UI request is routed to whichever exists.
 * Opening either kind first closes both, and CloseViews is the single teardown path. Message
 * boxes, file panels and popup menus run under a ModalScope. Paths, files and PNG resources are
 * resolved through the bundle named by mBundleID. The file also hides and restores the cursor and
 * can host the view in a borderless child window placed over a host window.
 */
#include "IGraphicsMac.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "AudioUnit.h"
#include "CarbonKit.h"
#include "IGraphicsCarbon.h"
#include "IGraphicsCocoa.h"
#include "KitBitmap.h"
#include "KitPNG.h"
#include "PlatformLog.h"
#include "ViewBundle.h"
#include "ViewDialogs.h"
#include "ViewKit.h"

IGraphicsMac::IGraphicsMac(IKitBase* plug, int w, int h, int fps) : IGraphics(plug, w, h, fps) {
  platform::ApplicationLoad();
}

// The views are closed before the windows are released, because the view may sit in mSubWindow's
// content view.
IGraphicsMac::~IGraphicsMac() {
  CloseViews();
  if (mSubWindow) {
    mSubWindow->Release();
    mSubWindow = nullptr;
  }
  if (mHostWindow) {
    mHostWindow->Release();
    mHostWindow = nullptr;
  }
}

// ---- Drawing

bool IGraphicsMac::DrawScreen(IRECT*) {
  // Fails without a current context or bitmap. The height is capped at the bitmap's, so a GUI 300
  // high with a bitmap 280 high draws 280 rows.
  platform::DrawContext* ctx = platform::CurrentContext();
  if (!ctx || !mDrawBitmap) return false;
  // The whole off-screen bitmap, at (0, 0), the bitmap's width by the GUI's height; the context
  // clips it to the area being drawn.
  int h = std::min(mHeight, mDrawBitmap->getHeight());
  platform::ContextDrawImage(ctx, mDrawBitmap->getBits(), mDrawBitmap->getWidth(), h, mDrawBitmap->getRowSpan());
  return true;
}

bool IGraphicsMac::MeasureIText(IText* style, const char* text, IRECT* r) { return DrawIText(style, text, r, true); }

// Both kinds are tried. The pane's entry is closed without taking its text, the same as the
// view's.
void IGraphicsMac::ForceEndUserEdit() {
  if (mCarbon) mCarbon->EndUserInput(false);
  if (mCocoaView) mCocoaView->EndUserInput();
}

// An unchanged size returns early. Otherwise the base class resizes first, then the pane, or the
// view's frame only when there is no pane.
void IGraphicsMac::Resize(int w, int h) {
  if (w == mWidth && h == mHeight) return;
  IGraphics::Resize(w, h);
  if (mCarbon) mCarbon->Resize(w, h);
  else if (mCocoaView) mCocoaView->SetFrameSize(platform::Size{static_cast<double>(w), static_cast<double>(h)});
}

bool IGraphicsMac::WindowIsOpen() { return mCarbon || mCocoaView; }

int IGraphicsMac::GetGUIAPI() {
  if (mCarbon) return mCarbon->IsComposited() ? kGUICarbonComposited : kGUICarbonNonComposited;
  if (mCocoaView) return kGUICocoa;
  return kGUINone;
}

// An unknown API, including no open window, gives an empty string.
const char* IGraphicsMac::GetGUIAPIName() {
  switch (GetGUIAPI()) {
    case kGUICocoa:
      return "Cocoa gui";
    case kGUICarbonComposited:
      return "Carbon Composited gui";
    case kGUICarbonNonComposited:
      return "Carbon Non-Composited gui";
    default:
      return "";
  }
}

// Type 1 gives OK/Cancel, 3 gives Yes/No/Cancel, 4 gives Yes/No, and anything else a single OK.
// The pressed button maps to a result: first 1, second 7, third 2, anything else 0. So No in a
// Yes/No box returns 7.
int IGraphicsMac::ShowMessageBox(const char* text, const char* caption, int type) {
  ModalScope modal(this);
  platform::Alert alert;
  alert.style = platform::Alert::kInformational;
  alert.messageText = caption ? caption : "";
  alert.informativeText = text ? text : "";
  switch (type) {
    case 1:
      alert.buttons = {"OK", "Cancel"};
      break;
    case 3:
      alert.buttons = {"Yes", "No", "Cancel"};
      break;
    case 4:
      alert.buttons = {"Yes", "No"};
      break;
    default:
      alert.buttons = {"OK"};
      break;
  }
  switch (alert.RunModal()) {
    case 0:
      return 1;
    case 1:
      return 7;
    case 2:
      return 2;
    default:
      return 0;
  }
}

// Mouse capture is released before the checks, so even a call without a menu ends a drag.
IPopupMenu* IGraphicsMac::CreateIPopupMenu(IPopupMenu* menu, IRECT* r) {
  ReleaseMouseCapture();
  if (!menu || !r) return nullptr;
  ModalScope modal(this);
  if (mCarbon) return mCarbon->CreateIPopupMenu(menu, r);
  if (mCocoaView) return mCocoaView->CreateIPopupMenu(menu, *r);
  return nullptr;
}

void IGraphicsMac::CreateTextEntry(IControl* control, IText* style, IRECT* r, const char* text, IParam* param) {
  if (!control || !r) return;
  if (mCarbon) mCarbon->CreateTextEntry(control, style, r, text, param);
  else if (mCocoaView) mCocoaView->CreateTextEntry(control, style, *r, text, param);
}

// ---- Paths and dialogs

void IGraphicsMac::HostPath(std::string& path) {
  // An identifier that finds no bundle yields an empty path.
  auto bundle = platform::Bundle::WithIdentifier(mBundleID);
  path = bundle ? bundle->ExecutablePath() : "";
}

// Gives the bundle's containing folder with a trailing slash, so /a/b/X.component becomes /a/b/. A
// bundle at the root gives /, and a path with no slash gives ./.
void IGraphicsMac::PluginPath(std::string& path) {
  auto bundle = platform::Bundle::WithIdentifier(mBundleID);
  if (!bundle) {
    path = "";
    return;
  }
  std::string b = bundle->BundlePath();
  size_t slash = b.find_last_of('/');
  path = (slash == std::string::npos ? std::string(".") : b.substr(0, slash == 0 ? 1 : slash));
  if (path.empty() || path.back() != '/') path += "/";
}

void IGraphicsMac::DesktopPath(std::string& path) { path = platform::HomeFolder() + "/Desktop/"; }

// Without an open window it returns at once with an empty file. Extensions are split on
// whitespace, so "wav aif" allows two types. An empty dir is replaced by ~/Desktop for both the
// panel and the caller.
void IGraphicsMac::PromptForFile(std::string& file, EFileAction action, std::string& dir, const char* extensions) {
  if (!WindowIsOpen()) {
    file = "";
    return;
  }
  std::string initialName = file;
  std::string initialDir = dir;
  if (initialDir.empty()) {
    initialDir = "~/Desktop";
    dir = initialDir;
  }
  file = "";  // a cancelled dialog leaves it empty

  std::vector<std::string> types;
  std::istringstream words(extensions ? extensions : "");
  for (std::string w; words >> w;) types.push_back(w);

  platform::FilePanel panel(action == kFileSave ? platform::FilePanel::kSave : platform::FilePanel::kOpen);
  panel.directory = initialDir;
  panel.nameFieldValue = initialName;
  panel.allowedFileTypes = types;
  if (action == kFileSave) {
    panel.allowsOtherFileTypes = false;
  } else {
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.resolvesAliases = true;
  }
  std::string chosen;
  ModalScope modal(this);
  if (!panel.RunModal(&chosen)) return;
  // On success file gets the full path and dir the part up to and including the last slash, so
  // /x/y/a.wav gives /x/y/.
  file = chosen;
  size_t slash = chosen.find_last_of('/');
  dir = slash == std::string::npos ? std::string("./") : chosen.substr(0, slash + 1);
}

// Always reports that no colour was chosen and leaves the colour untouched.
bool IGraphicsMac::PromptForColor(IColor*, const char*) { return false; }

bool IGraphicsMac::OpenURL(const char* url, const char*, const char*, const char*) {
  if (!url || !*url) return true;  // no URL could be made
  std::string text = url;
  std::string u = text.find("http") != std::string::npos ? text : "file://" + text;
  return platform::WorkspaceOpenURL(u);
}

// ---- Views

void IGraphicsMac::CloseViews() {
  // The pane is deleted outright. The view is first cleared from mCocoaView so a re-entrant call
  // finds nothing, then its timer is stopped, and RemoveFromSuperview runs only while it still
  // holds the GUI. The final Release drops the reference from its creation.
  if (mCarbon) {
    delete mCarbon;
    mCarbon = nullptr;
  }
  if (mCocoaView) {
    IGraphicsCocoa_vRavazed_au* view = mCocoaView;
    mCocoaView = nullptr;
    view->KillTimer();
    if (view->mGraphics) view->RemoveFromSuperview();  // detaches and leaves the parent
    view->Release();
  }
}

// With a null parent the new view is returned unattached.
void* IGraphicsMac::OpenWindow(void* parentView) {
  CloseViews();
  mCocoaView = new IGraphicsCocoa_vRavazed_au(this);
  if (parentView) static_cast<platform::View*>(parentView)->AddSubview(mCocoaView);
  return mCocoaView;
}

void* IGraphicsMac::OpenWindow(void* window, void* control, short left, short top) {
  CloseViews();
  // A null window leaves both kinds closed and returns null; otherwise the pane's control is
  // returned.
  if (!window) return nullptr;
  mCarbon = new IGraphicsCarbon(this, static_cast<platform::CarbonWindow*>(window),
                                static_cast<platform::CarbonControl*>(control), left, top);
  return mCarbon->GetView();
}

// Any previous child window is removed first. The child is the GUI's size and centred horizontally
// when the host is wider: a host 600 wide and a GUI 400 wide give an offset of 100, and a narrower
// host gives 0.
void IGraphicsMac::AttachSubWindow(void* hostWindow) {
  auto* host = static_cast<platform::CarbonWindow*>(hostWindow);
  if (!host) return;
  RemoveSubWindow();
  platform::Size hs = host->ContentSize();
  mHostWindow = new platform::Window(platform::Rect{host->Position().x, host->Position().y, hs.width, hs.height});
  double offset = hs.width > mWidth ? std::floor((hs.width - mWidth) / 2) : 0;
  mSubWindow = new CustomCocoaWindow_vRavazed_au(
      platform::Rect{host->Position().x + offset, host->Position().y, static_cast<double>(mWidth), static_cast<double>(mHeight)},
      true);
  mSubWindow->SetOpaque(true);
  mSubWindow->SetHasShadow(false);
  mSubWindow->SetReleasedWhenClosed(false);
  OpenWindow(mSubWindow->ContentView());
  mHostWindow->AddChildWindow(mSubWindow);
  mHostWindow->OrderFront();
  platform::Window* child = mSubWindow;
  child->Retain();
  // The child is brought to the front again after 0.05 s. The lambda owns the extra reference on
  // the child and releases it after that single run, and the returned timer reference is released
  // here.
  platform::Timer* again = platform::Timer::Schedule(0.05, false, [child](platform::Timer*) {
    child->OrderFront();
    child->Release();
  });
  again->Release();
}

// The editor is closed first. Both windows are then hidden, closed and detached before the
// references taken in AttachSubWindow are released.
void IGraphicsMac::RemoveSubWindow() {
  if (!mSubWindow) return;
  CloseWindow();
  mHostWindow->OrderOut();
  mSubWindow->OrderOut();
  mSubWindow->Close();
  mHostWindow->RemoveChildWindow(mSubWindow);
  mHostWindow->Close();
  mSubWindow->Release();
  mSubWindow = nullptr;
  mHostWindow->Release();
  mHostWindow = nullptr;
}

void IGraphicsMac::CloseWindow() { CloseViews(); }

// Only the embedded view is returned, so with only the pane open this gives null.
void* IGraphicsMac::GetWindow() { return mCocoaView; }

// ---- Resources

char* IGraphicsMac::OSLoadFile(int, const char* name) {
  auto bundle = platform::Bundle::WithIdentifier(mBundleID);
  if (!bundle || !name) return nullptr;
  std::string res, type;
  platform::SplitResourceName(name, &res, &type);
  std::string path = bundle->PathForResource(res, type);
  if (path.empty()) return nullptr;
  size_t size = 0;
  std::string error;
  char* data = platform::LoadFileWhole(path, &size, &error);
  if (!data) {
    if (error == "failed to open file") {
      std::printf("failed to open file\n");
      std::fflush(stdout);
    } else {
      platform::Log("%s", error.c_str());
    }
    return nullptr;
  }
  mLoadedFileSize = static_cast<int>(size);
  return data;
}

// Only names ending in .png, in any letter case (for example Knob.PNG), are accepted, and the
// resource type is always looked up as png.
KitBitmap* IGraphicsMac::OSLoadBitmap(int, const char* name) {
  if (!name) return nullptr;
  std::string n = name;
  if (n.size() < 4) return nullptr;
  std::string ext = n.substr(n.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".png") return nullptr;
  auto bundle = platform::Bundle::WithIdentifier(mBundleID);
  if (!bundle) return nullptr;
  std::string res, type;
  platform::SplitResourceName(n, &res, &type);
  std::string path = bundle->PathForResource(res, "png");
  if (path.empty()) return nullptr;
  return KitOpenPNG(path.c_str());  // the pixels are decoded when the image is first drawn
}

// mCursorHidden changes only when hiding succeeds, but the position is saved either way, with y
// stored as the display height minus the mouse y, the form ShowMouseCursor passes to MoveCursor.
void IGraphicsMac::HideMouseCursor() {
  if (mCursorHidden) return;
  platform::Display& d = platform::Display::Main();
  if (d.HideCursor()) mCursorHidden = true;
  platform::Point p = d.MouseLocation();
  mCursorSaveX = static_cast<int>(p.x);
  mCursorSaveY = static_cast<int>(d.Height() - p.y);
}

// Moves the cursor back to the saved point before showing it, and the flag stays set if showing
// fails.
void IGraphicsMac::ShowMouseCursor() {
  if (!mCursorHidden) return;
  platform::Display& d = platform::Display::Main();
  d.MoveCursor(platform::Point{static_cast<double>(mCursorSaveX), static_cast<double>(mCursorSaveY)});
  if (d.ShowCursor()) mCursorHidden = false;
}

// ---- System

int IGraphicsMac::GetUserOSVersion() {
  SInt32 v = 0;
  Gestalt(gestaltSystemVersion, &v);
  return static_cast<int>(v);
}

// The five listed virtual keys map to codes 0 to 4. Otherwise digits map to 5–14 and letters of
// either case to 15–40, so '7' gives 12 and 'c' gives 17. Anything else gives -1, which KeyDown
// passes on to the view.
int IGraphicsMac::GUIKeyCode(int virtualKey, unsigned int ch) {
  switch (virtualKey) {
    case 49:
      return 0;
    case 126:
      return 1;
    case 125:
      return 2;
    case 123:
      return 3;
    case 124:
      return 4;
    default:
      break;
  }
  if (ch >= '0' && ch <= '9') return 5 + static_cast<int>(ch - '0');
  if (ch >= 'A' && ch <= 'Z') return 15 + static_cast<int>(ch - 'A');
  if (ch >= 'a' && ch <= 'z') return 15 + static_cast<int>(ch - 'a');
  return -1;
}
