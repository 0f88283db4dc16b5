// Switch, momentary button, knob, fader, radio strip and overlay: mouse behaviour and geometry.
#include <gtest/gtest.h>

#include <cmath>

#include "IControlTestPlug.h"
#include "KitBitmap.h"

namespace {

class StandardControlTest : public ::testing::Test {
 protected:
  // Each test gets a fresh plug-in, so parameter values and mPanel start empty every time.
  IControlTestPlug mPlug;
  IMouseMod mLeft{true};
  IMouseMod mRight{false, true};
  IMouseMod mShift{true, false, true};
  IMouseMod mControl{true, false, false, true};
};

// True when inner lies within outer on all four edges; shared edges count as inside.
bool Inside(const IRECT& inner, const IRECT& outer) {
  return inner.L >= outer.L && inner.T >= outer.T && inner.R <= outer.R && inner.B <= outer.B;
}

}  // namespace

TEST_F(StandardControlTest, BitmapFrameFollowsTheValue) {
  IBitmap three = TestBitmap(30, 90, 3);
  IBitmapControl c(&mPlug, 5, 7, 0, &three);
  EXPECT_EQ(c.mRECT, IRECT(5, 7, 35, 37));  // one frame
  // Frames are numbered from 1 and the value is rounded to the nearest of the n steps. With three
  // frames the breakpoints sit at 0.25 and 0.75, so 0.24 gives frame 1 and 0.26 gives frame 2.
  // Values below 0 or above 1 clamp to the first or last frame.
  const struct {
    double value;
    int frame;
  } cases[] = {{0.0, 1}, {0.24, 1}, {0.26, 2}, {0.5, 2}, {0.76, 3}, {1.0, 3}, {-0.5, 1}, {-3.0, 1}, {1.5, 3}};
  for (const auto& k : cases) {
    c.mValue = k.value;
    EXPECT_EQ(c.FrameForValue(), k.frame) << k.value;
  }
  IBitmap one = TestBitmap(30, 30, 1);
  // The overload without a parameter index leaves mParamIdx at -1. A single-frame bitmap is always
  // frame 1, whatever the value.
  IBitmapControl single(&mPlug, 0, 0, &one);
  single.mValue = 1.0;
  EXPECT_EQ(single.FrameForValue(), 1);
  EXPECT_EQ(single.mParamIdx, -1);
}

TEST_F(StandardControlTest, SwitchStepsThroughItsFramesAndWraps) {
  // With n frames each click adds 1/(n-1) and wraps from 1 back to 0, so three frames go 0.5, 1,
  // 0, 0.5. A one-frame switch toggles between 1 and 0 like a two-frame one. The parameter ends at
  // the last value.
  const struct {
    int frames;
    std::vector<double> values;  // after each click
  } cases[] = {
      {2, {1.0, 0.0, 1.0}},
      {3, {0.5, 1.0, 0.0, 0.5}},
      {1, {1.0, 0.0}},
  };
  for (const auto& k : cases) {
    IBitmap bitmap = TestBitmap(20, 20 * k.frames, k.frames);
    ISwitchControl sw(&mPlug, 0, 0, 0, &bitmap);
    std::vector<double> seen;
    for (size_t i = 0; i < k.values.size(); ++i) {
      sw.OnMouseDown(1, 1, &mLeft);
      seen.push_back(sw.mValue);
    }
    EXPECT_EQ(seen, k.values) << k.frames << " frames";
    EXPECT_DOUBLE_EQ(mPlug.GetParam(0)->Value(), k.values.back());
  }
}

