/*
 * Out-of-line members of the rectangle, colour and text-style value types: rectangle intersection,
 * packing a colour into one pixel word, and the text style's constructors and font setter.
 */
#include "IGraphicsStructs.h"

#include <algorithm>
#include <cstring>

// An empty input gives an empty result, and so does an overlap with no area: (0,0,10,10) and
// (10,0,20,10) give L=10 and R=10, so the empty rectangle is returned.
IRECT IRECT::Intersect(const IRECT* o) const {
  if (!o || Empty() || o->Empty()) return IRECT();
  IRECT r(std::max(L, o->L), std::max(T, o->T), std::min(R, o->R), std::min(B, o->B));
  if (r.L >= r.R || r.T >= r.B) return IRECT();
  return r;
}

uint32_t IColor::Packed() const {
  // Each component is clamped before packing, so A=300 packs as 0xFF and R=-5 as 0x00.
  auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(A) << 24) | (c(R) << 16) | (c(G) << 8) | c(B);
}

IText::IText(int size, const IColor* color, const char* font, EStyle style, EAlign align, int orientation,
             EQuality quality, const IColor* textEntryBGColor, const IColor* textEntryFGColor, EVAlign valign)
    : mSize(size),
      mColor(color ? *color : DEFAULT_TEXT_COLOR),
      mTextEntryBGColor(textEntryBGColor ? *textEntryBGColor : DEFAULT_TEXT_ENTRY_BGCOLOR),
      mTextEntryFGColor(textEntryFGColor ? *textEntryFGColor : DEFAULT_TEXT_ENTRY_FGCOLOR),
      mStyle(style),
      mAlign(align),
      mVAlign(valign),
      mOrientation(orientation),
      mQuality(quality),
      mCached(nullptr) {
  SetFont(font);
}

IText::IText(const IColor* color) : IText(DEFAULT_TEXT_SIZE, color) {}

void IText::SetFont(const char* font) {
  std::memset(mFont, 0, sizeof mFont);
  std::strncpy(mFont, font && *font ? font : DEFAULT_FONT, FONT_LEN - 1);
}
