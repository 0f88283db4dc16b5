#pragma once
// The GUI's value types: rectangles, colours, text styles, bitmaps, blends, mouse modifiers and
// directions. Plain structures, copied by value. Coordinates are pixels with the origin at the top
// left of the editor, x to the right and y downwards.
#include <cstdint>

class KitBitmap;
class KitCachedFont;

// Knob, fader and radio-strip orientation.
enum EDirection { kVertical = 0, kHorizontal = 1 };

struct IBitmap;

struct IRECT {
  int L = 0, T = 0, R = 0, B = 0;

  IRECT() = default;
  IRECT(int l, int t, int r, int b) : L(l), T(t), R(r), B(b) {}
  // One frame of the bitmap placed at (x, y).
  IRECT(int x, int y, const IBitmap* bitmap);

  bool Empty() const { return L == 0 && T == 0 && R == 0 && B == 0; }
  void Clear() { L = T = R = B = 0; }
  int W() const { return R - L; }
  int H() const { return B - T; }
  int MidX() const { return static_cast<int>((L + R) * 0.5); }
  int MidY() const { return static_cast<int>((T + B) * 0.5); }

  bool operator==(const IRECT& o) const { return L == o.L && T == o.T && R == o.R && B == o.B; }
  bool operator!=(const IRECT& o) const { return !(*this == o); }

  bool Contains(int x, int y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
  bool Contains(const IRECT* o) const {
    return !Empty() && o && !o->Empty() && o->L >= L && o->R <= R && o->T >= T && o->B <= B;
  }

  // Not symmetric on purpose: this rectangle's right and bottom edges count as inside, so a
  // rectangle starting exactly at this one's right or bottom edge intersects it, while one ending
  // exactly at this one's left or top edge does not.
  bool Intersects(const IRECT* o) const {
    return o && !Empty() && !o->Empty() && R >= o->L && L < o->R && B >= o->T && T < o->B;
  }
  bool Intersects(const IRECT& o) const { return Intersects(&o); }

  // The smallest rectangle holding both; an empty side gives the other one unchanged.
  IRECT Union(const IRECT* o) const {
    if (Empty()) return o ? *o : IRECT();
    if (!o || o->Empty()) return *this;
    return IRECT(L < o->L ? L : o->L, T < o->T ? T : o->T, R > o->R ? R : o->R, B > o->B ? B : o->B);
  }
  IRECT Union(const IRECT& o) const { return Union(&o); }

  // The common part; empty when there is none.
  IRECT Intersect(const IRECT* o) const;
  IRECT Intersect(const IRECT& o) const { return Intersect(&o); }
};

struct IColor {
  int A = 255, R = 0, G = 0, B = 0;

  IColor() = default;
  IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
  bool operator==(const IColor& o) const { return A == o.A && R == o.R && G == o.G && B == o.B; }
  bool operator!=(const IColor& o) const { return !(*this == o); }
  bool Empty() const { return A == 0 && R == 0 && G == 0 && B == 0; }

  // One 32-bit pixel for the drawing kit: 0xAARRGGBB, each component limited to 0..255.
  uint32_t Packed() const;
};

inline const IColor COLOR_TRANSPARENT(0, 0, 0, 0);
inline const IColor COLOR_BLACK(255, 0, 0, 0);
inline const IColor COLOR_GRAY(255, 127, 127, 127);
inline const IColor COLOR_WHITE(255, 255, 255, 255);
inline const IColor COLOR_RED(255, 255, 0, 0);
inline const IColor COLOR_GREEN(255, 0, 255, 0);
inline const IColor COLOR_BLUE(255, 0, 0, 255);
inline const IColor COLOR_YELLOW(255, 255, 255, 0);
inline const IColor COLOR_ORANGE(255, 255, 127, 0);

inline const IColor DEFAULT_TEXT_COLOR = COLOR_BLACK;
inline const IColor DEFAULT_TEXT_ENTRY_BGCOLOR = COLOR_WHITE;
inline const IColor DEFAULT_TEXT_ENTRY_FGCOLOR = COLOR_BLACK;

constexpr const char* DEFAULT_FONT = "Consolas";
constexpr int DEFAULT_TEXT_SIZE = 12;
constexpr int FONT_LEN = 32;

// A text style. Copying a style copies its cached font with it (the font belongs to the process-wide
// font cache, never to the style).
struct IText {
  enum EStyle { kStyleNormal = 0, kStyleBold = 1, kStyleItalic = 2 };
  enum EAlign { kAlignNear = 0, kAlignCenter = 1, kAlignFar = 2 };
  enum EVAlign { kVAlignTop = 0, kVAlignBottom = 1, kVAlignMiddle = 2 };
  enum EQuality { kQualityDefault = 0, kQualityNonAntiAliased = 1, kQualityAntiAliased = 2, kQualityClearType = 3 };