TEST_F(StandardControlTest, SwitchDoubleClickStepsAgainAndGrayedSwitchIgnoresClicks) {
  IBitmap bitmap = TestBitmap(20, 40, 2);
  ISwitchControl sw(&mPlug, 0, 0, 0, &bitmap);
  sw.OnMouseDown(1, 1, &mLeft);      // first click of a fast double click
  sw.OnMouseDblClick(1, 1, &mLeft);  // second click
  // A down followed by a double click counts as two clicks, 0 to 1 and back to 0. Both changes
  // reach the plug-in.
  EXPECT_EQ(sw.mValue, 0.0);
  EXPECT_EQ(mPlug.mPanel.size(), 2u);

  // Once grayed, neither handler changes the value or adds to mPanel.
  sw.GrayOut(true);
  sw.OnMouseDown(1, 1, &mLeft);
  sw.OnMouseDblClick(1, 1, &mLeft);
  EXPECT_EQ(sw.mValue, 0.0);
  EXPECT_EQ(mPlug.mPanel.size(), 2u);
}

TEST_F(StandardControlTest, MomentaryButtonReturnsToZeroOnReleaseEvenWhileGrayed) {
  IBitmap bitmap = TestBitmap(20, 40, 2);
  IContactControl button(&mPlug, 0, 0, 1, &bitmap);
  button.OnMouseDown(1, 1, &mLeft);
  EXPECT_EQ(button.mValue, 1.0);
  EXPECT_DOUBLE_EQ(mPlug.GetParam(1)->Value(), 1.0);

  button.GrayOut(true);  // e.g. a layer grayed while the button is held
  // Release always resets to 0 and informs the plug-in, so mPanel holds parameter 1 twice: once
  // for the press and once for the release.
  button.OnMouseUp(1, 1, &mLeft);
  EXPECT_EQ(button.mValue, 0.0);
  EXPECT_DOUBLE_EQ(mPlug.GetParam(1)->Value(), 0.0);
  EXPECT_EQ(mPlug.mPanel, (std::vector<int>{1, 1}));
}

TEST_F(StandardControlTest, KnobDragGearing) {
  IBitmap bitmap = TestBitmap(30, 400, 10);  // frames 30 x 40
  const struct {
    EDirection direction;
    IMouseMod* mod;
    int dX, dY, steps;
    double expected;
  } cases[] = {
      {kVertical, &mLeft, 0, -10, 16, 1.0},     // 4 heights up: 0 to 1
      {kVertical, &mLeft, 0, -10, 8, 0.5},      // 2 heights up
      {kVertical, &mShift, 0, -10, 16, 0.1},    // Shift: 40 heights for the full range
      {kVertical, &mControl, 0, -10, 16, 0.1},  // Control as well
      {kVertical, &mLeft, 0, 10, 4, 0.0},       // down from 0 is clamped
      {kVertical, &mLeft, 25, 0, 4, 0.0},       // sideways does nothing on a vertical knob
      {kHorizontal, &mLeft, 15, 0, 8, 1.0},     // 4 widths to the right
      {kHorizontal, &mLeft, -15, 0, 4, 0.0},
  };
  for (const auto& k : cases) {
    // The last argument sets the full range in frame sizes along the drag axis. Vertically that is
    // 4 x 40 = 160 px, so 16 upward drags of 10 reach 1.0. Horizontally it is 4 x 30 = 120 px, so
    // 8 drags of 15 reach 1.0. With Shift or Control the same 160 px gives only 0.1.
    IKnobMultiControl knob(&mPlug, 0, 0, 2, &bitmap, k.direction, 4.0);
    ASSERT_EQ(knob.mRECT, IRECT(0, 0, 30, 40));
    for (int i = 0; i < k.steps; ++i) knob.OnMouseDrag(0, 0, k.dX, k.dY, k.mod);
    EXPECT_NEAR(knob.mValue, k.expected, 1e-12) << k.dX << "," << k.dY << " x" << k.steps;
    EXPECT_NEAR(mPlug.GetParam(2)->Value(), k.expected, 1e-12);
  }
}

