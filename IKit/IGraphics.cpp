/*
 * Keeps the editor's top-level controls and layers, draws them into an off-screen bitmap, sends
 * mouse and key events to the control under the pointer, and carries parameter values between the
 * plug-in and the controls. Images and fonts are loaded once into process-wide caches, keyed by id
 * or by text style. Values from the plug-in reach controls through a per-parameter index that is
 * rebuilt whenever the control tree's generation changes. Draw creates the draw bitmap through
 * PrepDraw when it is missing, and its first call decodes the images of visible controls ahead of
 * time on a few threads. Windows, menus, text entry and the other platform hooks do nothing by
 * default.
 */
#include "IGraphics.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <strings.h>
#include <system_error>
#include <thread>
#include <tuple>
#include <typeinfo>
#include <unordered_map>

#include "IControl.h"
#include "IKitBase.h"
#include "IParam.h"
#include "IPopupMenu.h"
#include "KitBitmap.h"
#include "KitFont.h"
#include "KitPNG.h"
#include "PlatformLog.h"

namespace {

// ---- The process-wide image and font caches ----
// Records are kept in the order added; a look-up returns the first match. Each cache has its own
// recursive lock, held only while it scans or appends. Their images and fonts live until the
// process ends.

class BitmapStorage {
 public:
  // Runs at static destruction and deletes every cached image, so no IBitmap may be drawn after
  // that point.
  ~BitmapStorage() {
    for (auto& r : mRecords) delete r.second;
  }
  KitBitmap* Find(int id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // This is a linear scan that returns the first record with the id, so an id added twice keeps
    // resolving to the earlier image.
    for (auto& r : mRecords)
      if (r.first == id) return r.second;
    return nullptr;
  }
  void Add(KitBitmap* image, int id) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Nothing checks for duplicates, so callers must look the id up with Find before they add it.
    mRecords.emplace_back(id, image);
  }

 private:
  std::recursive_mutex mLock;
  std::vector<std::pair<int, KitBitmap*>> mRecords;
};

class FontStorage {
 public:
  ~FontStorage() {
    for (auto& r : mRecords) delete r.font;
  }
  KitCachedFont* Find(const IText* style) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    for (auto& r : mRecords)
      if (r.size == style->mSize && r.orientation == style->mOrientation && r.style == style->mStyle &&
          std::strncmp(r.name, style->mFont, FONT_LEN) == 0)
        return r.font;
    return nullptr;
  }
  void Add(KitCachedFont* font, const IText* style) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    Record r;
    r.size = style->mSize;
    r.orientation = style->mOrientation;
    r.style = style->mStyle;
    std::memcpy(r.name, style->mFont, FONT_LEN);
    // The stored name is cut to FONT_LEN - 1 characters plus a terminator, so a longer name still
    // compares equal on its prefix.
    r.name[FONT_LEN - 1] = '\0';
    r.font = font;
    mRecords.push_back(r);
  }
  // True the first time a style fails, so that a failing font is reported once, not every redraw.
  bool FirstFailure(const IText* style) {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // The set's insert result is true only for a tuple of name, size, style and orientation not
    // seen before, so a repeat failure returns false and is not logged again.
    return mFailed.emplace(style->mFont, style->mSize, style->mStyle, style->mOrientation).second;
  }

 private:
  struct Record {
    int size, orientation, style;
    char name[FONT_LEN];
    KitCachedFont* font;
  };
  std::recursive_mutex mLock;
  std::vector<Record> mRecords;
  std::set<std::tuple<std::string, int, int, int>> mFailed;
};

// This is a function-local static, so the cache is created on first use from any thread, and
// static initialisation order does not matter.
BitmapStorage& Bitmaps() {
  static BitmapStorage storage;
  return storage;
}

FontStorage& Fonts() {
  static FontStorage storage;
  return storage;
}

// Blend to kit weight and mode. No blend: by the source's alpha at full weight.
void BlendToKit(const IChannelBlend* blend, float* weight, int* mode) {
  if (!blend) {
    *weight = 1.0f;
    *mode = KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA;
    return;
  }
  *weight = blend->mWeight;
  // Clobber copies without alpha, Add and ColorDodge use alpha, and any other method falls back to
  // alpha copy at the blend's weight.
  switch (blend->mMethod) {
    case IChannelBlend::kBlendClobber: *mode = KIT_BLIT_MODE_COPY; break;
    case IChannelBlend::kBlendAdd: *mode = KIT_BLIT_MODE_ADD | KIT_BLIT_USE_ALPHA; break;
    case IChannelBlend::kBlendColorDodge: *mode = KIT_BLIT_MODE_DODGE | KIT_BLIT_USE_ALPHA; break;
    default: *mode = KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA; break;
  }
}

