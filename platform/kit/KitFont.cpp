/*
 * Turns Win32-style font requests into font files and draws text with them through FreeType.
 * CreateFont asks fontconfig for the best installed match, and KitCreateFontFromFile takes a given
 * file; both only record the request in a handle. KitCachedFont::SetFromHFont opens that file as a
 * FreeType face, sizes it and keeps its line metrics; DrawText then decodes UTF-8, splits and
 * aligns lines and blends cached glyph coverage into a bitmap. Face creation and destruction share
 * one lock, fontconfig uses another, and a cached font draws nothing until it has a face.
 */
#include "KitFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "KitBitmap.h"
#include "PlatformLog.h"

namespace {

// One FreeType library for the process; FreeType wants face creation and destruction serialised.
// Never destroyed: fonts in the process-wide cache are deleted at exit and still need them.
std::mutex& FreeTypeLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

FT_Library FreeTypeLibrary() {
  // Started on first use; a failure leaves null for the rest of the process, so each later
  // SetFromHFont logs that it cannot open its file.
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
      platform::Log("Kit: FreeType cannot be started; text is not drawn");
      lib = nullptr;
    }
    return lib;
  }();
  return library;
}

std::mutex& FontconfigLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// Face names of the Mac and Windows monospaced fonts the panel may ask for; fontconfig is told to
// fall back to a monospaced face for them rather than to its default sans.
bool IsMonospacedFace(const char* face) {
  static const char* const kNames[] = {"Consolas", "Monaco", "Menlo", "Courier", "Courier New",
                                       "Lucida Console", "Andale Mono", "Inconsolata"};
  for (const char* n : kNames)
    if (strcasecmp(face, n) == 0) return true;
  return false;
}

// Decodes UTF-8; a byte that starts no valid sequence is taken as Latin-1.
std::u32string Decode(const char* s, size_t n) {
  std::u32string out;
  out.reserve(n);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  size_t i = 0;
  while (i < n) {
    const unsigned c = p[i];
    int extra = 0;
    // Lead bytes C2..F4 announce one to three continuation bytes; C0, C1 and F5..FF are not taken
    // as leads and fall through to Latin-1, as stray continuation bytes do.
    if (c >= 0xC2 && c < 0xE0) extra = 1;
    else if (c >= 0xE0 && c < 0xF0) extra = 2;
    else if (c >= 0xF0 && c < 0xF5) extra = 3;
    // The whole sequence must lie within n, or the lead byte stands alone. Example: C3 A9 gives
    // ((0xC3 & 0x1F) << 6) | 0x29 = U+00E9; C3 before a non-continuation byte gives U+00C3 and
    // decoding resumes at the next byte.
    if (extra > 0 && i + size_t(extra) < n) {
      char32_t cp = c & (0x3F >> extra);
      bool ok = true;
      for (int k = 1; ok && k <= extra; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (p[i + k] & 0x3F);
      }
      if (ok) {
        out.push_back(cp);
        i += size_t(extra) + 1;
        continue;
      }
    }
    out.push_back(char32_t(c));
    ++i;
  }
  return out;
}

}  // namespace

HFONT KitCreateFontFromFile(const char* file, int faceIndex, int height, int weight, bool italic, int quality) {
  // Only the request is recorded here; the file is first opened by KitCachedFont::SetFromHFont, so
  // a bad path shows up there.
  if (!file || !*file) return nullptr;
  HFONT h = new KitFontHandle;
  h->mFile = file;
  h->mFaceIndex = faceIndex;
  h->mHeight = height;
  h->mWeight = weight;
  h->mItalic = italic;
  h->mQuality = quality;
  return h;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, unsigned long italic,
                 unsigned long underline, unsigned long strikeOut, unsigned long charSet,
                 unsigned long outPrecision, unsigned long clipPrecision, unsigned long quality,
                 unsigned long pitchAndFamily, const char* face) {
  std::lock_guard<std::mutex> lock(FontconfigLock());
  if (!FcInit()) {
    platform::Log("Kit: fontconfig cannot be started; no font for \"%s\"", face ? face : "");
    return nullptr;
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  if (face && *face) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    // Monospace is added after the named family, so an installed face of that name still wins and
    // the generic family only serves when it is missing.
    if (IsMonospacedFace(face)) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) {
    platform::Log("Kit: no installed font for \"%s\"", face ? face : "");
    return nullptr;
  }
  FcChar8* file = nullptr;
  FcChar8* family = nullptr;
  int index = 0;
  HFONT h = nullptr;
  // The file and family strings belong to match, so they are copied into the handle before match
  // is destroyed below.
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    h = KitCreateFontFromFile(reinterpret_cast<const char*>(file), index, height, weight, italic != 0, int(quality));
    h->mEscapement = escapement;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
      h->mFamily = reinterpret_cast<const char*>(family);
  } else {
    platform::Log("Kit: no installed font file for \"%s\"", face ? face : "");
  }
  FcPatternDestroy(match);
  return h;
}