TEST_F(StandardControlTest, GrayedKnobIgnoresDragsAndKnobsDoNotPrompt) {
  // Attaching a GUI whose counters can be read shows that the right click below opened no menu and
  // no entry.
  auto* gui = new IControlTestGraphics(&mPlug);
  mPlug.AttachGraphics(gui);
  IBitmap bitmap = TestBitmap(30, 400, 10);
  IKnobMultiControl knob(&mPlug, 0, 0, 6, &bitmap);
  knob.GrayOut(true);
  knob.OnMouseDrag(0, 0, 0, -40, &mLeft);
  EXPECT_EQ(knob.mValue, 0.0);
  knob.GrayOut(false);
  knob.OnMouseDown(5, 5, &mRight);  // the knob factories keep prompting disabled
  EXPECT_EQ(gui->mMenusShown + gui->mEntriesOpened, 0);
  EXPECT_TRUE(mPlug.mPanel.empty());
}

TEST_F(StandardControlTest, FaderSnapsToTheMouseAlongItsTrack) {
  IBitmap vHandle = TestBitmap(20, 10, 1);
  IFaderControl v(&mPlug, 50, 20, 110, 3, &vHandle, kVertical);
  EXPECT_EQ(v.mRECT, IRECT(50, 20, 70, 130));
  EXPECT_EQ(v.mHandleHeadroom, 10);

  IBitmap hHandle = TestBitmap(10, 20, 1);
  IFaderControl h(&mPlug, 50, 20, 110, 4, &hHandle, kHorizontal);
  EXPECT_EQ(h.mRECT, IRECT(50, 20, 160, 40));

  // The handle centre follows the mouse over the track length minus the handle size, clamped at
  // both ends, and 1 is at the top on a vertical fader. On v, y 25 is the top end and y 125 the
  // bottom, so y 75 gives (125 - 75) / 100 = 0.5. On h, x 55 gives 0 and x 80 gives (80 - 55) /
  // 100 = 0.25.
  const struct {
    IFaderControl* fader;
    int x, y;
    double expected;
  } cases[] = {
      {&v, 55, 25, 1.0},  {&v, 55, 125, 0.0}, {&v, 55, 75, 0.5},  {&v, 55, 0, 1.0},  {&v, 55, 300, 0.0},
      {&h, 55, 25, 0.0},  {&h, 155, 25, 1.0}, {&h, 80, 25, 0.25}, {&h, 0, 25, 0.0},  {&h, 400, 25, 1.0},
  };
  for (const auto& k : cases) {
    k.fader->OnMouseDown(k.x, k.y, &mLeft);
    EXPECT_NEAR(k.fader->mValue, k.expected, 1e-12) << k.x << "," << k.y;
    k.fader->OnMouseDrag(k.x, k.y, 99, 99, &mLeft);  // drags use the position, not the delta
    EXPECT_NEAR(k.fader->mValue, k.expected, 1e-12);
    EXPECT_NEAR(mPlug.GetParam(k.fader->mParamIdx)->Value(), k.expected, 1e-12);
  }

  // On v, value 0.5 puts the 10 px handle at 20 + 0.5 x 100 = 70. On h, value 0.25 gives a left
  // edge of 50 + 25 = 75.
  EXPECT_EQ(v.GetHandleRECT(0.5), IRECT(50, 70, 70, 80));
  EXPECT_EQ(v.GetHandleRECT(1.0), IRECT(50, 20, 70, 30));
  EXPECT_EQ(h.GetHandleRECT(0.25), IRECT(75, 20, 85, 40));
  h.mValue = 1.0;
  EXPECT_EQ(h.GetHandleRECT(), IRECT(150, 20, 160, 40));  // negative: the current value
}

TEST_F(StandardControlTest, FaderHitTestAndRightClick) {
  IBitmap handle = TestBitmap(20, 10, 1);
  // With the last argument true, only the handle rectangle is hit. At value 1.0 it covers y 0..10,
  // so y 60 misses. The track version answers anywhere in its rectangle.
  IFaderControl onlyHandle(&mPlug, 0, 0, 110, 3, &handle, kVertical, true);
  onlyHandle.mValue = 1.0;  // handle at the top
  EXPECT_TRUE(onlyHandle.IsHit(5, 5));
  EXPECT_FALSE(onlyHandle.IsHit(5, 60));
  IFaderControl track(&mPlug, 0, 0, 110, 3, &handle, kVertical, false);
  EXPECT_TRUE(track.IsHit(5, 60));

  track.mValue = 0.3;
  track.OnMouseDown(5, 5, &mRight);  // prompts (disabled here) instead of snapping
  EXPECT_EQ(track.mValue, 0.3);
  // A grayed fader ignores both press and drag, and no change reaches the plug-in.
  track.GrayOut(true);
  track.OnMouseDown(5, 5, &mLeft);
  track.OnMouseDrag(5, 5, 0, -5, &mLeft);
  EXPECT_EQ(track.mValue, 0.3);
  EXPECT_TRUE(mPlug.mPanel.empty());
}