// The last path element of a resource name: resources lie directly in the resource folder, and a
// name cannot reach outside it.
std::string ResourceBaseName(const char* name) {
  if (!name) return std::string();
  // For example, "a/../b.png" becomes "b.png", and "dir\\." or ".." becomes empty, which the
  // callers reject.
  std::string s(name);
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  if (s == "." || s == "..") s.clear();
  return s;
}

bool EndsWithPNG(const std::string& s) {
  // The comparison ignores case, so "X.PNG" passes; a name shorter than four characters fails.
  return s.size() >= 4 && strcasecmp(s.c_str() + s.size() - 4, ".png") == 0;
}

// The plug-in base reaches the GUI through these, so that the core library does not depend on
// the GUI library.
const bool kHooksInstalled = [] {
  // This runs during static initialisation of this file and hands the plug-in base function
  // pointers for the four GUI operations it needs.
  IKitGraphicsHooks hooks;
  hooks.setParameterFromPlug = [](IGraphics* gui, int idx, double value, bool normalized) {
    gui->SetParameterFromPlug(idx, value, normalized);
  };
  hooks.setAllParametersFromPlug = [](IGraphics* gui, IKitBase* plug) { gui->SetAllParametersFromPlug(*plug); };
  hooks.prepDraw = [](IGraphics* gui) { gui->PrepDraw(); };
  // The plug-in base destroys the GUI through this hook, so the delete runs in this library.
  hooks.destroy = [](IGraphics* gui) { delete gui; };
  IKitBase::SetGraphicsHooks(hooks);
  return true;
}();

}  // namespace

// ---- The index from parameters to their controls ----
// SetParameterFromPlug reaches every control bound to a parameter, in tree order: the top-level
// controls, then the layers with their controls before their sub-layers. The index keeps that
// order per parameter, so a value costs only its own controls. It is rebuilt when any control or
// layer list changed (ControlTreeGeneration).
struct IGraphics::ParamIndex {
  struct Entry {
    IControl* control;
    int param;
    // The aux index is the position inside the control's mAuxParams, and it is passed back to
    // SetAuxParamValueFromPlug.
    int aux;  // -1: the control's own parameter; else the auxiliary parameter's position
    // Ordering compares only the parameter, which lets equal_range find one parameter's block and
    // lets stable_sort keep tree order inside it.
    bool operator<(const Entry& o) const { return param < o.param; }
  };
  uint64_t generation = 0;
  // Every binding, ordered by parameter and, within one parameter, in tree order: one block for a
  // panel of tens of thousands of bindings instead of a list per parameter.
  std::vector<Entry> entries;

  void AddControl(IControl* c) {
    // A control with no parameter adds an entry under -1; these sort first and are skipped by the
    // loops that use the index.
    entries.push_back({c, c->mParamIdx, -1});
    for (int i = 0; i < c->NAuxParams(); ++i) entries.push_back({c, c->mAuxParams[size_t(i)].mParamIdx, i});
  }
  void AddLayer(ControlLayer* layer) {
    for (IControl* c : layer->mControls) AddControl(c);
    for (ControlLayer* l : layer->mSubLayers) AddLayer(l);
  }
  // The bindings of one parameter, in tree order.
  std::pair<std::vector<Entry>::const_iterator, std::vector<Entry>::const_iterator> Find(int param) const {
    // The probe's control and aux fields are ignored because operator< compares only param.
    return std::equal_range(entries.begin(), entries.end(), Entry{nullptr, param, -1});
  }
};

std::shared_ptr<const IGraphics::ParamIndex> IGraphics::GetParamIndex() {
  // This is the lock-free fast path: a published index whose generation is still current is shared
  // as is.
  std::shared_ptr<const ParamIndex> index = std::atomic_load(&mParamIndex);
  if (index && index->generation == ControlTreeGeneration::Current()) return index;
  std::lock_guard<std::mutex> lock(mParamIndexLock);
  // The index is read again under the lock, so that when two threads find it stale, the second
  // uses the one the first built instead of building another.
  index = std::atomic_load(&mParamIndex);
  const uint64_t generation = ControlTreeGeneration::Current();
  if (index && index->generation == generation) return index;
  auto fresh = std::make_shared<ParamIndex>();
  fresh->generation = generation;
  // Reserving the previous size avoids regrowth, since the new tree is usually close to the old
  // one in size.
  if (index) fresh->entries.reserve(index->entries.size());
  for (IControl* c : mControls) fresh->AddControl(c);
  for (ControlLayer* l : mLayers) fresh->AddLayer(l);
  // Entries were appended top-level first, then layer by layer, and stable_sort keeps that order
  // among entries with the same parameter.
  std::stable_sort(fresh->entries.begin(), fresh->entries.end());  // tree order kept within a parameter
  // The index is published atomically, so readers holding the old shared_ptr keep using it safely
  // until they drop it.
  std::atomic_store(&mParamIndex, std::shared_ptr<const ParamIndex>(fresh));
  return fresh;
}

