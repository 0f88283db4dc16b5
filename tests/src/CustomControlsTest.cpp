// The radio-button strip and the processing overlay.
#include <gtest/gtest.h>

#include "ICustomRadioButtonsControl.h"
#include "KitBitmap.h"
#include "PanelTestSupport.h"
#include "ProgressIndicator.h"

using paneltest::PanelFixture;

namespace {

// A picture whose pixel (x, y) holds red x and green y, so a drawn pixel tells where it came from.
struct Picture {
  KitMemBitmap image;
  IBitmap bitmap;
  // Each pixel stores its own coordinates as red and green. A channel keeps only the low byte, as
  // the overlay check expects with & 0xff.
  Picture(int w, int h, int frames, bool sideBySide) : image(w, h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, KitRGBA(x, y, 0, 255));
    // frames is the frame count; sideBySide lays the frames out across the width instead of down
    // the height.
    bitmap = IBitmap(&image, w, h, frames, sideBySide);
  }
};

// The source point a drawn pixel came from.
std::pair<int, int> Source(IGraphics& gui, int x, int y) {
  // Reads back which source pixel was copied to (x, y) on the drawing surface.
  const uint32_t p = gui.GetDrawBitmap()->GetPixel(x, y);
  return {KitGetR(p), KitGetG(p)};
}

// The draw rectangle is set to the whole panel after PrepDraw, so the control draws all of its
// buttons.
void DrawAll(IGraphics& gui, IControl& c) {
  gui.PrepDraw();
  gui.mDrawRECT = IRECT(0, 0, gui.Width(), gui.Height());
  c.Draw(&gui);
}

}  // namespace

TEST(RadioStrip, StackedPictureGivesARowAndEachButtonDrawsItsOwnPiece) {
  PanelFixture f;
  Picture pic(200, 40, 2, false);
  ICustomRadioButtonsControl strip(&f.plug, IRECT(100, 100, 300, 120), 5, 4, &pic.bitmap, kHorizontal);
  // 200 pixels across 4 buttons gives 50; 40 pixels over 2 stacked frames gives 20.
  EXPECT_EQ(strip.mButtonWidth, 50);
  EXPECT_EQ(strip.mButtonHeight, 20);
  ASSERT_EQ(strip.NButtons(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(strip.mRECTs[size_t(i)], IRECT(100 + 50 * i, 100, 150 + 50 * i, 120)) << i;
  EXPECT_TRUE(strip.mDisablePrompt);

  // With 4 buttons the value steps by 1/3, so 1/3 selects button 1. That button is drawn from
  // frame 2, the others from frame 1.
  strip.mValue = 1.0 / 3.0;
  DrawAll(*f.gui, strip);
  // Button 1 from frame 2 (source y 20..39) at source x 50; the others from frame 1.
  EXPECT_EQ(Source(*f.gui, 150, 100), std::make_pair(50, 20));
  EXPECT_EQ(Source(*f.gui, 199, 119), std::make_pair(99, 39));
  EXPECT_EQ(Source(*f.gui, 100, 100), std::make_pair(0, 0));
  EXPECT_EQ(Source(*f.gui, 200, 105), std::make_pair(100, 5));
  EXPECT_EQ(Source(*f.gui, 299, 119), std::make_pair(199, 19));
}

TEST(RadioStrip, SideBySidePictureGivesAColumn) {
  PanelFixture f;
  Picture pic(80, 120, 2, true);
  // Two side-by-side frames make each frame 40 wide, and 120 pixels over 3 buttons give 40-pixel
  // rows.
  ICustomRadioButtonsControl strip(&f.plug, IRECT(10, 20, 50, 140), 5, 3, &pic.bitmap, kVertical);
  ASSERT_EQ(strip.NButtons(), 3);
  EXPECT_EQ(strip.mRECTs[0], IRECT(10, 20, 50, 60));
  EXPECT_EQ(strip.mRECTs[2], IRECT(10, 100, 50, 140));
  // Value 1.0 selects the last button, 2, which draws rows 80..119 of frame 2.
  strip.mValue = 1.0;
  DrawAll(*f.gui, strip);
  EXPECT_EQ(Source(*f.gui, 10, 100), std::make_pair(40, 80)) << "button 2 from frame 2 (source x 40) at y 80";
  EXPECT_EQ(Source(*f.gui, 10, 60), std::make_pair(0, 40));
}

TEST(RadioStrip, ClicksSelectAndAlwaysPushTheValue) {
  PanelFixture f;
  f.Param(5)->InitEnum("Mode", 0, 4);
  Picture pic(200, 40, 2, false);
  ICustomRadioButtonsControl strip(&f.plug, IRECT(100, 100, 300, 120), 5, 4, &pic.bitmap, kHorizontal);
  IMouseMod left(true, false), right(false, true);

  strip.OnMouseDown(210, 110, &left);  // button 2
  // x 210 lies 110 into the strip, and 110 / 50 = 2, so the value becomes 2 / (4 - 1) and the enum
  // parameter reads 2.
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(f.Param(5)->Value(), 2.0);
  EXPECT_EQ(f.plug.pushes, (std::vector<int>{5, 5})) << "a left click pushes twice";

  f.plug.pushes.clear();
  // A left click that hits no button keeps the selection but still pushes the value twice.
  strip.OnMouseDown(90, 110, &left);  // outside every button
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0);
  EXPECT_EQ(f.plug.pushes.size(), 2u);

  f.plug.pushes.clear();
  strip.OnMouseDown(110, 110, &right);
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0);
  EXPECT_EQ(f.plug.pushes, (std::vector<int>{5})) << "a right click re-sends the value once";

  f.plug.pushes.clear();
  strip.mDefaultValue = 0.0;
  strip.OnMouseDblClick(110, 110, &left);
  EXPECT_DOUBLE_EQ(strip.mValue, 2.0 / 3.0) << "a double click neither selects nor resets";
  EXPECT_TRUE(f.plug.pushes.empty());
}