TEST_F(StandardControlTest, FaderAsLongAsItsHandleDoesNotDivideByZero) {
  IBitmap handle = TestBitmap(20, 10, 1);
  // Length 10 equals the handle height, leaving zero travel, and length 6 leaves negative travel.
  // In both cases press and drag keep the value, and the handle stays at the top-left corner.
  for (int len : {10, 6}) {
    IFaderControl f(&mPlug, 0, 0, len, 3, &handle, kVertical);
    f.mValue = 0.4;
    f.OnMouseDown(5, 2, &mLeft);
    f.OnMouseDrag(5, 8, 0, 6, &mLeft);
    EXPECT_EQ(f.mValue, 0.4) << len;  // no track to move along: the value stays
    EXPECT_EQ(f.GetHandleRECT(), IRECT(0, 0, 20, 10));
  }
  IBitmap wide = TestBitmap(10, 20, 1);
  // A horizontal fader exactly as long as its handle is wide must not write NaN into the control
  // or the parameter.
  IFaderControl h(&mPlug, 0, 0, 10, 4, &wide, kHorizontal);
  h.OnMouseDrag(7, 5, 2, 0, &mLeft);
  EXPECT_FALSE(std::isnan(h.mValue));
  EXPECT_FALSE(std::isnan(mPlug.GetParam(4)->Value()));
}

TEST_F(StandardControlTest, RadioStripLayoutStaysInsideItsRectangle) {
  const IRECT column(0, 0, 20, 100), row(0, 0, 100, 10);
  const struct {
    IRECT rect;
    EDirection direction;
    bool reverse;
    int n;
    std::vector<IRECT> expected;
  } cases[] = {
      // buttons 20 x 10; gaps int((100 - 40) / 3) = 20 and int((100 - 80) / 3) = 6
      {column, kVertical, false, 4, {{0, 0, 20, 10}, {0, 30, 20, 40}, {0, 60, 20, 70}, {0, 90, 20, 100}}},
      {column, kVertical, true, 4, {{0, 90, 20, 100}, {0, 60, 20, 70}, {0, 30, 20, 40}, {0, 0, 20, 10}}},
      {row, kHorizontal, false, 4, {{0, 0, 20, 10}, {26, 0, 46, 10}, {52, 0, 72, 10}, {78, 0, 98, 10}}},
      {row, kHorizontal, true, 4, {{80, 0, 100, 10}, {54, 0, 74, 10}, {28, 0, 48, 10}, {2, 0, 22, 10}}},
      {column, kVertical, false, 2, {{0, 0, 20, 10}, {0, 90, 20, 100}}},
      {column, kVertical, true, 2, {{0, 90, 20, 100}, {0, 0, 20, 10}}},
      // one button: no gap to share
      {column, kVertical, false, 1, {{0, 0, 20, 10}}},
      {column, kVertical, true, 1, {{0, 90, 20, 100}}},
      {row, kHorizontal, true, 1, {{80, 0, 100, 10}}},
      {column, kVertical, false, 0, {}},
  };
  IBitmap bitmap = TestBitmap(20, 20, 2);
  for (const auto& k : cases) {
    // Forward strips place buttons from the top or left, one button size plus the gap apart.
    // Reverse strips mirror each forward position against the far edge. For example, button 3 in
    // the reversed row starts at 100 - 98 = 2, which is why it spans 2..22 rather than 0..20.
    IRadioButtonsControl strip(&mPlug, k.rect, 0, k.n, &bitmap, k.direction, k.reverse);
    EXPECT_EQ(strip.mRECTs, k.expected) << "n " << k.n << (k.reverse ? " reverse" : "");
    for (const IRECT& r : strip.mRECTs) EXPECT_TRUE(Inside(r, k.rect));
    EXPECT_EQ(strip.mRECT, k.rect);
  }
}

