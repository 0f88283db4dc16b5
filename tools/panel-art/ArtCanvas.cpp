/*
 * Draws anti-aliased shapes and text onto a 32-bit bitmap whose top byte is alpha and whose next
 * three bytes are red, green and blue. Each shape method hands Shape two functions: a coverage
 * function, built from a signed distance between a pixel centre and the shape's edge, and a paint
 * function that gives the colour at that point. Shape walks the shape's bounding box and passes
 * each covered pixel to Blend, which composites the colour over what is already there. Text is
 * drawn by MakeTextMask into a separate white-on-black bitmap, using a font from Fonts::Get. The
 * red channel of that bitmap then serves as coverage for Text, or is scanned by TextInk to measure
 * the inked box. Fonts are cached by size and weight for the whole process, and failed lookups are
 * cached too.
 */
#include "ArtCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "KitFont.h"

namespace art {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Pins coverage and interpolation factors to 0 to 1, so distance formulas can return any value and
// still give a usable weight.
double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// One 8-bit channel: shift 24 gives alpha, 16 red, 8 green and 0 blue, matching the order in which
// Rgb is called below.
int Channel(Colour c, int shift) { return int((c >> shift) & 0xff); }

// Signed distance from (px, py) to a rectangle with rounded corners (negative inside).
double RoundRectDistance(double px, double py, double x, double y, double w, double h, double r) {
  const double hw = w / 2, hh = h / 2;
  // The radius is kept between 0 and half the shorter side. For example, r = 50 on a 40 by 20 box
  // becomes 10, which makes the short ends fully round.
  r = std::max(0.0, std::min(r, std::min(hw, hh)));
  const double qx = std::fabs(px - (x + hw)) - (hw - r);
  const double qy = std::fabs(py - (y + hh)) - (hh - r);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  // The first term is the distance outside the straight-sided core, and the second term is how far
  // inside the core the point lies (zero or negative). Subtracting r grows that core back out to
  // the rounded outline.
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Distance to the nearest point of the closed segment, found by projecting the point onto the line
// and clamping the projection between the two ends; this gives Line its round caps.
double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double len2 = dx * dx + dy * dy;
  // A segment of zero length falls back to its first end, so a zero-length line draws a dot.
  double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
  t = Clamp01(t);
  const double ex = px - (x0 + t * dx), ey = py - (y0 + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

// Scales the existing alpha instead of replacing it, with alpha clamped to 0 to 255. For example,
// alpha 200 faded by 128 becomes 200 * 128 / 255 = 100 after integer division.
Colour Fade(Colour c, int alpha) {
  const int a = Channel(c, 24) * std::max(0, std::min(255, alpha)) / 255;
  return (c & 0x00ffffffu) | (uint32_t(a) << 24);
}

// Interpolates all four channels, alpha included, and rounds each one; halfway between 0 and 255
// gives 128.
Colour Mix(Colour a, Colour b, double t) {
  t = Clamp01(t);
  auto m = [&](int shift) { return int(std::lround(Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t)); };
  return Rgb(m(16), m(8), m(0), m(24));
}

// ---- Fonts ----

namespace {

// Cache key: ordered by pixel size first and then by boldness, as std::map needs.
struct FontKey {
  int px;
  bool bold;
  bool operator<(const FontKey& o) const { return px != o.px ? px < o.px : bold < o.bold; }
};

// Allocated on first use and never deleted, so the cached fonts stay valid for the rest of the
// process, including during static destruction.
std::map<FontKey, std::unique_ptr<KitCachedFont>>& FontTable() {
  static auto* table = new std::map<FontKey, std::unique_ptr<KitCachedFont>>;
  return *table;
}

bool gFontMissing = false;  // reported once

}  // namespace

// Returns the cached font for this size and weight, or creates one. The result is null when no
// usable font exists, and that null is cached as well, so each size and weight is tried only once.
KitCachedFont* Fonts::Get(int px, bool bold) {
  auto& table = FontTable();
  const FontKey key{px, bold};
  auto it = table.find(key);
  if (it != table.end()) return it->second.get();
  std::unique_ptr<KitCachedFont> font;
  // Following CreateFont's convention, the negative height asks for a character height of px
  // pixels, not a cell height.
  HFONT h = CreateFont(-px, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, "DejaVu Sans");
  if (h) {
    font.reset(new KitCachedFont);
    font->SetFromHFont(h, KIT_FONT_FLAG_OWNS_HFONT | KIT_FONT_FLAG_NATIVE);
    // A handle with no face behind it counts as a failure, so callers see null rather than a font
    // that draws nothing.
    if (!font->HasFace()) font.reset();
  }
  if (!font && !gFontMissing) {
    std::fprintf(stderr, "panel-art: no font found; the images are drawn without their texts\n");
  }
  if (!font) gFontMissing = true;
  KitCachedFont* result = font.get();
  // The null result is stored too; later calls find it and return null without printing the
  // message again.
  table.emplace(key, std::move(font));
  return result;
}

// ---- Canvas ----

Canvas::Canvas(int w, int h) : mBitmap(w, h) {}

// Source-over compositing on channels that are not premultiplied. The source alpha is the colour's
// alpha times the coverage, and pixels outside the bitmap are ignored. For example, opaque red at
// coverage 0.5 over a transparent pixel gives alpha 0.5 and red = 255 * 0.5 / 0.5 = 255, stored as
// red 255 with alpha 128.
void Canvas::Blend(int x, int y, Colour c, double coverage) {
  if (x < 0 || y < 0 || x >= W() || y >= H()) return;
  const double sa = Channel(c, 24) / 255.0 * Clamp01(coverage);
  if (sa <= 0) return;
  // Rows are getRowSpan() pixels apart, which can be more than W().
  uint32_t* p = mBitmap.getBits() + size_t(y) * size_t(mBitmap.getRowSpan()) + size_t(x);
  const Colour d = *p;
  const double da = Channel(d, 24) / 255.0;
  // The result alpha is always above 0 here, because sa > 0 was checked above, so the division in
  // ch below is defined.
  const double oa = sa + da * (1 - sa);
  auto ch = [&](int shift) {
    const double v = (Channel(c, shift) * sa + Channel(d, shift) * da * (1 - sa)) / oa;
    return int(std::lround(std::min(255.0, std::max(0.0, v))));
  };
  *p = Rgb(ch(16), ch(8), ch(0), int(std::lround(oa * 255)));
}

// Fills whole row spans, padding included, and does nothing when the bitmap has no pixels.
void Canvas::Clear(Colour c) {
  uint32_t* p = mBitmap.getBits();
  if (!p) return;
  std::fill(p, p + size_t(mBitmap.getRowSpan()) * size_t(H()), c);
}

// cover returns the pixel's coverage from 0 to 1, and paint returns the colour at the pixel
// centre; both are called with centre coordinates (x + 0.5, y + 0.5).
template <class Cover, class Paint>
void Canvas::Shape(double x0, double y0, double x1, double y1, Cover cover, Paint paint) {
  // The box grows by one pixel on each side so the soft edge is caught, then is clamped to the
  // bitmap. For example, x0 = 2.3 and x1 = 5.2 scan the columns 1 to 6.
  const int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
  const int ix1 = std::min(W(), int(std::ceil(x1)) + 1), iy1 = std::min(H(), int(std::ceil(y1)) + 1);
  for (int y = iy0; y < iy1; ++y) {
    const double py = y + 0.5;
    for (int x = ix0; x < ix1; ++x) {
      const double px = x + 0.5;
      const double cov = cover(px, py);
      if (cov > 0) Blend(x, y, paint(px, py), cov);
    }
  }
}

void Canvas::FillRoundRect(double x, double y, double w, double h, double r, Colour top, Colour bottom) {
  if (w <= 0 || h <= 0) return;
  // A pixel centre lying on the outline has distance 0 and so gets coverage 0.5; a centre half a
  // pixel inside gets full coverage.
  Shape(
      x, y, x + w, y + h, [&](double px, double py) { return Clamp01(0.5 - RoundRectDistance(px, py, x, y, w, h, r)); },
      [&](double, double py) { return top == bottom ? top : Mix(top, bottom, (py - y) / h); });
}

// Draws a band of the given width inside the outline, taken as the outer shape's coverage minus
// that of a shape inset by width whose radius is reduced by the same amount.
void Canvas::StrokeRoundRect(double x, double y, double w, double h, double r, double width, Colour c) {
  if (w <= 0 || h <= 0) return;
  Shape(
      x, y, x + w, y + h,
      [&](double px, double py) {
        const double outer = Clamp01(0.5 - RoundRectDistance(px, py, x, y, w, h, r));
        const double inner =
            Clamp01(0.5 - RoundRectDistance(px, py, x + width, y + width, w - 2 * width, h - 2 * width, r - width));
        return outer - inner;
      },
      [&](double, double) { return c; });
}

// Coverage is r - d + 0.5, so the edge is anti-aliased over one pixel centred on the radius. The
// gradient spans the diameter from cy - r to cy + r.
void Canvas::FillCircle(double cx, double cy, double r, Colour top, Colour bottom) {
  Shape(
      cx - r, cy - r, cx + r, cy + r,
      [&](double px, double py) { return Clamp01(r - std::hypot(px - cx, py - cy) + 0.5); },
      [&](double, double py) { return top == bottom ? top : Mix(top, bottom, (py - (cy - r)) / (2 * r)); });
}

void Canvas::StrokeCircle(double cx, double cy, double r, double width, Colour c) {
  // The ring is centred on r, from r - width/2 to r + width/2. If the inner radius is below -0.5,
  // nothing is subtracted and a full disc is drawn.
  const double ro = r + width / 2, ri = r - width / 2;
  Shape(
      cx - ro, cy - ro, cx + ro, cy + ro,
      [&](double px, double py) {
        const double d = std::hypot(px - cx, py - cy);
        return Clamp01(ro - d + 0.5) - Clamp01(ri - d + 0.5);
      },
      [&](double, double) { return c; });
}

// Angles are in degrees, with 0 at twelve o'clock and running clockwise: 90 places the point (cx +
// r, cy) at three o'clock. The ends are swapped if they are given in reverse order.
void Canvas::StrokeArc(double cx, double cy, double r, double width, double fromDeg, double toDeg, Colour c) {
  if (toDeg < fromDeg) std::swap(fromDeg, toDeg);
  const double a0 = fromDeg * kPi / 180, a1 = toDeg * kPi / 180;
  const double e0x = cx + r * std::sin(a0), e0y = cy - r * std::cos(a0);
  const double e1x = cx + r * std::sin(a1), e1y = cy - r * std::cos(a1);
  // The extra pixel leaves room for the anti-aliased rim and the round end caps.
  const double ro = r + width / 2 + 1;
  Shape(
      cx - ro, cy - ro, cx + ro, cy + ro,
      [&](double px, double py) {
        const double dx = px - cx, dy = py - cy;
        const double a = std::atan2(dx, -dy);  // 0 at twelve o'clock, clockwise
        double dist;
        // Inside the angular span, the distance is measured to the circle itself. The value of a
        // lies between -180 and 180 degrees.
        if (a >= a0 && a <= a1) {
          dist = std::fabs(std::hypot(dx, dy) - r);
        } else {
          // Outside the span, the distance is measured to the nearer end point, which rounds off
          // the ends.
          dist = std::min(std::hypot(px - e0x, py - e0y), std::hypot(px - e1x, py - e1y));
        }
        return Clamp01(width / 2 - dist + 0.5);
      },
      [&](double, double) { return c; });
}

// A stroke of the given width with round caps, via SegmentDistance; the margin covers the caps and
// the anti-aliased edge.
void Canvas::Line(double x0, double y0, double x1, double y1, double width, Colour c) {
  const double m = width / 2 + 1;
  Shape(
      std::min(x0, x1) - m, std::min(y0, y1) - m, std::max(x0, x1) + m, std::max(y0, y1) + m,
      [&](double px, double py) { return Clamp01(width / 2 - SegmentDistance(px, py, x0, y0, x1, y1) + 0.5); },
      [&](double, double) { return c; });
}

void Canvas::FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, Colour c) {
  const double orient = (x1 - x0) * (y2 - y0) - (y1 - y0) * (x2 - x0);
  // Collinear corners give a triangle with no area, and nothing is drawn.
  if (orient == 0) return;
  // The sign of orient makes every edge distance positive inside, whether the corners run
  // clockwise or anticlockwise.
  const double sign = orient > 0 ? 1 : -1;
  // Distance of p from the edge a-b, positive on the triangle's side.
  auto edge = [sign](double px, double py, double ax, double ay, double bx, double by) {
    const double ex = bx - ax, ey = by - ay;
    const double len = std::hypot(ex, ey);
    return len > 0 ? sign * (ex * (py - ay) - ey * (px - ax)) / len : 0;
  };
  Shape(
      std::min({x0, x1, x2}), std::min({y0, y1, y2}), std::max({x0, x1, x2}), std::max({y0, y1, y2}),
      [&](double px, double py) {
        // The smallest edge distance is the distance to the nearest edge; a value of 0.5 or more
        // inside gives full coverage.
        const double d = std::min({edge(px, py, x0, y0, x1, y1), edge(px, py, x1, y1, x2, y2), edge(px, py, x2, y2, x0, y0)});
        return Clamp01(d + 0.5);
      },
      [&](double, double) { return c; });
}

// The advance width in pixels, measured with DT_CALCRECT without drawing. It is 0 when no font
// exists or the text is empty.
int Canvas::TextWidth(const std::string& text, int px, bool bold) {
  KitCachedFont* font = Fonts::Get(px, bold);
  if (!font || text.empty()) return 0;
  KitRect r;
  font->DrawText(nullptr, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
  return r.right - r.left;
}

namespace {

// The glyphs of a line of text in white on black (the red channel is the coverage), and where its
// top left lands for the placement of Canvas::Text.
struct TextMask {
  // Owned by the mask; it is freed when the TextMask leaves the scope of Text or TextInk.
  std::unique_ptr<KitMemBitmap> mask;
  int left = 0, top = 0;
};

bool MakeTextMask(const std::string& text, int px, bool bold, double x, double y, double w, double h, Align align,
                  TextMask* out) {
  KitCachedFont* font = Fonts::Get(px, bold);
  if (!font || text.empty()) return false;
  const int tw = Canvas::TextWidth(text, px, bold);
  const int lh = font->GetLineHeight();
  const int pad = 2 + px / 2;  // room for glyphs that reach left of the pen or past the advance
  // The mask is as tall as one line, with pad pixels to spare on each side of the advance width.
  out->mask.reset(new KitMemBitmap(tw + 2 * pad, lh));
  KitMemBitmap& mask = *out->mask;
  // Opaque black everywhere, so after the text is drawn in white the red channel holds only the
  // glyph coverage.
  std::fill(mask.getBits(), mask.getBits() + size_t(mask.getWidth()) * size_t(lh), 0xff000000u);
  font->SetTextColor(0xffffffffu);
  KitRect r;
  r.left = pad;
  r.top = 0;
  r.right = pad + tw;
  r.bottom = lh;
  font->DrawText(&mask, text.c_str(), -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);

  double ox = x;
  // The alignment uses the advance width. For example, with tw = 40 in a box with w = 100,
  // centring puts the text at x + 30.
  if (align == Align::Centre) ox = x + std::floor((w - tw) / 2);
  else if (align == Align::Right) ox = x + w - tw;
  // Moves the mask left by pad, so its column pad lands on the aligned pen position.
  out->left = int(std::floor(ox)) - pad;
  // The line is centred vertically in h, rounded down.
  out->top = int(std::floor(y + (h - lh) / 2));
  return true;
}

}  // namespace

// Draws one line of text in colour c, aligned in the box, by blending each mask pixel at its red
// coverage. It returns the advance width, not the inked width; with no font or empty text it draws
// nothing and returns 0.
int Canvas::Text(const std::string& text, int px, bool bold, Colour c, double x, double y, double w, double h,
                 Align align) {
  TextMask m;
  if (!MakeTextMask(text, px, bold, x, y, w, h, align, &m)) return 0;
  const KitMemBitmap& mask = *m.mask;
  for (int my = 0; my < mask.getHeight(); ++my)
    for (int mx = 0; mx < mask.getWidth(); ++mx) {
      const int cov = Channel(mask.GetPixel(mx, my), 16);
      if (cov) Blend(m.left + mx, m.top + my, c, cov / 255.0);
    }
  return TextWidth(text, px, bold);
}

// Gives the tight box of inked pixels, in canvas coordinates, that Text would draw with the same
// arguments; right and bottom are exclusive.
bool Canvas::TextInk(const std::string& text, int px, bool bold, double x, double y, double w, double h, Align align,
                     int* left, int* top, int* right, int* bottom) {
  TextMask m;
  if (!MakeTextMask(text, px, bold, x, y, w, h, align, &m)) return false;
  const KitMemBitmap& mask = *m.mask;
  int l = mask.getWidth(), t = mask.getHeight(), r = -1, b = -1;
  for (int my = 0; my < mask.getHeight(); ++my)
    for (int mx = 0; mx < mask.getWidth(); ++mx)
      if (Channel(mask.GetPixel(mx, my), 16)) {
        l = std::min(l, mx);
        t = std::min(t, my);
        r = std::max(r, mx + 1);
        b = std::max(b, my + 1);
      }
  // Nothing was inked (for example, the text held only spaces), so the outputs are left as they
  // were.
  if (r < 0) return false;
  *left = m.left + l;
  *top = m.top + t;
  *right = m.left + r;
  *bottom = m.top + b;
  return true;
}

}  // namespace art
