#pragma once
// Anti-aliased drawing into a kit bitmap for the panel art: rectangles with rounded corners,
// circles, arcs and lines, each with a coverage computed from the distance of the pixel centre to
// the shape, blended source-over with straight alpha. Text goes through the kit's cached fonts.
// Everything is plain arithmetic on the pixels, so the same calls give the same bytes every time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "KitBitmap.h"

class KitCachedFont;

namespace art {

// 0xAARRGGBB, straight alpha (as the kit's bitmaps).
using Colour = uint32_t;
constexpr Colour Rgb(int r, int g, int b, int a = 255) {
  return (uint32_t(a & 0xff) << 24) | (uint32_t(r & 0xff) << 16) | (uint32_t(g & 0xff) << 8) | uint32_t(b & 0xff);
}
// The colour with its alpha multiplied by alpha (0..255).
Colour Fade(Colour c, int alpha);
// Linear mix: t 0 gives a, 1 gives b.
Colour Mix(Colour a, Colour b, double t);

enum class Align { Left, Centre, Right };

// A font face and size, made once per process.
class Fonts {
 public:
  // px: the character height in pixels. Null when no font can be found (text is then left out).
  static KitCachedFont* Get(int px, bool bold);
};

class Canvas {
 public:
  Canvas(int w, int h);
  int W() const { return mBitmap.getWidth(); }
  int H() const { return mBitmap.getHeight(); }
  KitMemBitmap& Bitmap() { return mBitmap; }
  const KitMemBitmap& Bitmap() const { return mBitmap; }

  // Blends c over pixel (x, y) with coverage 0..1.
  void Blend(int x, int y, Colour c, double coverage);
  // Replaces every pixel.
  void Clear(Colour c);

  // Vertical gradient from top to bottom colour, inside a rectangle with rounded corners.
  void FillRoundRect(double x, double y, double w, double h, double r, Colour top, Colour bottom);
  void FillRoundRect(double x, double y, double w, double h, double r, Colour c) { FillRoundRect(x, y, w, h, r, c, c); }
  // A border of the given width, inside the rectangle's edge.
  void StrokeRoundRect(double x, double y, double w, double h, double r, double width, Colour c);
  // Vertical gradient inside a circle.
  void FillCircle(double cx, double cy, double r, Colour top, Colour bottom);
  void FillCircle(double cx, double cy, double r, Colour c) { FillCircle(cx, cy, r, c, c); }
  void StrokeCircle(double cx, double cy, double r, double width, Colour c);
  // An arc of radius r between two angles in degrees, measured clockwise from twelve o'clock,
  // with round ends. from <= to.
  void StrokeArc(double cx, double cy, double r, double width, double fromDeg, double toDeg, Colour c);
  // A line with round ends.
  void Line(double x0, double y0, double x1, double y1, double width, Colour c);
  // A filled triangle.
  void FillTriangle(double x0, double y0, double x1, double y1, double x2, double y2, Colour c);

  // One line of text, aligned horizontally in [x, x + w) and centred vertically in [y, y + h).
  // Returns the text's width in pixels (0 without a font).
  int Text(const std::string& text, int px, bool bold, Colour c, double x, double y, double w, double h,
           Align align = Align::Centre);
  // The width the text would take.
  static int TextWidth(const std::string& text, int px, bool bold);
  // The rectangle [left, right) x [top, bottom) of the pixels Text would touch, placed as Text places
  // it; false when nothing would be drawn.
  static bool TextInk(const std::string& text, int px, bool bold, double x, double y, double w, double h,
                      Align align, int* left, int* top, int* right, int* bottom);

 private:
  // Blends c over the bounding box of a shape given by its coverage function.
  template <class Cover, class Paint>
  void Shape(double x0, double y0, double x1, double y1, Cover cover, Paint paint);

  KitMemBitmap mBitmap;
};

}  // namespace art