// ---- Construction ----

IGraphics::IGraphics(IKitBase* plug, int w, int h, int fps)
    : mPlug(plug), mWidth(w), mHeight(h), mFPS(fps > 0 ? fps : 25) {
  (void)kHooksInstalled;
}

IGraphics::~IGraphics() {
  delete mKeyCatcher;
  mKeyCatcher = nullptr;
  // Controls are deleted in reverse, last attached first, before the layers and the bitmaps they
  // drew into.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) delete *it;
  mControls.clear();
  for (auto it = mLayers.rbegin(); it != mLayers.rend(); ++it) delete *it;
  mLayers.clear();
  delete mDrawBitmap;
  delete mTmpBitmap;
}

int IGraphics::AttachControl(IControl* control) {
  mControls.push_back(control);
  // The returned index is the control's position; a later AttachBackground inserts at 0 and shifts
  // every earlier index up by one.
  return NControls() - 1;
}

int IGraphics::AttachLayer(ControlLayer* layer) {
  mLayers.push_back(layer);
  return static_cast<int>(mLayers.size()) - 1;
}

void IGraphics::AttachBackground(int id, const char* name) {
  IBitmap bitmap = LoadIBitmap(id, name, 1, false);
  // The background has no parameter and clobbers what lies below it, and it sits at index 0, which
  // Draw always paints and IsDirty never polls.
  IControl* background = new IBitmapControl(mPlug, 0, 0, -1, &bitmap, IChannelBlend::kBlendClobber);
  mControls.insert(mControls.begin(), background);
}

void IGraphics::PrepDraw() {
  delete mDrawBitmap;
  delete mTmpBitmap;
  // The draw target covers the whole editor; the temporary bitmap starts empty.
  mDrawBitmap = new KitSysBitmap(mWidth, mHeight);
  mTmpBitmap = new KitMemBitmap(0, 0);
}

// ---- Platform defaults ----

bool IGraphics::DrawScreen(IRECT*) { return true; }
// Measuring reuses DrawIText in its measure mode, which fills r with the text's extent and draws
// nothing.
bool IGraphics::MeasureIText(IText* style, const char* text, IRECT* r) { return DrawIText(style, text, r, true); }
void IGraphics::ForceEndUserEdit() {}

void IGraphics::Resize(int w, int h) {
  mWidth = w;
  mHeight = h;
  // Capture is dropped before the bitmaps are replaced, so a drag in progress does not continue at
  // the new size.
  ReleaseMouseCapture();
  PrepDraw();
  if (mPlug) mPlug->ResizeGraphics(w, h);
}

bool IGraphics::WindowIsOpen() { return GetWindow() != nullptr; }
int IGraphics::GetGUIAPI() { return 0; }
int IGraphics::ShowMessageBox(const char*, const char*, int) { return 0; }

IPopupMenu* IGraphics::CreateIPopupMenu(IPopupMenu*, IRECT*) {
  // With no platform menu, capture is still released, and returning null tells PromptUserInput
  // that nothing was chosen.
  ReleaseMouseCapture();
  return nullptr;
}

void IGraphics::CreateTextEntry(IControl*, IText*, IRECT*, const char*, IParam*) {}
void IGraphics::HostPath(std::string& path) { path.clear(); }
void IGraphics::PluginPath(std::string& path) { path = mResourceDir.empty() ? std::string() : mResourceDir + "/"; }

void IGraphics::DesktopPath(std::string& path) {
  const char* home = std::getenv("HOME");
  path = std::string(home ? home : "") + "/Desktop/";
}

void IGraphics::PromptForFile(std::string& file, EFileAction, std::string& dir, const char*) {
  file.clear();
  if (dir.empty()) dir = "~/Desktop";
}

bool IGraphics::PromptForColor(IColor*, const char*) { return false; }
bool IGraphics::OpenURL(const char*, const char*, const char*, const char*) { return false; }
void* IGraphics::OpenWindow(void*) { return nullptr; }
void* IGraphics::OpenWindow(void*, void*, short, short) { return nullptr; }
void IGraphics::AttachSubWindow(void*) {}
void IGraphics::RemoveSubWindow() {}
void IGraphics::CloseWindow() {}
void* IGraphics::GetWindow() { return nullptr; }
void IGraphics::HideMouseCursor() {}
void IGraphics::ShowMouseCursor() {}