  char mFont[FONT_LEN];
  int mSize;
  IColor mColor;
  IColor mTextEntryBGColor;
  IColor mTextEntryFGColor;
  int mStyle;
  int mAlign;
  int mVAlign;
  int mOrientation;  // degrees
  int mQuality;
  KitCachedFont* mCached;

  // The defaults are a control's default style: "Consolas", 12, black, entry black on white, normal,
  // centred, vertically centred, orientation 0, quality 3, no cached font. A font name longer than
  // 31 characters is cut.
  IText(int size = DEFAULT_TEXT_SIZE, const IColor* color = nullptr, const char* font = nullptr,
        EStyle style = kStyleNormal, EAlign align = kAlignCenter, int orientation = 0,
        EQuality quality = kQualityClearType, const IColor* textEntryBGColor = nullptr,
        const IColor* textEntryFGColor = nullptr, EVAlign valign = kVAlignMiddle);
  explicit IText(const IColor* color);

  void SetFont(const char* font);
};

// A handle on an image of the image cache; it does not own the image. A multi-frame image holds N
// equal frames stacked vertically, or side by side when mFramesAreHorizontal.
struct IBitmap {
  KitBitmap* mData = nullptr;
  int W = 0, H = 0, N = 1;
  bool mFramesAreHorizontal = false;

  IBitmap() = default;
  IBitmap(KitBitmap* data, int w, int h, int n = 1, bool framesAreHorizontal = false)
      : mData(data), W(w), H(h), N(n), mFramesAreHorizontal(framesAreHorizontal) {}

  int FrameWidth() const { return (mFramesAreHorizontal && N > 1) ? W / N : W; }
  int FrameHeight() const { return (!mFramesAreHorizontal && N > 1) ? H / N : H; }
};

inline IRECT::IRECT(int x, int y, const IBitmap* bitmap)
    : L(x), T(y), R(x + (bitmap ? bitmap->W : 0)), B(y + (bitmap ? bitmap->H / (bitmap->N > 0 ? bitmap->N : 1) : 0)) {}

// How a bitmap or colour is laid onto the drawing bitmap. Method 0 blends by the source's alpha,
// 1 copies the source unchanged (alpha included), 2 adds and 3 colour-dodges (both by the source's
// alpha); any other method acts as 0. The weight is the opacity 0..1.
struct IChannelBlend {
  enum EBlendMethod { kBlendNone = 0, kBlendClobber = 1, kBlendAdd = 2, kBlendColorDodge = 3 };
  int mMethod = kBlendNone;
  float mWeight = 1.0f;

  IChannelBlend(int method = kBlendNone, float weight = 1.0f) : mMethod(method), mWeight(weight) {}
};

// Modifiers of a mouse event: left button; right button or Command key; Shift; Control; Option.
struct IMouseMod {
  bool L = false, R = false, S = false, C = false, A = false;
  IMouseMod(bool l = false, bool r = false, bool s = false, bool c = false, bool a = false)
      : L(l), R(r), S(s), C(c), A(a) {}
};
