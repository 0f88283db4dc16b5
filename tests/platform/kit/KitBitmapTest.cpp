#include <gtest/gtest.h>

#include "KitBitmap.h"

namespace {

KitMemBitmap Filled(int w, int h, uint32_t p) {
  KitMemBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, p);
  return b;
}

// Each component within tol of the expected one.
void ExpectPixel(uint32_t got, int a, int r, int g, int b, int tol = 1) {
  EXPECT_NEAR(KitGetA(got), a, tol) << std::hex << got;
  EXPECT_NEAR(KitGetR(got), r, tol) << std::hex << got;
  EXPECT_NEAR(KitGetG(got), g, tol) << std::hex << got;
  EXPECT_NEAR(KitGetB(got), b, tol) << std::hex << got;
}

}  // namespace

TEST(KitBitmap, ModesOnOnePixel) {
  struct Case {
    const char* name;
    uint32_t dst, src;
    float weight;
    int mode;
    int a, r, g, b;
  };
  const Case cases[] = {
      // A plain copy replaces the pixel, alpha included.
      {"copy", KitRGBA(200, 100, 50, 255), KitRGBA(10, 20, 30, 64), 1.0f, KIT_BLIT_MODE_COPY, 64, 10, 20, 30},
      // A copy by the source's alpha lays it over: half alpha gives the middle.
      {"over half alpha", KitRGBA(200, 100, 0, 255), KitRGBA(0, 100, 200, 128), 1.0f,
       KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA, 255, 100, 100, 100},
      {"over transparent", KitRGBA(200, 100, 0, 255), KitRGBA(0, 100, 200, 0), 1.0f,
       KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA, 255, 200, 100, 0},
      // The weight of a grayed control: an opaque source at 0.5 gives the middle.
      {"over weight 0.5", KitRGBA(200, 0, 100, 255), KitRGBA(0, 200, 100, 255), 0.5f,
       KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA, 255, 100, 100, 100},
      {"copy weight 0", KitRGBA(1, 2, 3, 255), KitRGBA(9, 9, 9, 255), 0.0f, KIT_BLIT_MODE_COPY, 255, 1, 2, 3},
      {"add saturates", KitRGBA(200, 10, 0, 255), KitRGBA(100, 10, 0, 255), 1.0f,
       KIT_BLIT_MODE_ADD | KIT_BLIT_USE_ALPHA, 255, 255, 20, 0},
      {"dodge", KitRGBA(100, 100, 0, 255), KitRGBA(128, 255, 200, 255), 1.0f,
       KIT_BLIT_MODE_DODGE | KIT_BLIT_USE_ALPHA, 255, 200, 255, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitMemBitmap dst = Filled(1, 1, c.dst), src = Filled(1, 1, c.src);
    KitBlit(&dst, &src, 0, 0, 0, 0, 1, 1, c.weight, c.mode);
    ExpectPixel(dst.GetPixel(0, 0), c.a, c.r, c.g, c.b, 2);
  }
}

TEST(KitBitmap, BlitIsClippedToBothBitmaps) {
  // Source pixels carry their own coordinates.
  KitMemBitmap src(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, KitRGBA(x, y, 7, 255));
  KitMemBitmap dst = Filled(5, 5, 0);

  // Destination origin above and left of the bitmap: only the inside part, from the matching
  // source pixels.
  KitBlit(&dst, &src, -1, -2, 0, 0, 4, 4, 1.0f, KIT_BLIT_MODE_COPY);
  EXPECT_EQ(dst.GetPixel(0, 0), KitRGBA(1, 2, 7, 255));
  EXPECT_EQ(dst.GetPixel(2, 1), KitRGBA(3, 3, 7, 255));
  EXPECT_EQ(dst.GetPixel(3, 0), 0u);  // source ran out at x = 4

  // A block larger than both, starting inside the source, running off the destination's edge.
  KitMemBitmap dst2 = Filled(5, 5, 0);
  KitBlit(&dst2, &src, 3, 3, 1, 1, 100, 100, 1.0f, KIT_BLIT_MODE_COPY);
  EXPECT_EQ(dst2.GetPixel(3, 3), KitRGBA(1, 1, 7, 255));
  EXPECT_EQ(dst2.GetPixel(4, 4), KitRGBA(2, 2, 7, 255));
  EXPECT_EQ(dst2.GetPixel(2, 2), 0u);

  // Negative source origin moves the destination along.
  KitMemBitmap dst3 = Filled(5, 5, 0);
  KitBlit(&dst3, &src, 0, 0, -1, 0, 2, 1, 1.0f, KIT_BLIT_MODE_COPY);
  EXPECT_EQ(dst3.GetPixel(0, 0), 0u);
  EXPECT_EQ(dst3.GetPixel(1, 0), KitRGBA(0, 0, 7, 255));

  // Zero and negative sizes and blocks fully outside draw nothing.
  KitMemBitmap dst4 = Filled(5, 5, 0);
  KitBlit(&dst4, &src, 0, 0, 0, 0, 0, 3, 1.0f, KIT_BLIT_MODE_COPY);
  KitBlit(&dst4, &src, 0, 0, 0, 0, -2, 3, 1.0f, KIT_BLIT_MODE_COPY);
  KitBlit(&dst4, &src, 5, 0, 0, 0, 3, 3, 1.0f, KIT_BLIT_MODE_COPY);
  KitBlit(&dst4, &src, 0, 0, 4, 0, 3, 3, 1.0f, KIT_BLIT_MODE_COPY);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst4.GetPixel(x, y), 0u);
}