char* IGraphics::OSLoadFile(int, const char* name) {
  // The size is reset first, so every failed load leaves mLoadedFileSize at 0.
  mLoadedFileSize = 0;
  const std::string base = ResourceBaseName(name);
  // Only the base name is used, so any folder parts in name are ignored and the file must lie
  // directly in mResourceDir.
  if (mResourceDir.empty() || base.empty()) return nullptr;
  const std::string path = mResourceDir + "/" + base;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    platform::Log("failed to open file %s", path.c_str());
    return nullptr;
  }
  // Opening with ios::ate places the position at the end, so tellg gives the file size; files over
  // 256 MiB are refused.
  const std::streamoff size = in.tellg();
  if (size < 0 || size > 256 * 1024 * 1024) {
    platform::Log("failed to open file %s", path.c_str());
    return nullptr;
  }
  // One extra byte is zeroed so text files can be read as C strings; the caller receives a buffer
  // made with new[].
  char* buffer = new char[size_t(size) + 1]();  // always ends with a 0
  in.seekg(0);
  in.read(buffer, size);
  // The size reported is what was actually read, which can be less than the size found if the file
  // shrank in between.
  mLoadedFileSize = int(in.gcount());
  return buffer;
}

KitBitmap* IGraphics::OSLoadBitmap(int, const char* name) {
  const std::string base = ResourceBaseName(name);
  if (mResourceDir.empty() || !EndsWithPNG(base)) return nullptr;
  return KitOpenPNG((mResourceDir + "/" + base).c_str());  // the pixels are decoded when first drawn
}

// ---- Resources ----

IBitmap IGraphics::LoadIBitmap(int id, const char* name, int nStates, bool framesAreHorizontal) {
  // The cache is keyed by id alone, so once an id is cached a different name for that id is
  // ignored.
  KitBitmap* image = Bitmaps().Find(id);
  if (!image) {
    image = OSLoadBitmap(id, name);
    if (!image) {
      platform::Log("GUI: image %d \"%s\" cannot be loaded; it is not drawn", id, name ? name : "");
      // A failed load is not cached, so each later call tries again; the returned bitmap has no
      // data and DrawBitmap skips it.
      return IBitmap(nullptr, 0, 0, nStates, framesAreHorizontal);
    }
    Bitmaps().Add(image, id);
  }
  return IBitmap(image, image->getWidth(), image->getHeight(), nStates, framesAreHorizontal);
}

IBitmap IGraphics::getImageById(int id, int nStates, bool framesAreHorizontal) {
  // Unlike LoadIBitmap, this only looks in the cache and never loads from disk.
  KitBitmap* image = Bitmaps().Find(id);
  if (!image) {
    platform::Log("GUI: no image with id %d has been loaded; it is not drawn", id);
    return IBitmap(nullptr, 0, 0, nStates, framesAreHorizontal);
  }
  return IBitmap(image, image->getWidth(), image->getHeight(), nStates, framesAreHorizontal);
}

char* IGraphics::LoadFile(int id, const char* name) { return OSLoadFile(id, name); }

// ---- Redrawing ----

void IGraphics::OnRedrawPoll() {
  // The plug-in's idle work is held back while a modal loop such as a menu or text entry runs.
  if (!InModalLoop() && mPlug) mPlug->OnIdle();
}

bool IGraphics::IsDirty(IRECT* r) {
  bool dirty = false;
  // Polling starts at 1 because the background at index 0 is redrawn with every pass and never
  // marks a region dirty.
  for (size_t i = 1; i < mControls.size(); ++i) {
    IControl* c = mControls[i];
    // Hidden controls are skipped unless mIgnoreHidden is set, which lets a control that has just
    // been hidden still report its area.
    if (c->mHidden && !c->mIgnoreHidden) continue;
    if (!c->IsDirty()) continue;
    *r = r->Union(&c->mRECT);
    dirty = true;
  }
  for (ControlLayer* l : mLayers)
    if (l->isDirty(r)) dirty = true;
  return dirty;
}

bool IGraphics::Draw(IRECT* r) {
  if (mControls.empty() && mLayers.empty()) return true;
  if (!mDrawBitmap) PrepDraw();
  // A null r gives an empty draw rectangle, so no control outside the background passes the
  // intersection test.
  mDrawRECT = r ? *r : IRECT();
  if (!mDrawnOnce) {
    mDrawnOnce = true;
    // This happens only on the first draw, and it must follow setting mDrawRECT, because the
    // decoding pass chooses controls with the same clip test.
    DecodeImagesAhead();
  }
  if (!mControls.empty()) mControls[0]->Draw(this);  // the background, always
  for (size_t i = 1; i < mControls.size(); ++i) {
    IControl* c = mControls[i];
    if (!c->mHidden && mDrawRECT.Intersects(&c->mRECT)) c->Draw(this);
    // Every control is cleaned, including hidden or clipped ones, so their mRedraw flag becomes
    // the next poll's mDirty.
    c->SetClean();
  }
  for (ControlLayer* l : mLayers) l->Draw(this, &mDrawRECT);
  return DrawScreen(&mDrawRECT);
}

