/*
 * Checks font creation and text drawing. Faces named in CreateFont calls must resolve to installed
 * files with the asked weight, and line height must follow the cell height. Drawing with
 * DT_CALCRECT measures every line, and drawing into a bitmap must place the ink at the aligned
 * spot inside its rectangle. A font file that cannot be opened must log its path, report line
 * height 0 and draw nothing. FindInk finds the drawn pixels by comparing each one with a known
 * background.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "KitBitmap.h"
#include "KitFont.h"
#include "LogCapture.h"
#include "PlatformLog.h"

namespace {

// Only face, height, weight and quality vary; every other CreateFont argument takes its default.
HFONT Make(const char* face, int height, int weight = FW_NORMAL, int quality = ANTIALIASED_QUALITY) {
  return CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    quality, DEFAULT_PITCH, face);
}

// The bounding box of every pixel that differs from the background.
struct Ink {
  // Starting values are inverted, so the first differing pixel sets the whole box; r and b are
  // exclusive. With no ink, count stays 0 and the box stays inverted.
  int l = 1 << 30, t = 1 << 30, r = -1, b = -1, count = 0;
};
Ink FindInk(const KitBitmap& bm, uint32_t background) {
  Ink ink;
  for (int y = 0; y < bm.getHeight(); ++y)
    for (int x = 0; x < bm.getWidth(); ++x)
      if (bm.GetPixel(x, y) != background) {
        ink.l = std::min(ink.l, x);
        ink.t = std::min(ink.t, y);
        ink.r = std::max(ink.r, x + 1);
        ink.b = std::max(ink.b, y + 1);
        ++ink.count;
      }
  return ink;
}

}  // namespace

TEST(KitFont, MacAndWindowsMonospacedFacesResolveToAnInstalledMonospacedFont) {
  for (const char* face : {"Consolas", "Monaco"}) {
    SCOPED_TRACE(face);
    HFONT h = Make(face, 14);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->mFile.empty());
    // Both faces must end on an installed family whose name contains "Mono".
    EXPECT_NE(h->mFamily.find("Mono"), std::string::npos) << h->mFamily;
    DeleteObject(h);
  }
  HFONT bold = Make("Consolas", 14, FW_BOLD);
  ASSERT_NE(bold, nullptr);
  EXPECT_EQ(bold->mWeight, FW_BOLD);
  DeleteObject(bold);
}

TEST(KitFont, LineHeightFollowsTheCellHeight) {
  for (int height : {10, 12, 16, 24}) {
    SCOPED_TRACE(height);
    KitCachedFont font;
    font.SetFromHFont(Make("Consolas", height), KIT_FONT_FLAG_OWNS_HFONT | KIT_FONT_FLAG_NATIVE);
    // Allows two pixels of slack between the line height and the requested height.
    EXPECT_NEAR(font.GetLineHeight(), height, 2);
  }
}

TEST(KitFont, DrawsInsideItsRectangleByTheAlignment) {
  KitCachedFont font;
  font.SetFromHFont(Make("Consolas", 14), KIT_FONT_FLAG_OWNS_HFONT);
  font.SetTextColor(KitRGBA(255, 255, 255, 255));
  const uint32_t bg = KitRGBA(0, 0, 0, 255);

  KitRect size;
  // With a null bitmap and DT_CALCRECT nothing is drawn; right and bottom give the text's width
  // and height.
  font.DrawText(nullptr, "Cutoff", -1, &size, DT_CALCRECT);
  const int w = size.right, h = size.bottom;
  EXPECT_GT(w, 20);
  EXPECT_EQ(h, font.GetLineHeight());

  struct Case {
    int flags;
    const char* name;
  } cases[] = {{DT_LEFT | DT_TOP, "left top"}, {DT_CENTER | DT_VCENTER, "centre"}, {DT_RIGHT | DT_BOTTOM, "right bottom"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitMemBitmap bm(200, 60);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) bm.SetPixel(x, y, bg);
    KitRect r;
    r.left = 20;
    r.top = 10;
    r.right = 180;
    r.bottom = 50;
    // DT_NOCLIP means that only the alignment, not clipping, can keep the ink inside r.
    font.DrawText(&bm, "Cutoff", -1, &r, c.flags | DT_NOCLIP);
    Ink ink = FindInk(bm, bg);
    ASSERT_GT(ink.count, 0);
    // The ink lies inside the rectangle and inside the text's own box at the aligned place.
    EXPECT_GE(ink.l, r.left);
    EXPECT_LE(ink.r, r.right);
    EXPECT_GE(ink.t, r.top);
    EXPECT_LE(ink.b, r.bottom);
    int x0 = r.left, y0 = r.top;
    // For a text 60 wide, centring gives x0 = 20 + (160 - 60) / 2 = 70; right alignment gives 180
    // - 60 = 120.
    if (c.flags & DT_CENTER) x0 = r.left + (r.right - r.left - w) / 2;
    if (c.flags & DT_RIGHT) x0 = r.right - w;
    if (c.flags & DT_VCENTER) y0 = r.top + (r.bottom - r.top - h) / 2;
    if (c.flags & DT_BOTTOM) y0 = r.bottom - h;
    // One pixel of horizontal slack allows for glyphs reaching past their advance; vertically the
    // ink must stay within the line box.
    EXPECT_GE(ink.l, x0 - 1);
    EXPECT_LE(ink.r, x0 + w + 1);
    EXPECT_GE(ink.t, y0);
    EXPECT_LE(ink.b, y0 + h);
  }
}

TEST(KitFont, MeasuresEveryLine) {
  KitCachedFont font;
  font.SetFromHFont(Make("Consolas", 12), KIT_FONT_FLAG_OWNS_HFONT);
  KitRect one, two;
  font.DrawText(nullptr, "abc", -1, &one, DT_CALCRECT);
  font.DrawText(nullptr, "abc\nabcdef", -1, &two, DT_CALCRECT);
  // Two lines measure twice the height of one, and the longer second line sets the width.
  EXPECT_EQ(two.bottom, 2 * one.bottom);
  EXPECT_GT(two.right, one.right);
  // Bytes that are no UTF-8 are still measured (as Latin-1).
  KitRect latin;
  font.DrawText(nullptr, "caf\xe9", -1, &latin, DT_CALCRECT);
  EXPECT_GT(latin.right, 0);
}

TEST(KitFont, AFontFileThatCannotBeOpenedHasLineHeightZeroAndDrawsNothing) {
  std::vector<std::string> lines;
  const std::string bad = ::testing::TempDir() + "kitfont_bad.ttf";
  std::ofstream(bad, std::ios::binary) << "not a font";
  KitCachedFont font;
  {
    testsupport::LogCapture log;
    font.SetFromHFont(KitCreateFontFromFile(bad.c_str(), 0, 12, FW_NORMAL, false, 0), KIT_FONT_FLAG_OWNS_HFONT);
    lines = log.lines;
  }
  EXPECT_EQ(font.GetLineHeight(), 0);
  EXPECT_FALSE(font.HasFace());
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("kitfont_bad.ttf"), std::string::npos);

  KitMemBitmap bm(20, 20);
  KitRect r;
  r.right = 20;
  r.bottom = 20;
  EXPECT_EQ(font.DrawText(&bm, "x", -1, &r, 0), 0);
  // No pixel may differ from 0 after a draw that returned 0.
  EXPECT_EQ(FindInk(bm, 0).count, 0);
}