TEST_F(StandardControlTest, RadioStripClickSelectsAButton) {
  IBitmap bitmap = TestBitmap(20, 20, 2);
  IRadioButtonsControl strip(&mPlug, IRECT(0, 0, 20, 100), 0, 4, &bitmap, kVertical, false);
  // y 65 falls inside button 2 (60..70), and the value is index / (n - 1) = 2/3.
  strip.OnMouseDown(5, 65, &mLeft);
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0);
  EXPECT_EQ(strip.SelectedIndex(), 2);
  EXPECT_NEAR(mPlug.GetParam(0)->Value(), 2.0 / 3.0, 1e-12);

  strip.OnMouseDown(5, 20, &mLeft);  // in a gap: value kept, no change reaches the plug-in
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0);
  EXPECT_EQ(mPlug.mPanel.size(), 1u);

  strip.OnMouseDown(5, 95, &mRight);  // right click only prompts
  strip.GrayOut(true);
  strip.OnMouseDown(5, 95, &mLeft);
  EXPECT_EQ(strip.SelectedIndex(), 2);
  EXPECT_EQ(mPlug.mPanel.size(), 1u);

  // SelectedIndex clamps to 0..n-1, so 1.4 gives 3 and -0.5 gives 0.
  strip.mValue = 1.4;
  EXPECT_EQ(strip.SelectedIndex(), 3);
  strip.mValue = -0.5;
  EXPECT_EQ(strip.SelectedIndex(), 0);

  // With one button, n - 1 is zero, yet the click stores 0 instead of dividing by it.
  IRadioButtonsControl single(&mPlug, IRECT(0, 0, 20, 100), 1, 1, &bitmap, kVertical, true);
  single.OnMouseDown(5, 95, &mLeft);
  EXPECT_FALSE(std::isnan(single.mValue));
  EXPECT_EQ(single.mValue, 0.0);
  EXPECT_EQ(single.SelectedIndex(), 0);
  EXPECT_FALSE(std::isnan(mPlug.GetParam(1)->Value()));
}

TEST_F(StandardControlTest, OverlayIsHitOverItsTargetAreaWhileOff) {
  IControlTestGraphics gui(&mPlug);
  IBitmap bitmap = TestBitmap(40, 40, 1);
  // While off, only the target rectangle answers hits and the overlay's own area does not. A click
  // on the target acts as a switch.
  IBitmapOverlayControl overlay(&mPlug, 100, 50, 0, &bitmap, IRECT(0, 0, 10, 10));
  EXPECT_EQ(overlay.mRECT, IRECT(100, 50, 140, 90));
  EXPECT_TRUE(overlay.Draw(&gui));  // value 0: nothing drawn
  EXPECT_TRUE(overlay.IsHit(5, 5));
  EXPECT_FALSE(overlay.IsHit(110, 60));
  overlay.OnMouseDown(5, 5, &mLeft);  // a switch
  EXPECT_EQ(overlay.mValue, 1.0);
}

// Drawing into the GUI's off-screen bitmap: each control picks the right frame and place.
class ControlDrawingTest : public StandardControlTest {
 protected:
  void SetUp() override {
    // PrepDraw comes first so that GetDrawBitmap has a surface to read, and the draw area then
    // spans the whole window.
    mGui.PrepDraw();
    mGui.mDrawRECT = IRECT(0, 0, mGui.Width(), mGui.Height());
    // Three 10 x 10 frames stacked vertically: red, green, blue.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 10; ++x) mImage.SetPixel(x, y, kColours[y / 10]);
    mFrames = IBitmap(&mImage, 10, 30, 3);
  }
  // Pixels that no control has drawn read 0.
  uint32_t At(int x, int y) { return mGui.GetDrawBitmap()->GetPixel(x, y); }