void IGraphics::DecodeImagesAhead() {
  // Controls whose Draw makes blits of their bitmap and changes nothing a later draw depends on.
  auto onlyBlits = [](IControl* c) {
    // Only the exact listed types qualify; a subclass of them might draw text or change state, so
    // it is left to the real pass.
    const std::type_info& type = typeid(*c);
    return type == typeid(IBitmapControl) || type == typeid(ISwitchControl) || type == typeid(IContactControl) ||
           type == typeid(IKnobMultiControl) || type == typeid(IFaderControl) ||
           type == typeid(IRadioButtonsControl) || type == typeid(IBitmapOverlayControl);
  };
  std::vector<KitBitmap*> images;
  // While mImagesToDraw is set, DrawBitmap records the images a blit would read instead of
  // blitting them.
  mImagesToDraw = &images;
  struct Done {
    std::vector<KitBitmap*>*& images;
    // The guard clears mImagesToDraw on every exit, including an exception, so later draws blit
    // again.
    ~Done() { images = nullptr; }
  } done{mImagesToDraw};
  // The controls Draw draws, in its order and by its rules.
  if (!mControls.empty() && onlyBlits(mControls[0])) mControls[0]->Draw(this);
  for (size_t i = 1; i < mControls.size(); ++i) {
    IControl* c = mControls[i];
    if (!c->mHidden && mDrawRECT.Intersects(&c->mRECT) && onlyBlits(c)) c->Draw(this);
  }
  struct Layers {
    static void Walk(ControlLayer* layer, IGraphics* g, const decltype(onlyBlits)& onlyBlits) {
      if (!layer->mVisible) return;  // nothing of a hidden layer's tree is drawn
      for (IControl* c : layer->mControls)
        if (!c->mHidden && g->mDrawRECT.Intersects(&c->mRECT) && onlyBlits(c)) c->Draw(g);
      for (ControlLayer* l : layer->mSubLayers) Walk(l, g, onlyBlits);
    }
  };
  for (ControlLayer* l : mLayers) Layers::Walk(l, this, onlyBlits);

  // Sorting the pointers groups duplicates so unique can remove them; each image is decoded once
  // even when several controls share it.
  std::sort(images.begin(), images.end());
  images.erase(std::unique(images.begin(), images.end()), images.end());
  // The largest first, so that the threads end together.
  std::sort(images.begin(), images.end(), [](const KitBitmap* a, const KitBitmap* b) {
    return int64_t(a->getWidth()) * a->getHeight() > int64_t(b->getWidth()) * b->getHeight();
  });
  std::atomic<size_t> next{0};
  auto decode = [&images, &next] {
    // Each thread takes the next index with an atomic counter until the list runs out, so no image
    // is decoded twice.
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < images.size();) images[i]->decodeAhead();
  };
  constexpr size_t kImagesPerThread = 4;  // a thread more for each so many images
  // The thread count is at most 4, at most the core count (treated as 1 when unknown), and one
  // thread per four images. For example, 10 images on 8 cores give min(4, 8, 3) = 3, which is two
  // helpers plus this thread; no images give 0, and decode returns at once.
  const size_t threads = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()),
                                            (images.size() + kImagesPerThread - 1) / kImagesPerThread});
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(decode);
    } catch (const std::system_error&) {
      // When no further thread can be started, the existing ones keep taking indices, so every
      // image is still decoded.
      break;  // no thread to be had: the ones there are decode the rest
    }
  }
  decode();
  for (std::thread& helper : helpers) helper.join();
}

bool IGraphics::WritePNG(const char* path) const {
  if (!mDrawBitmap) {
    platform::Log("GUI: nothing drawn yet; \"%s\" is not written", path ? path : "");
    return false;
  }
  return KitWritePNG(mDrawBitmap, path);
}

// ---- Drawing primitives ----

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend) {
  if (!bitmap || !bitmap->mData || !dest || !mDrawBitmap) return true;
  // The blit is clipped to the current draw rectangle; an empty overlap draws nothing.
  const IRECT r = dest->Intersect(&mDrawRECT);
  if (r.Empty()) return true;
  float weight;
  int mode;
  BlendToKit(blend, &weight, &mode);
  if (mImagesToDraw) {
    // The source origin moves by as much as clipping cut from the destination's left and top. For
    // example, with dest.L 10 and clip.L 15, srcX grows by 5.
    if (KitBlitReadsSource(mDrawBitmap, bitmap->mData, r.L, r.T, srcX + (r.L - dest->L), srcY + (r.T - dest->T),
                           r.W(), r.H(), weight))
      mImagesToDraw->push_back(bitmap->mData);
    return true;
  }
  KitBlit(mDrawBitmap, bitmap->mData, r.L, r.T, srcX + (r.L - dest->L), srcY + (r.T - dest->T), r.W(), r.H(),
          weight, mode);
  return true;
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, const IChannelBlend* blend) {
  int srcX = 0, srcY = 0;
  // Frame 1, frames below 1 and single-frame bitmaps all use the origin. Otherwise the offset is
  // (frame - 1) of N equal slices; for example, frame 3 of 4 in a 400-pixel-tall strip starts at
  // int(2 x 400 / 4 + 0.5) = 200.
  if (bitmap && frame >= 2 && bitmap->N >= 2) {
    if (bitmap->mFramesAreHorizontal) srcX = int(double(frame - 1) * bitmap->W / bitmap->N + 0.5);
    else srcY = int(double(frame - 1) * bitmap->H / bitmap->N + 0.5);
  }
  return DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

bool IGraphics::DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame, int srcX, int srcY, const IChannelBlend* blend) {
  // This overload uses the given srcX and srcY only for frame 1 or a single-frame bitmap;
  // otherwise the frame offset replaces the one along the strip's axis.
  if (bitmap && frame >= 2 && bitmap->N >= 2) {
    if (bitmap->mFramesAreHorizontal) srcX = int(double(frame - 1) * bitmap->W / bitmap->N + 0.5);
    else srcY = int(double(frame - 1) * bitmap->H / bitmap->N + 0.5);
  }
  return DrawBitmap(bitmap, dest, srcX, srcY, blend);
}

