#pragma once
// The GUI object of a plug-in: it owns the top-level controls (index 0 is the panel background) and
// the top-level control layers, draws them into one off-screen bitmap, collects the dirty area for
// the view, dispatches mouse and key events to controls, and pushes parameter values from the
// plug-in to every control bound to them. It also holds the drawing primitives that controls call
// from their Draw, and reaches the process-wide image and font caches.
//
// The windowing operations (showing the bitmap, menus, text entry, dialogs, resources) are virtual;
// a view back end replaces them. Their defaults here are safe off-screen stand-ins: a popup menu
// returns none, a text entry or dialog does nothing, and resources are read from the folder given
// to SetResourceDir (none when it is not set).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IGraphicsStructs.h"

class IKitBase;
class IParam;
class IControl;
class IPopupMenu;
class KitBitmap;
class KitMemBitmap;
class KitSysBitmap;
class KitCachedFont;
struct KitFontHandle;

enum EFileAction { kFileOpen = 0, kFileSave = 1 };

class IGraphics {
 public:
  // fps <= 0 gives 25 redraw polls a second.
  IGraphics(IKitBase* plug, int w, int h, int fps = 0);
  // Deletes the key catcher, the top-level controls last to first, the layers last to first, then
  // the bitmaps. The image and font caches stay until the process ends.
  virtual ~IGraphics();
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // ---- Platform operations (a view back end replaces them) ----
  // Shows mDrawBitmap in the view. Default: nothing to show, true.
  virtual bool DrawScreen(IRECT* r);
  // Measures instead of drawing: DrawIText(style, text, r, true).
  virtual bool MeasureIText(IText* style, const char* text, IRECT* r);
  // Closes an open text entry. Default: nothing.
  virtual void ForceEndUserEdit();
  // New editor size: releases the mouse capture and makes new drawing bitmaps.
  virtual void Resize(int w, int h);
  virtual bool WindowIsOpen();
  virtual int GetGUIAPI();
  // Default: no box is shown, 0.
  virtual int ShowMessageBox(const char* text, const char* caption, int type);
  // Shows the menu modally; returns the menu (or submenu) whose item was chosen, with its chosen
  // index set, or none when cancelled. Releases the mouse capture. Default: releases, returns none.
  virtual IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* r);
  // Opens a one-line text field; when it ends: SetFromStringAfterPrompt(c, p, text) with a
  // parameter, else the control's TextFromTextEntry. Default: nothing is opened.
  virtual void CreateTextEntry(IControl* control, IText* style, IRECT* r, const char* text, IParam* param);
  virtual void HostPath(std::string& path);     // default: ""
  virtual void PluginPath(std::string& path);   // default: the resource folder or ""
  virtual void DesktopPath(std::string& path);  // default: $HOME + "/Desktop/"
  // Modal open (kFileOpen) or save dialog; extensions separated by blanks. Default: no dialog, the
  // file name comes back empty (as a cancel).
  virtual void PromptForFile(std::string& file, EFileAction action, std::string& dir, const char* extensions);
  virtual bool PromptForColor(IColor* color, const char* prompt);  // default: false
  virtual bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                       const char* errMsg = nullptr);  // default: false
  virtual void* OpenWindow(void* parentView);        // default: none
  virtual void* OpenWindow(void* window, void* control, short left = 0, short top = 0);  // none
  virtual void AttachSubWindow(void* window);
  virtual void RemoveSubWindow();
  virtual void CloseWindow();      // default: nothing
  virtual void* GetWindow();       // default: none
  // Reads the resource file whole into a new buffer (free it with delete[]) and sets
  // mLoadedFileSize; none when it cannot be found or opened. Default: the file of that base name
  // in the resource folder (folders in name are ignored).
  virtual char* OSLoadFile(int id, const char* name);
  virtual void HideMouseCursor();
  virtual void ShowMouseCursor();
  // Loads the PNG resource into a new kit image (the image cache takes it): its header now, its
  // pixels when the image is first drawn (KitOpenPNG). Default: a ".png" file of that base name in
  // the resource folder; none otherwise.
  virtual KitBitmap* OSLoadBitmap(int id, const char* name);

  // ---- Attaching (main thread, start-up) ----
  // The GUI takes ownership; returns the index.
  int AttachControl(IControl* control);
  // The GUI takes ownership; later layers are drawn on top and hit-tested first.
  int AttachLayer(ControlLayer* layer);
  // The image as an IBitmapControl at (0, 0) with blend clobber, inserted at index 0.
  void AttachBackground(int id, const char* name);
  // Makes mDrawBitmap (mWidth x mHeight) and the 0 x 0 scratch bitmap.
  void PrepDraw();
  // Decodes, on up to four threads, the images that drawing mDrawRECT will read, as far as the
  // framework's own bitmap controls (whose drawing is nothing but blits) draw them; the draw then
  // finds them decoded. Any other image is decoded by the draw as before.
  void DecodeImagesAhead();

  // ---- Resources ----
  // The image with this id from the process-wide cache, loaded through OSLoadBitmap on a miss.
  // An image that cannot be loaded (missing, or its header unreadable) is logged and gives an empty
  // handle (no image, its size 0). One whose data proves damaged when it is first drawn is logged
  // then, once, and draws nothing from then on.
  IBitmap LoadIBitmap(int id, const char* name, int nStates = 1, bool framesAreHorizontal = false);
  // The cached image with this id; never loads. An unknown id is logged and gives an empty handle.
  IBitmap getImageById(int id, int nStates = 1, bool framesAreHorizontal = false);
  // OSLoadFile unchanged.
  char* LoadFile(int id, const char* name);
  // Folder the default OSLoadFile and OSLoadBitmap read from.
  void SetResourceDir(const std::string& dir) { mResourceDir = dir; }
  const std::string& GetResourceDir() const { return mResourceDir; }

  // ---- Redrawing (main thread) ----
  // Unites the drawing rectangles of the dirty controls into r; true when any is dirty. The
  // background is never looked at; no flag is cleared.
  bool IsDirty(IRECT* r);
  // Draws the area into mDrawBitmap (background, top-level controls, layers) and calls DrawScreen.
  // The first draw decodes the images it is about to draw ahead, on a few threads
  // (DecodeImagesAhead).
  bool Draw(IRECT* r);
  // Writes the off-screen bitmap to a PNG file; false (and a log line) on failure.
  bool WritePNG(const char* path) const;

  // ---- Modal menus and dialogs, idle work (main thread) ----
  // Held by a back end while it shows a menu, message box or file dialog modally. A view's timer
  // can fire while the user tracks a menu; work that must not run in the middle of one waits.
  class ModalScope {
   public:
    explicit ModalScope(IGraphics* graphics) : mGraphics(graphics) { ++mGraphics->mModalDepth; }
    ~ModalScope() { --mGraphics->mModalDepth; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

   private:
    IGraphics* mGraphics;
  };
  bool InModalLoop() const { return mModalDepth > 0; }
  // The view back ends call it at each redraw poll, before IsDirty: the plug-in's OnIdle runs,
  // unless a modal menu or dialog is open or there is no plug-in.
  void OnRedrawPoll();

  // ---- Drawing primitives for controls (main thread, inside Draw) ----
  // Copies the part of dest inside mDrawRECT from the image at (srcX, srcY), shifted by as much
  // as dest was clipped on the left and top.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend = nullptr);
  // Frame number frame (1-based); 0 and 1 both draw the first frame.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame = 1, const IChannelBlend* blend = nullptr);
  // As above, but the frame offset replaces only the source coordinate along the frames.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, int srcX, int srcY, const IChannelBlend* blend);
  // Fills the rectangle (not clipped to mDrawRECT, only to the bitmap) with the colour.
  bool FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend = nullptr);
  // Draws the text in the rectangle, or with measure sets the rectangle to the aligned text size.
  // An empty text draws nothing and gives true; no usable font gives false.
  bool DrawIText(IText* style, const char* text, IRECT* rect, bool measure = false);
  // The style's font from the process-wide font cache, made on a miss; none when no font can be made.
  KitCachedFont* CacheFont(IText* style);

  // ---- Mouse and keys (main thread, editor coordinates) ----
  void OnMouseDown(int x, int y, IMouseMod* mod);
  void OnMouseUp(int x, int y, IMouseMod* mod);
  void OnMouseDrag(int x, int y, IMouseMod* mod);
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  bool OnMouseDblClick(int x, int y, IMouseMod* mod);
  bool OnKeyDown(int x, int y, int key);
  bool OnMouseOver(int x, int y, IMouseMod* mod);
  void ReleaseMouseCapture();
  // The control that the hit-test finds at (x, y): layers from the last to the first, then the
  // top-level controls that are neither hidden nor grayed, from the last to the first.
  IControl* HitTest(int x, int y);

  // ---- Values ----
  // Any thread. Pushes the value to every control bound to the parameter (also in hidden layers)
  // without calling back into the plug-in. With normalized false the value is in parameter units:
  // it is converted and also stored into the parameter.
  void SetParameterFromPlug(int paramIdx, double value, bool normalized);
  // Every control bound to a parameter of plug gets its parameter's normalized value, parameter by
  // parameter in index order and within one in tree order, as SetParameterFromPlug for each index
  // in turn does (the panel's index is looked up once).
  void SetAllParametersFromPlug(IKitBase& plug);
  // A menu of the display texts for bool and enum parameters, else a text entry.
  void PromptUserInput(IControl* control, IParam* param, IRECT* rect);
  // Applies the text typed into a text entry.
  void SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text);

  // ---- Access ----
  IKitBase* GetPlug() const { return mPlug; }
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const { return (idx >= 0 && idx < NControls()) ? mControls[idx] : nullptr; }
  KitSysBitmap* GetDrawBitmap() const { return mDrawBitmap; }
  const IRECT& GetDrawRECT() const { return mDrawRECT; }
  IControl* GetMouseCapture() const { return mMouseCapture; }

  // Fields (several are read and written by the plug-in and the back end).
  IKitBase* mPlug;
  int mWidth, mHeight;
  int mFPS;
  ControlList mControls;  // owned; index 0 is the background
  LayerList mLayers;      // owned, in attach order
  IRECT mDrawRECT;
  KitSysBitmap* mDrawBitmap = nullptr;
  KitMemBitmap* mTmpBitmap = nullptr;
  IControl* mMouseCapture = nullptr;
  int mMouseX = 0, mMouseY = 0;
  IControl* mMouseOver = nullptr;
  bool mHandleMouseOver = false;
  bool mStrict = true;
  IControl* mKeyCatcher = nullptr;  // owned
  int mLastClickedParam = -1;
  bool mCursorHidden = false;
  int mCursorSaveX = -1, mCursorSaveY = -1;
  int mLoadedFileSize = 0;
  int mModalDepth = 0;  // main thread only: modal menus and dialogs open now (ModalScope)
  // While DecodeImagesAhead looks at what a draw will show: the images its blits would read, and
  // nothing is drawn.
  std::vector<KitBitmap*>* mImagesToDraw = nullptr;
  bool mDrawnOnce = false;  // main thread only

 protected:
  // Makes the system font handle for a style at the given height (CreateFont of the Win32-style
  // layer). A back end or a test may replace it.
  virtual KitFontHandle* CreateFontHandle(const IText* style, int height);

 private:
  struct ParamIndex;
  std::shared_ptr<const ParamIndex> GetParamIndex();
  std::shared_ptr<const ParamIndex> mParamIndex;  // read and swapped with std::atomic_load/store
  std::mutex mParamIndexLock;
  std::string mResourceDir;
};