bool DeleteObject(HFONT font) {
  if (!font) return false;
  delete font;
  return true;
}

// ---- KitCachedFont ----

struct KitCachedFont::Face {
  struct Glyph {
    int left = 0, top = 0, w = 0, h = 0;
    long advance = 0;               // 26.6
    std::vector<uint8_t> coverage;  // w x h, 0..255
  };
  FT_Face face = nullptr;
  bool mono = false;
  std::unordered_map<char32_t, Glyph> glyphs;

  // Each code point is rendered once and kept, including one FreeType cannot load: it stays an
  // empty glyph with zero advance, drawing nothing and taking no width. References into the
  // unordered_map stay valid as it grows.
  const Glyph& Get(char32_t cp) {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    const FT_Int32 load = FT_LOAD_RENDER | (mono ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Char(face, cp, load) == 0) {
      FT_GlyphSlot slot = face->glyph;
      const FT_Bitmap& bm = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.w = int(bm.width);
      g.h = int(bm.rows);
      g.advance = slot->advance.x;
      g.coverage.assign(size_t(g.w) * size_t(g.h), 0);
      for (int y = 0; y < g.h; ++y) {
        const unsigned char* row = bm.buffer + y * bm.pitch;
        for (int x = 0; x < g.w; ++x) {
          uint8_t v = 0;
          // A monochrome bitmap packs eight pixels per byte, most significant bit first, mapped to
          // 0 or 255; gray is already 0..255, and any other pixel mode stays transparent.
          if (bm.pixel_mode == FT_PIXEL_MODE_MONO) v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
          else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) v = row[x];
          g.coverage[size_t(y) * g.w + x] = v;
        }
      }
    }
    return glyphs.emplace(cp, std::move(g)).first->second;
  }
};

KitCachedFont::KitCachedFont() = default;

KitCachedFont::~KitCachedFont() {
  DropFace();
  if (mOwnsHandle) DeleteObject(mHandle);
}

void KitCachedFont::DropFace() {
  if (mFace) {
    std::lock_guard<std::mutex> lock(FreeTypeLock());
    if (mFace->face) FT_Done_Face(mFace->face);
    delete mFace;
    mFace = nullptr;
  }
  mLineHeight = 0;
  mAscent = 0;
}

void KitCachedFont::SetFromHFont(HFONT font, int flags) {
  DropFace();
  // The old handle is deleted only when it was owned and is not the one being set, since deleting
  // it then would free the new font.
  if (mOwnsHandle && mHandle && mHandle != font) DeleteObject(mHandle);
  mHandle = font;
  mOwnsHandle = (flags & KIT_FONT_FLAG_OWNS_HFONT) != 0;
  if (!font) return;

  std::lock_guard<std::mutex> lock(FreeTypeLock());
  FT_Library lib = FreeTypeLibrary();
  FT_Face face = nullptr;
  // On failure the handle stays recorded but there is no face, so DrawText returns 0.
  if (!lib || FT_New_Face(lib, font->mFile.c_str(), font->mFaceIndex, &face) != 0) {
    platform::Log("Kit: cannot open font file \"%s\"", font->mFile.c_str());
    return;
  }
  // Win32 heights: positive is the cell height (ascent + descent), negative the character height.
  int ppem = 12;
  if (font->mHeight < 0) {
    ppem = -font->mHeight;
  } else if (font->mHeight > 0) {
    // A positive cell height is scaled by units per em over ascent plus descent: height 16,
    // ascender 1900, descender -500 and 2048 units per em give round(16 * 2048 / 2400) = 14. A
    // height of zero keeps 12.
    const int cell = FT_IS_SCALABLE(face) ? int(face->ascender) - int(face->descender) : 0;
    ppem = cell > 0 ? int(std::lround(double(font->mHeight) * face->units_per_EM / cell)) : font->mHeight;
  }
  if (ppem < 1) ppem = 1;
  // A face with only fixed strikes can refuse the size; its first strike is used then.
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppem)) != 0) {
    if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
  }
  if (font->mItalic && !(face->style_flags & FT_STYLE_FLAG_ITALIC)) {
    FT_Matrix shear = {0x10000, 0x3800, 0, 0x10000};  // a slant of about 12 degrees
    FT_Set_Transform(face, &shear, nullptr);
  }
  mFace = new Face;
  mFace->face = face;
  mFace->mono = font->mQuality == NONANTIALIASED_QUALITY;
  const FT_Size_Metrics& m = face->size->metrics;
  // Metrics are 26.6 fixed point; adding 63 before the shift rounds up, so an ascender of 845
  // (13.2 pixels) becomes 14.
  mAscent = int((m.ascender + 63) >> 6);
  const int descent = int((-m.descender + 63) >> 6);
  mLineHeight = mAscent + descent;
  if (mLineHeight <= 0) mLineHeight = int((m.height + 63) >> 6);
  if (mLineHeight < 0) mLineHeight = 0;
}