bool IGraphics::FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend) {
  if (!color || !rect || !mDrawBitmap) return true;
  float weight;
  int mode;
  BlendToKit(blend, &weight, &mode);
  KitFillRect(mDrawBitmap, rect->L, rect->T, rect->W(), rect->H(), color->Packed(), weight, mode);
  return true;
}

bool IGraphics::DrawIText(IText* style, const char* text, IRECT* rect, bool measure) {
  // Empty text succeeds without touching rect; a missing style or rect, a font that cannot be made
  // or a line height of 0 returns false.
  if (!text || !*text) return true;
  if (!style || !rect) return false;
  KitCachedFont* font = style->mCached ? style->mCached : CacheFont(style);
  if (!font || font->GetLineHeight() <= 0) return false;

  font->SetTextColor(style->mColor.Packed());
  int flags = DT_NOCLIP;
  // A translucent text colour asks the font to use its foreground alpha.
  if (style->mColor.A < 255) flags |= KIT_DT_USEFGALPHA;
  // Near, center and far alignment map to left, center and right; the vertical alignment maps to
  // top, bottom or, by default, vertical center.
  if (style->mAlign == IText::kAlignNear) flags |= DT_LEFT;
  else if (style->mAlign == IText::kAlignCenter) flags |= DT_CENTER;
  else flags |= DT_RIGHT;
  if (style->mVAlign == IText::kVAlignTop) flags |= DT_TOP;
  else if (style->mVAlign == IText::kVAlignBottom) flags |= DT_BOTTOM;
  else flags |= DT_VCENTER;

  if (measure) {
    KitRect size;
    // DT_CALCRECT with a null target only measures, leaving the text's width and height in size.
    font->DrawText(nullptr, text, -1, &size, flags | DT_CALCRECT);
    const int w = size.right, h = size.bottom;
    if (style->mAlign == IText::kAlignNear) {
      rect->R = w;
    } else if (style->mAlign == IText::kAlignCenter) {
      // For centred text the measured width is placed about the old midpoint. For example, L 0, R
      // 100 and w 40 give L 30 and R 70.
      rect->L = int((rect->L + rect->R) * 0.5) - w / 2;
      rect->R = rect->L + w;
    } else {
      rect->L = rect->R - w;
    }
    rect->B = rect->T + h;
    return true;
  }
  if (!mDrawBitmap) return true;
  KitRect r;
  r.left = rect->L;
  r.top = rect->T;
  r.right = rect->R;
  r.bottom = rect->B;
  font->DrawText(mDrawBitmap, text, -1, &r, flags);
  return true;
}

KitFontHandle* IGraphics::CreateFontHandle(const IText* style, int height) {
  int quality;
  switch (style->mQuality) {
    case IText::kQualityDefault: quality = DEFAULT_QUALITY; break;
    case IText::kQualityAntiAliased:
    case IText::kQualityClearType: quality = ANTIALIASED_QUALITY; break;
    default: quality = NONANTIALIASED_QUALITY; break;
  }
  // The orientation is in degrees, and the platform call takes tenths of a degree, so it is
  // multiplied by 10.
  const int escapement = style->mOrientation * 10;
  return CreateFont(height, 0, escapement, escapement, style->mStyle == IText::kStyleBold ? FW_BOLD : FW_NORMAL,
                    style->mStyle == IText::kStyleItalic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH, style->mFont);
}

