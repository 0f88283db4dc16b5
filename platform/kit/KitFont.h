#pragma once
// Text for the drawing kit: the Win32-style system font handle (CreateFont), which resolves a face
// name through fontconfig to the closest installed font, and the kit's cached font, which draws
// and measures text with FreeType.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class KitBitmap;

// ---- Win32-style font handles ----
struct KitFontHandle {
  std::string mFile;      // font file found for the face
  int mFaceIndex = 0;     // face within that file
  std::string mFamily;    // the family actually found
  int mHeight = 0;        // > 0: cell height (line height) in pixels; < 0: character height
  int mWeight = 400;
  bool mItalic = false;
  int mEscapement = 0;    // tenths of a degree; text is drawn unrotated
  int mQuality = 0;
};
typedef KitFontHandle* HFONT;

enum : int {
  FW_DONTCARE = 0,
  FW_NORMAL = 400,
  FW_BOLD = 700,
};
enum : int {
  DEFAULT_QUALITY = 0,
  NONANTIALIASED_QUALITY = 3,
  ANTIALIASED_QUALITY = 4,
  CLEARTYPE_QUALITY = 5,
};
enum : int {
  DEFAULT_CHARSET = 1,
  OUT_DEFAULT_PRECIS = 0,
  CLIP_DEFAULT_PRECIS = 0,
  DEFAULT_PITCH = 0,
};

// A font handle for the face closest to the one named; none when fontconfig finds no font at all.
// height as Win32: positive for the cell (line) height, negative for the character height.
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, unsigned long italic,
                 unsigned long underline, unsigned long strikeOut, unsigned long charSet,
                 unsigned long outPrecision, unsigned long clipPrecision, unsigned long quality,
                 unsigned long pitchAndFamily, const char* face);
// A handle on a given font file, without a fontconfig look-up (the file is opened when the handle
// is given to a cached font).
HFONT KitCreateFontFromFile(const char* file, int faceIndex, int height, int weight, bool italic, int quality);
// Frees a handle made above; true when there was one.
bool DeleteObject(HFONT font);

// ---- Text drawing flags (Win32 DrawText style) ----
enum : int {
  DT_TOP = 0x0,
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
};
// Draw with the alpha of the text colour (otherwise the colour is opaque).
constexpr int KIT_DT_USEFGALPHA = 0x80000;

struct KitRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Flags of SetFromHFont.
enum : int {
  KIT_FONT_FLAG_OWNS_HFONT = 1,  // the font deletes the handle
  KIT_FONT_FLAG_NATIVE = 2,      // render with the system's own rasteriser
};

// A font made once and drawn many times. Drawing and measuring run on one thread at a time (the
// GUI's main thread); the FreeType library itself is shared under a lock.
class KitCachedFont {
 public:
  KitCachedFont();
  ~KitCachedFont();
  KitCachedFont(const KitCachedFont&) = delete;
  KitCachedFont& operator=(const KitCachedFont&) = delete;

  // Takes the handle (with KIT_FONT_FLAG_OWNS_HFONT it owns it and drops a previous one). A handle
  // whose font cannot be opened leaves the font without a face: line height 0, nothing drawn.
  void SetFromHFont(HFONT font, int flags = 0);
  HFONT GetHFont() const { return mHandle; }

  // 0xAARRGGBB.
  void SetTextColor(uint32_t colour) { mColour = colour; }
  uint32_t GetTextColor() const { return mColour; }

  // Pixels from the top of one line to the top of the next; 0 without a face.
  int GetLineHeight() const { return mLineHeight; }
  bool HasFace() const { return mFace != nullptr; }

  // Draws text (len < 0: the whole string; '\n' starts a new line) into rect of the bitmap by the
  // alignment flags, clipped to the bitmap. With DT_CALCRECT nothing is drawn: the rectangle's right
  // and bottom become left + width and top + height of the text. Returns the text height.
  int DrawText(KitBitmap* bitmap, const char* text, int len, KitRect* rect, int flags);

 private:
  struct Face;
  void DropFace();
  int LineWidth(const char32_t* s, size_t n);

  HFONT mHandle = nullptr;
  bool mOwnsHandle = false;
  Face* mFace = nullptr;
  int mLineHeight = 0;
  int mAscent = 0;
  uint32_t mColour = 0xff000000u;
};