TEST(KitBitmap, FillRectClipsAndHonoursAlpha) {
  KitMemBitmap dst = Filled(4, 4, KitRGBA(10, 10, 10, 255));
  KitFillRect(&dst, -2, -2, 4, 4, KitRGBA(200, 0, 0, 255), 1.0f, KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA);
  EXPECT_EQ(dst.GetPixel(0, 0), KitRGBA(200, 0, 0, 255));
  EXPECT_EQ(dst.GetPixel(1, 1), KitRGBA(200, 0, 0, 255));
  EXPECT_EQ(dst.GetPixel(2, 2), KitRGBA(10, 10, 10, 255));

  // A transparent colour by its alpha changes no pixel.
  KitFillRect(&dst, 0, 0, 4, 4, KitRGBA(0, 0, 0, 0), 1.0f, KIT_BLIT_MODE_COPY | KIT_BLIT_USE_ALPHA);
  EXPECT_EQ(dst.GetPixel(3, 3), KitRGBA(10, 10, 10, 255));
  EXPECT_EQ(dst.GetPixel(0, 0), KitRGBA(200, 0, 0, 255));

  KitFillRect(&dst, 3, 3, 10, 10, KitRGBA(0, 0, 250, 255), 1.0f, KIT_BLIT_MODE_COPY);
  EXPECT_EQ(dst.GetPixel(3, 3), KitRGBA(0, 0, 250, 255));
}

TEST(KitBitmap, ResizeClearsAndRejectsNegativeSizes) {
  KitSysBitmap b(3, 2);
  EXPECT_EQ(b.getWidth(), 3);
  EXPECT_EQ(b.getHeight(), 2);
  b.SetPixel(1, 1, 0xffffffffu);
  EXPECT_TRUE(b.resize(2, 2));
  EXPECT_EQ(b.GetPixel(1, 1), 0u);
  EXPECT_FALSE(b.resize(-1, 2));
  KitMemBitmap empty;
  EXPECT_EQ(empty.getBits(), nullptr);
  KitBlit(&b, &empty, 0, 0, 0, 0, 2, 2, 1.0f, KIT_BLIT_MODE_COPY);  // nothing to copy, no crash
}