KitCachedFont* IGraphics::CacheFont(IText* style) {
  if (!style) return nullptr;
  FontStorage& fonts = Fonts();
  if (KitCachedFont* found = fonts.Find(style)) {
    style->mCached = found;
    return found;
  }
  KitCachedFont* font = new KitCachedFont;
  // The requested height is at least 2, and up to two handles are tried so that the font's line
  // height comes close to mSize.
  int h = style->mSize;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int height = std::max(h, 2);
    KitFontHandle* handle = CreateFontHandle(style, height);
    if (!handle) {
      if (fonts.FirstFailure(style))
        platform::Log("GUI: no font \"%s\" of size %d can be made; its texts are not drawn", style->mFont, style->mSize);
      delete font;
      return nullptr;
    }
    font->SetFromHFont(handle, KIT_FONT_FLAG_OWNS_HFONT | KIT_FONT_FLAG_NATIVE);
    const int lineHeight = font->GetLineHeight();
    if (lineHeight <= 0) {
      if (fonts.FirstFailure(style))
        platform::Log("GUI: font \"%s\" of size %d has line height 0; its texts are not drawn", style->mFont,
                      style->mSize);
      delete font;
      return nullptr;
    }
    // When the line height matches the height asked for, the first handle is kept; otherwise the
    // second try's font is kept whatever its line height.
    if (lineHeight == height) break;
    // Ask again for a height that brings the line height close to the size wanted.
    h = int((h < 2 ? 4.0 : double(h) * h) / lineHeight + 0.5);
  }
  // Only a working font is cached; a failure returns null and is retried on the next draw, with
  // only its first failure logged.
  fonts.Add(font, style);
  style->mCached = font;
  return font;
}

// ---- Mouse and keys ----

IControl* IGraphics::HitTest(int x, int y) {
  // Layers are tested before any top-level control, the last attached first, so layers are
  // topmost.
  for (auto it = mLayers.rbegin(); it != mLayers.rend(); ++it)
    if (IControl* c = (*it)->isHit(x, y)) return c;
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl* c = *it;
    // Top-level controls are tested last-attached first; hidden and grayed controls are never hit,
    // and the background at index 0 is tested last.
    if (!c->mHidden && !c->mGrayed && c->IsHit(x, y)) return c;
  }
  return nullptr;
}

void IGraphics::ReleaseMouseCapture() {
  mMouseCapture = nullptr;
  mMouseX = mMouseY = -1;
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod) {
  // The previous capture is dropped first, so a press on empty space leaves nothing captured.
  ReleaseMouseCapture();
  IControl* c = HitTest(x, y);
  if (!c) return;
  mMouseCapture = c;
  mMouseX = x;
  mMouseY = y;
  c->OnMouseDown(x, y, mod);
  const int paramIdx = c->mParamIdx;
  // The host is told a gesture begins after the control has handled the press, and OnMouseUp ends
  // it for the same parameter.
  if (paramIdx >= 0 && mPlug) mPlug->BeginInformHostOfParamChange(paramIdx);
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* mod) {
  // The captured control gets the release even when the pointer has left it, so drags always
  // finish on the control that began them.
  IControl* c = mMouseCapture ? mMouseCapture : HitTest(x, y);
  ReleaseMouseCapture();
  if (!c) return;
  c->OnMouseUp(x, y, mod);
  const int paramIdx = c->mParamIdx;
  if (paramIdx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(paramIdx);
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod) {
  if (!mMouseCapture) return;
  const int dX = x - mMouseX, dY = y - mMouseY;
  // Deltas are measured from the last reported position; an event with no movement does not reach
  // the control.
  if (dX == 0 && dY == 0) return;
  mMouseX = x;
  mMouseY = y;
  mMouseCapture->OnMouseDrag(x, y, dX, dY, mod);
}

bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  ReleaseMouseCapture();
  IControl* c = HitTest(x, y);
  if (!c) return false;
  // A control with mDblAsSingleClick takes the second click as another press and captures the
  // mouse, and true reports this to the caller.
  if (c->mDblAsSingleClick) {
    mMouseCapture = c;
    mMouseX = x;
    mMouseY = y;
    c->OnMouseDown(x, y, mod);
    return true;
  }
  c->OnMouseDblClick(x, y, mod);
  return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int d) {
  IControl* c = mMouseCapture ? mMouseCapture : HitTest(x, y);
  if (c) c->OnMouseWheel(x, y, mod, d);
}

bool IGraphics::OnKeyDown(int x, int y, int key) {
  // Keys go to the captured control or the one under the pointer, and otherwise to mKeyCatcher.
  IControl* c = mMouseCapture ? mMouseCapture : HitTest(x, y);
  if (c) return c->OnKeyDown(x, y, key);
  if (mKeyCatcher) return mKeyCatcher->OnKeyDown(x, y, key);
  return false;
}