  const uint32_t kColours[3] = {KitRGBA(255, 0, 0, 255), KitRGBA(0, 255, 0, 255), KitRGBA(0, 0, 255, 255)};
  IControlTestGraphics mGui{&mPlug};
  KitMemBitmap mImage{10, 30};
  IBitmap mFrames;
};

TEST_F(ControlDrawingTest, KnobAndSwitchDrawTheFrameOfTheirValue) {
  IKnobMultiControl knob(&mPlug, 20, 20, 0, &mFrames);
  const struct {
    double value;
    int colour;
  } cases[] = {{0.0, 0}, {0.5, 1}, {1.0, 2}};
  for (const auto& k : cases) {
    knob.mValue = k.value;
    EXPECT_TRUE(knob.Draw(&mGui));
    EXPECT_EQ(At(25, 25), kColours[k.colour]) << k.value;
  }
  // The right edge 30 is exclusive, so the 10 x 10 frame covers x 20..29 only.
  EXPECT_EQ(At(19, 25), 0u);  // nothing outside its rectangle
  EXPECT_EQ(At(30, 25), 0u);
}

TEST_F(ControlDrawingTest, RadioStripDrawsTheSelectedButtonWithTheSecondFrame) {
  IRadioButtonsControl strip(&mPlug, IRECT(0, 50, 10, 100), 0, 3, &mFrames, kVertical, true);
  strip.mValue = 0.5;  // button 1
  // Three 10 px buttons in a 50 px span leave gaps of int((50 - 30) / 2) = 10. Value 0.5 x 2
  // selects button 1, which is drawn with frame 2 (green), while the others use frame 1 (red).
  strip.Draw(&mGui);
  // Reverse strip: button 0 at the bottom, button 2 at the top.
  EXPECT_EQ(At(5, 95), kColours[0]);
  EXPECT_EQ(At(5, 75), kColours[1]);
  EXPECT_EQ(At(5, 55), kColours[0]);
}

TEST_F(ControlDrawingTest, FaderDrawsItsHandleAlongTheTrack) {
  IBitmap handle(&mImage, 10, 10, 1);  // the red frame as a handle
  IFaderControl fader(&mPlug, 100, 0, 110, 0, &handle, kVertical);
  fader.mValue = 0.5;
  fader.Draw(&mGui);
  // Value 0.5 puts the handle at 0 + 0.5 x 100 = 50, so it covers y 50..59 and nothing above or
  // below.
  EXPECT_EQ(At(105, 55), kColours[0]);
  EXPECT_EQ(At(105, 45), 0u);
  EXPECT_EQ(At(105, 65), 0u);
}

TEST_F(ControlDrawingTest, OverlayDrawsOnlyWhenOn) {
  IBitmapOverlayControl overlay(&mPlug, 150, 0, 0, &mFrames, IRECT(0, 0, 5, 5));
  overlay.Draw(&mGui);
  EXPECT_EQ(At(155, 5), 0u);
  overlay.mValue = 1.0;
  overlay.Draw(&mGui);
  // When on, the overlay draws the last frame over its own rectangle. The target then matches
  // mRECT, so hits follow the overlay rather than the old 0..5 area.
  EXPECT_EQ(At(155, 5), kColours[2]);
  EXPECT_EQ(overlay.mTargetRECT, overlay.mRECT);
  EXPECT_TRUE(overlay.IsHit(155, 5));
  EXPECT_FALSE(overlay.IsHit(2, 2));
}

TEST_F(ControlDrawingTest, GrayedControlsDrawAtHalfWeight) {
  IBitmapControl bitmap(&mPlug, 40, 40, -1, &mFrames);
  bitmap.GrayOut(true);
  bitmap.Draw(&mGui);
  // Value 0 draws the red frame. Grayed, it lands at partial weight on the black background, so
  // red ends up strictly between 0 and 255.
  const uint32_t p = At(45, 45);
  EXPECT_GT(KitGetR(p), 0);
  EXPECT_LT(KitGetR(p), 255);
}