TEST(RadioStrip, SelectionAndOpacity) {
  PanelFixture f;
  Picture pic(200, 40, 2, false);
  // Parameter index -1: only selection and drawing are checked here.
  ICustomRadioButtonsControl strip(&f.plug, IRECT(0, 0, 200, 20), -1, 4, &pic.bitmap, kHorizontal);
  strip.mValue = 0.9;
  // 0.9 × 3 = 2.7 gives button 3, and a value above 1 still yields the last button.
  EXPECT_EQ(strip.SelectedIndex(), 3);
  strip.mValue = 1.7;
  EXPECT_EQ(strip.SelectedIndex(), 3);

  strip.mValue = 0.0;
  // Graying out does not change the drawn pixel or its alpha.
  strip.GrayOut(true);
  DrawAll(*f.gui, strip);
  EXPECT_EQ(KitGetA(f.gui->GetDrawBitmap()->GetPixel(60, 5)), 255);
  EXPECT_EQ(Source(*f.gui, 60, 5), std::make_pair(60, 5)) << "grayed, still drawn at full opacity";
}

TEST(RadioStrip, FewButtonsAndNoFramesDivideByNothing) {
  PanelFixture f;
  f.Param(5)->InitEnum("Mode", 0, 1);
  Picture pic(200, 40, 0, false);  // a frame count of 0 counts as 1
  IMouseMod left(true, false);

  ICustomRadioButtonsControl one(&f.plug, IRECT(0, 0, 200, 20), 5, 1, &pic.bitmap, kHorizontal);
  ASSERT_EQ(one.NButtons(), 1);
  // A frame count of 0 is taken as one frame, so the single button is the full picture height of
  // 40, not the control's 20.
  EXPECT_EQ(one.mRECTs[0], IRECT(0, 0, 200, 40));
  one.mValue = 0.5;
  one.OnMouseDown(10, 10, &left);
  // One button makes the step zero, and a click sets the value to 0 rather than dividing by it.
  EXPECT_EQ(one.mValue, 0.0);

  // Zero and negative counts give no buttons; the test passes if clicking and drawing them run.
  for (int n : {0, -2}) {
    ICustomRadioButtonsControl none(&f.plug, IRECT(0, 0, 200, 20), 5, n, &pic.bitmap, kHorizontal);
    EXPECT_EQ(none.NButtons(), 0);
    none.OnMouseDown(10, 10, &left);
    DrawAll(*f.gui, none);
  }
}

TEST(ProgressOverlay, CoversThePanelAndOnlyTheCancelButtonAboveItTakesClicks) {
  PanelFixture f;
  f.manager->initImages(f.gui, "");
  ControlLayer* layer = new ControlLayer(0, "PROGRESS");
  Picture pic(1124, 567, 1, false);
  // Creating the overlay adds it to the layer, which makes it the layer's only control.
  auto* overlay = new ProgressIndicator(layer, &f.plug, 0, 0, 1124, 567, -1, &pic.bitmap, IRECT(0, 0, 1124, 567));
  ASSERT_EQ(layer->mControls.size(), 1u);
  EXPECT_EQ(layer->mControls[0], overlay);
  EXPECT_TRUE(layer->mIgnoreHidden);
  EXPECT_EQ(overlay->mOverlayRECT, IRECT(0, 0, 1124, 567));

  IContactControl* cancel = f.manager->createAutoOffSwitchControl("Cancel Data Request", 10387, 669, 282,
                                                                  "BUTTON_LIB_CANCEL_ID", 0, layer, "Global");
  ASSERT_NE(cancel, nullptr);
  EXPECT_STREQ(f.Param(10387)->GetNameForHost(), "Cancel Data Request");
  EXPECT_STREQ(f.Param(10387)->GetParamGroupForHost(), "Part 1:Global");
  EXPECT_EQ(f.Param(10387)->Type(), IParam::kTypeBool);
  EXPECT_EQ(f.Action(10387)->mControls, (std::vector<IControl*>{cancel}));

  // A control below the overlay, on the GUI itself.
  ITextControl* below = new ITextControl(&f.plug, IRECT(0, 0, 1124, 567), nullptr, "");
  // The first attached control takes the background slot, so the control under test is attached
  // second.
  f.gui->AttachControl(new ITextControl(&f.plug, IRECT(), nullptr, ""));  // the background slot
  f.gui->AttachControl(below);
  f.gui->AttachLayer(layer);
  layer->Hide(false);
  EXPECT_EQ(f.gui->HitTest(10, 10), overlay);
  // The cancel button sits above the overlay and takes its own hit; anywhere else the overlay
  // takes the hit.
  EXPECT_EQ(f.gui->HitTest(670, 283), cancel);
  IMouseMod left(true, false);
  // Down, up and double clicks on the overlay push no parameter.
  f.gui->OnMouseDown(10, 10, &left);
  f.gui->OnMouseUp(10, 10, &left);
  f.gui->OnMouseDblClick(10, 10, &left);
  EXPECT_TRUE(f.plug.pushes.empty());

  overlay->mValue = 0.0;  // unlike its base it draws whatever its value
  DrawAll(*f.gui, *overlay);
  EXPECT_EQ(Source(*f.gui, 1000, 500), std::make_pair(1000 & 0xff, 500 & 0xff));
  // A hidden layer is skipped by hit testing, so the control beneath is found again.
  layer->Hide(true);
  EXPECT_EQ(f.gui->HitTest(10, 10), below);
}