bool IGraphics::OnMouseOver(int x, int y, IMouseMod* mod) {
  if (!mHandleMouseOver) return false;
  IControl* target = mMouseCapture;
  if (!target) {
    for (auto it = mLayers.rbegin(); !target && it != mLayers.rend(); ++it) target = (*it)->isHit(x, y);
    for (auto it = mControls.rbegin(); !target && it != mControls.rend(); ++it) {
      IControl* c = *it;
      // Hover also reaches grayed controls that set mMOWhenGrayed, unlike HitTest, which skips
      // every grayed control.
      if (!c->mHidden && (!c->mGrayed || c->mMOWhenGrayed) && c->IsHit(x, y)) target = c;
    }
  }
  if (target) target->OnMouseOver(x, y, mod);
  // The previous control gets OnMouseOut only when the target changed; moving within one control
  // sends only OnMouseOver.
  if (mMouseOver && mMouseOver != target) mMouseOver->OnMouseOut();
  mMouseOver = target;
  return true;
}

// ---- Values ----

void IGraphics::SetParameterFromPlug(int paramIdx, double value, bool normalized) {
  // A plain value is checked against the plug-in's parameter count, converted to 0..1 and stored
  // in the parameter before the controls see it.
  if (!normalized) {
    if (!mPlug || paramIdx < 0 || paramIdx >= mPlug->NParams()) {
      platform::Log("GUI: value for parameter %d, which does not exist, is ignored", paramIdx);
      return;
    }
    IParam* param = mPlug->GetParam(paramIdx);
    value = param->GetNormalized(value);
    param->SetNormalized(value);
  }
  const std::shared_ptr<const ParamIndex> index = GetParamIndex();
  const auto range = index->Find(paramIdx);
  // Each control bound to the parameter, as its own or as an aux parameter, gets the value in tree
  // order; a parameter with no controls costs one binary search.
  for (auto e = range.first; e != range.second; ++e) {
    if (e->aux < 0) e->control->SetValueFromPlug(value);
    else e->control->SetAuxParamValueFromPlug(e->aux, value);
  }
}

void IGraphics::SetAllParametersFromPlug(IKitBase& plug) {
  const std::shared_ptr<const ParamIndex> index = GetParamIndex();
  const int n = plug.NParams();
  for (const ParamIndex::Entry& e : index->entries) {
    if (e.param < 0) continue;
    // Entries are sorted by parameter, so the first index past the plug-in's count ends the loop.
    if (e.param >= n) break;
    const double value = plug.GetParam(e.param)->GetNormalized();
    if (e.aux < 0) e.control->SetValueFromPlug(value);
    else e.control->SetAuxParamValueFromPlug(e.aux, value);
  }
}

void IGraphics::PromptUserInput(IControl* control, IParam* param, IRECT* rect) {
  if (!control || !param || !rect) return;
  const int type = param->Type();
  const int nTexts = param->GetNDisplayTexts();
  // A bool or enum parameter with display texts gets a menu with its current text checked; every
  // other parameter gets a text entry seeded with its current display.
  if ((type == IParam::kTypeBool || type == IParam::kTypeEnum) && nTexts > 0) {
    char current[IParam::kDisplaySize];
    param->GetDisplayForHost(current, true);
    IPopupMenu menu;
    for (int i = 0; i < nTexts; ++i) {
      const char* text = param->GetDisplayText(i);
      if (!text) text = "";
      const int flags = std::strcmp(text, current) == 0 ? IPopupMenuItem::kChecked : IPopupMenuItem::kNoFlags;
      menu.AddItem(new IPopupMenuItem(text, flags), -1);
    }
    IPopupMenu* chosen = CreateIPopupMenu(&menu, rect);
    if (chosen && chosen->mChosenItemIdx >= 0)
      control->SetValueFromUserInput(param->GetNormalized(double(chosen->mChosenItemIdx)));
    return;
  }
  char current[IParam::kDisplaySize];
  param->GetDisplayForHost(current, type == IParam::kTypeText);
  CreateTextEntry(control, &control->mText, rect, current, param);
}

void IGraphics::SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text) {
  if (!param || !control) return;
  if (!text) text = "";
  double v = 0.0;
  const int type = param->Type();
  if (type == IParam::kTypeBool || type == IParam::kTypeEnum) {
    int mapped = 0;
    // Text that matches no display text selects entry 0.
    if (!param->MapDisplayText(text, &mapped)) mapped = 0;
    v = mapped;
  } else if (type == IParam::kTypeText) {
    // The typed text is not a number: store it as the display text and flip the control's value
    // so that the change reaches the plug-in.
    param->SetDisplayText(0, text);
    // The flip between 0 and 1 guarantees a changed value, and the parameter is set to it limited
    // to its bounds.
    double t = control->mValue == 0.0 ? 1.0 : 0.0;
    double lo, hi;
    param->GetBounds(&lo, &hi);
    param->Set(t < lo ? lo : std::min(hi, t));
    control->SetValueFromUserInput(t);
    v = 0.0;
  } else {
    // A number that does not parse gives 0. A parameter shown negated takes the sign back, so
    // typing "-6" on such a parameter stores 6.
    v = std::atof(text);
    if (param->mNegateDisplay) v = -v;
  }
  control->SetValueFromUserInput(param->GetNormalized(v));
}