int KitCachedFont::LineWidth(const char32_t* s, size_t n) {
  long w = 0;
  for (size_t i = 0; i < n; ++i) w += mFace->Get(s[i]).advance;
  // Advances are summed in 26.6 and rounded once to the nearest pixel, so per-glyph fractions do
  // not pile up into error.
  return int((w + 32) >> 6);
}

int KitCachedFont::DrawText(KitBitmap* bitmap, const char* text, int len, KitRect* rect, int flags) {
  if (!text || !rect || !mFace || mLineHeight <= 0) return 0;
  const size_t n = len < 0 ? std::strlen(text) : size_t(len);
  const std::u32string all = Decode(text, n);

  std::vector<std::pair<size_t, size_t>> lines;  // start, length
  size_t start = 0;
  // Running i up to the end gives one more line than there are newlines: "ab" followed by a
  // newline makes lines (0, 2) and (3, 0), and the empty last line counts in the height.
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == U'\n') {
      lines.emplace_back(start, i - start);
      start = i + 1;
    }
  }
  std::vector<int> widths;
  int maxWidth = 0;
  for (auto& l : lines) {
    widths.push_back(LineWidth(all.data() + l.first, l.second));
    maxWidth = std::max(maxWidth, widths.back());
  }
  const int height = int(lines.size()) * mLineHeight;

  // DT_CALCRECT only measures: right and bottom come from the widest line and the total height,
  // and nothing is drawn.
  if (flags & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + height;
    return height;
  }
  if (!bitmap || !bitmap->getBits()) return height;

  int y0 = rect->top;
  // DT_BOTTOM wins over DT_VCENTER, as DT_RIGHT does over DT_CENTER below; without them text
  // starts at rect's top left. Pixels are clipped to the bitmap, not to rect.
  if (flags & DT_BOTTOM) y0 = rect->bottom - height;
  else if (flags & DT_VCENTER) y0 = rect->top + (rect->bottom - rect->top - height) / 2;

  const int cA = (flags & KIT_DT_USEFGALPHA) ? KitGetA(mColour) : 255;
  const int cR = KitGetR(mColour), cG = KitGetG(mColour), cB = KitGetB(mColour);
  const int bw = bitmap->getWidth(), bh = bitmap->getHeight(), span = bitmap->getRowSpan();
  uint32_t* bits = bitmap->getBits();

  for (size_t li = 0; li < lines.size(); ++li) {
    int x0 = rect->left;
    if (flags & DT_RIGHT) x0 = rect->right - widths[li];
    else if (flags & DT_CENTER) x0 = rect->left + (rect->right - rect->left - widths[li]) / 2;
    const int baseline = y0 + int(li) * mLineHeight + mAscent;
    // The pen runs in 26.6 units so fractional advances carry from glyph to glyph; each glyph's
    // left edge is the rounded pen plus its bearing, and its top sits that far above the baseline.
    long pen = long(x0) * 64;
    for (size_t i = 0; i < lines[li].second; ++i) {
      const Face::Glyph& g = mFace->Get(all[lines[li].first + i]);
      const int gx = int((pen + 32) >> 6) + g.left, gy = baseline - g.top;
      for (int y = 0; y < g.h; ++y) {
        const int py = gy + y;
        if (py < 0 || py >= bh) continue;
        uint32_t* row = bits + py * span;
        for (int x = 0; x < g.w; ++x) {
          const int px = gx + x;
          if (px < 0 || px >= bw) continue;
          const int cov = g.coverage[size_t(y) * g.w + x];
          if (!cov) continue;
          // Each channel moves toward the text colour by a/255 and the alpha toward opaque by the
          // same share: coverage 128 at full colour alpha turns a red channel of 0 under red 255
          // into 128.
          const int a = cov * cA / 255;
          if (!a) continue;
          const uint32_t d = row[px];
          const int dA = KitGetA(d);
          row[px] = KitRGBA(KitGetR(d) + (cR - KitGetR(d)) * a / 255, KitGetG(d) + (cG - KitGetG(d)) * a / 255,
                            KitGetB(d) + (cB - KitGetB(d)) * a / 255, dA + (255 - dA) * a / 255);
        }
      }
      pen += g.advance;
    }
  }
  return height;
}
