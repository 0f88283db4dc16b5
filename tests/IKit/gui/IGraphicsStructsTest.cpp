/*
 * Checks the plain value types behind drawing with worked numbers. It covers rectangle edge rules,
 * rectangle union and intersection, the frame size a bitmap strip gives, packed colour values and
 * the text style and channel blend defaults.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "IGraphicsStructs.h"

// Intersects is not symmetric. The receiver's right and bottom edges count as inside, so a (0..10)
// meets b starting at x 10, but b does not meet a. An empty rectangle meets nothing either way,
// and a gap of one pixel (x 11) is a miss.
TEST(IGraphicsStructs, RectIntersectionIsAsymmetricAtTheRightAndBottomEdges) {
  const IRECT a(0, 0, 10, 10), b(10, 0, 20, 10), below(0, 10, 10, 20);
  EXPECT_TRUE(a.Intersects(&b));   // b starts on a's right edge
  EXPECT_FALSE(b.Intersects(&a));  // a ends on b's left edge
  EXPECT_TRUE(a.Intersects(&below));
  EXPECT_FALSE(below.Intersects(&a));
  EXPECT_TRUE(a.Intersects(IRECT(5, 5, 6, 6)));
  EXPECT_FALSE(a.Intersects(IRECT()));
  EXPECT_FALSE(IRECT().Intersects(&a));
  EXPECT_FALSE(a.Intersects(IRECT(11, 0, 20, 10)));
}

// An empty rectangle is the identity for Union. For a and b the union takes the smaller left and
// top and the larger right and bottom: (-1, 3, 10, 20).
TEST(IGraphicsStructs, RectUnionContainsAndIntersect) {
  const IRECT a(2, 3, 10, 12), b(-1, 5, 4, 20);
  EXPECT_EQ(a.Union(IRECT()), a);
  EXPECT_EQ(IRECT().Union(&a), a);
  EXPECT_EQ(a.Union(&b), IRECT(-1, 3, 10, 20));

  EXPECT_TRUE(a.Contains(2, 3));
  // Contains is half-open: x 10 equals R and y 12 equals B, so both are outside.
  EXPECT_FALSE(a.Contains(10, 5));  // right edge is outside
  EXPECT_FALSE(a.Contains(5, 12));
  EXPECT_FALSE(IRECT().Contains(0, 0));

  // The overlap is max(2, -1)..min(10, 4) across and max(3, 5)..min(12, 20) down, giving (2, 5, 4,
  // 12). W is 10 - 2 = 8 and H is 12 - 3 = 9.
  EXPECT_EQ(a.Intersect(&b), IRECT(2, 5, 4, 12));
  EXPECT_TRUE(a.Intersect(IRECT(10, 3, 20, 12)).Empty());  // only touching: no common pixel
  EXPECT_EQ(a.W(), 8);
  EXPECT_EQ(a.H(), 9);
}

// A rectangle built from a bitmap spans one frame, not the whole strip. A vertical strip 120 high
// in 4 frames gives 30 rows, so (5, 7) extends to (35, 37). A horizontal strip divides the width
// instead: 120 / 4 = 30.
TEST(IGraphicsStructs, BitmapRectIsOneFrame) {
  IBitmap strip(nullptr, 30, 120, 4);
  EXPECT_EQ(IRECT(5, 7, &strip), IRECT(5, 7, 35, 37));
  IBitmap single(nullptr, 30, 20, 1);
  EXPECT_EQ(IRECT(0, 0, &single), IRECT(0, 0, 30, 20));
  IBitmap horizontal(nullptr, 120, 30, 4, true);
  EXPECT_EQ(horizontal.FrameWidth(), 30);
  EXPECT_EQ(horizontal.FrameHeight(), 30);
}

TEST(IGraphicsStructs, ColoursAndTextStyleDefaults) {
  EXPECT_EQ(COLOR_TRANSPARENT.Packed(), 0u);
  EXPECT_EQ(COLOR_ORANGE.Packed(), 0xffff7f00u);
  // The arguments are alpha, red, green, blue, each clamped to 0..255 before packing as
  // 0xAARRGGBB. Alpha 300 becomes ff, red -4 becomes 00, then 01 and 02.
  EXPECT_EQ(IColor(300, -4, 1, 2).Packed(), 0xff000102u);

  IText style;
  EXPECT_STREQ(style.mFont, "Consolas");
  EXPECT_EQ(style.mSize, 12);
  EXPECT_EQ(style.mColor, COLOR_BLACK);
  EXPECT_EQ(style.mTextEntryBGColor, COLOR_WHITE);
  EXPECT_EQ(style.mTextEntryFGColor, COLOR_BLACK);
  EXPECT_EQ(style.mStyle, IText::kStyleNormal);
  EXPECT_EQ(style.mAlign, IText::kAlignCenter);
  EXPECT_EQ(style.mVAlign, IText::kVAlignMiddle);
  EXPECT_EQ(style.mOrientation, 0);
  EXPECT_EQ(style.mQuality, 3);
  EXPECT_EQ(style.mCached, nullptr);

  // A face name longer than the field is cut, never overrun.
  IText longName(10, &COLOR_RED, "A font name that is much longer than thirty-one characters");
  // The face field keeps FONT_LEN - 1 characters, which leaves room for the terminator.
  EXPECT_EQ(std::strlen(longName.mFont), size_t(FONT_LEN - 1));
  IChannelBlend none;
  EXPECT_EQ(none.mMethod, 0);
  EXPECT_FLOAT_EQ(none.mWeight, 1.0f);
}
