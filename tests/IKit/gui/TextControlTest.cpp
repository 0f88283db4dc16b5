// Text and caption controls: text replaced from other threads while the main thread draws it,
// caption texts and caption prompting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "IControlTestPlug.h"
#include "KitBitmap.h"

namespace {

class TextControlTest : public ::testing::Test {
 protected:
  IControlTestPlug mPlug;
  IText mStyle;
};

}  // namespace

TEST_F(TextControlTest, SetTextFromPlugMarksDirtyOnlyOnChangeAndPushesNothing) {
  ITextControl text(&mPlug, IRECT(0, 0, 100, 20), &mStyle, "ready");
  EXPECT_EQ(text.mParamIdx, -1);
  EXPECT_EQ(text.GetTextForPlug(), "ready");
  text.SetClean();
  text.SetTextFromPlug("ready");
  EXPECT_FALSE(text.IsDirty());

  text.SetTextFromPlug("CONNECTION TIMED OUT!");
  EXPECT_EQ(text.GetTextForPlug(), "CONNECTION TIMED OUT!");
  EXPECT_TRUE(text.IsDirty());

  text.SetTextFromPlug("");  // an empty text clears a shown one
  EXPECT_EQ(text.GetTextForPlug(), "");
  text.SetTextFromPlug(std::string("x"));
  text.SetTextFromPlug(static_cast<const char*>(nullptr));
  EXPECT_EQ(text.GetTextForPlug(), "");
  EXPECT_TRUE(mPlug.mPanel.empty());
  EXPECT_TRUE(mPlug.mDevice.empty());
}

TEST_F(TextControlTest, TextReplacedDuringADrawingPassIsDrawnAgain) {
  ITextControl text(&mPlug, IRECT(0, 0, 100, 20), &mStyle, "old");
  text.SetClean();
  text.SetClean();
  // The drawing pass reads the text, another thread replaces it, then the pass sets the control
  // clean: the new text must still be drawn on the next poll.
  const std::string drawn = text.GetTextForPlug();
  text.SetTextFromPlug("new");
  text.SetClean();
  EXPECT_EQ(drawn, "old");
  EXPECT_TRUE(text.IsDirty());
  text.SetClean();
  EXPECT_FALSE(text.IsDirty());
}

TEST_F(TextControlTest, DrawingNeverSeesATextBeingReplaced) {
  IControlTestGraphics gui(&mPlug);
  gui.PrepDraw();
  ITextControl text(&mPlug, IRECT(0, 0, 200, 20), &mStyle, "");
  // Long texts, so every replacement reallocates the string.
  const std::string a(300, 'a'), b = "Processing, please wait..." + std::string(500, 'b');
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 20000; ++i) text.SetTextFromPlug(i % 2 ? a.c_str() : b.c_str());
    done = true;
  });
  int reads = 0, torn = 0;
  while (!done || reads < 100) {
    if (reads % 50 == 0) text.Draw(&gui);
    const std::string seen = text.GetTextForPlug();
    if (!seen.empty() && seen != a && seen != b) ++torn;
    if (text.IsDirty()) text.SetClean();
    ++reads;
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(text.GetTextForPlug(), a);  // the last text set
}

TEST_F(TextControlTest, CaptionShowsTheParameterDisplayTextAndLabel) {
  ICaptionControl rate(&mPlug, IRECT(0, 0, 80, 16), 7, &mStyle, true);
  EXPECT_EQ(rate.mParamIdx, 7);
  EXPECT_EQ(rate.CaptionText(), "10 Hz");
  ICaptionControl bare(&mPlug, IRECT(0, 0, 80, 16), 7, &mStyle, false);
  EXPECT_EQ(bare.CaptionText(), "10");
  mPlug.GetParam(6)->Set(1.0);
  ICaptionControl wave(&mPlug, IRECT(0, 0, 80, 16), 6, &mStyle, true);
  EXPECT_EQ(wave.CaptionText(), "square ");  // the label of a value with a text is ""

  IControlTestGraphics gui(&mPlug);
  gui.PrepDraw();
  rate.Draw(&gui);
  EXPECT_EQ(rate.GetTextForPlug(), "10 Hz");
}

TEST_F(TextControlTest, CaptionPromptsOnLeftOrRightClickWhenEnabled) {
  auto* gui = new IControlTestGraphics(&mPlug);
  mPlug.AttachGraphics(gui);
  auto* wave = new ICaptionControl(&mPlug, IRECT(30, 40, 110, 56), 6, &mStyle, true);
  gui->AttachControl(wave);
  IMouseMod left(true), right(false, true);

  wave->OnMouseDown(35, 45, &left);  // prompting disabled: nothing
  EXPECT_EQ(gui->mMenusShown, 0);

  wave->mDisablePrompt = false;
  gui->mChoose = 2;
  wave->OnMouseDown(35, 45, &left);
  ASSERT_EQ(gui->mMenusShown, 1);
  EXPECT_EQ(gui->mMenuRECT, IRECT(30, 40, 110, 56));
  EXPECT_EQ(gui->mMenuTexts, (std::vector<std::string>{"saw", "square", "noise"}));
  EXPECT_EQ(mPlug.GetParam(6)->Int(), 2);
  EXPECT_EQ(mPlug.mPanel, std::vector<int>{6});

  gui->mChoose = -1;  // cancelled: nothing changes
  wave->OnMouseDown(35, 45, &right);
  wave->OnMouseDblClick(35, 45, &left);
  EXPECT_EQ(gui->mMenusShown, 3);
  EXPECT_EQ(mPlug.mPanel.size(), 1u);

  wave->GrayOut(true);
  wave->OnMouseDown(35, 45, &left);
  wave->OnMouseDblClick(35, 45, &left);
  EXPECT_EQ(gui->mMenusShown, 3);
}

// A grayed caption grays its text as a grayed bitmap does: its colour at half weight over what
// lies under it. Not grayed (again), it draws exactly what the style draws.
TEST_F(TextControlTest, GrayedTextIsDrawnAtHalfWeight) {
  IControlTestGraphics gui(&mPlug);
  gui.PrepDraw();
  KitBitmap* bits = gui.GetDrawBitmap();
  auto clear = [&] {
    for (int y = 0; y < bits->getHeight(); ++y)
      for (int x = 0; x < bits->getWidth(); ++x) bits->SetPixel(x, y, KitRGBA(20, 20, 20, 255));
  };
  auto snapshot = [&] {
    std::vector<uint32_t> px;
    for (int y = 0; y < bits->getHeight(); ++y)
      for (int x = 0; x < bits->getWidth(); ++x) px.push_back(bits->GetPixel(x, y));
    return px;
  };
  const IColor orange(255, 240, 140, 40);
  IText style(12, &orange);
  ICaptionControl rate(&mPlug, IRECT(0, 0, 200, 40), 7, &style, true);

  clear();
  IText plain = style;
  IRECT r(0, 0, 200, 40);
  gui.DrawIText(&plain, "10 Hz", &r);
  const std::vector<uint32_t> styleDraws = snapshot();
  clear();
  rate.Draw(&gui);
  const std::vector<uint32_t> bright = snapshot();
  EXPECT_EQ(bright, styleDraws);

  rate.GrayOut(true);
  clear();
  rate.Draw(&gui);
  const std::vector<uint32_t> grayed = snapshot();
  int brightest = 0, brightestGrayed = 0;
  for (size_t i = 0; i < bright.size(); ++i) {
    brightest = std::max(brightest, int(KitGetR(bright[i])));
    brightestGrayed = std::max(brightestGrayed, int(KitGetR(grayed[i])));
    EXPECT_LE(KitGetR(grayed[i]), KitGetR(bright[i])) << "pixel " << i;
  }
  EXPECT_EQ(brightest, 240);
  EXPECT_NEAR(brightestGrayed, (240 + 20) / 2, 2);

  rate.GrayOut(false);
  clear();
  rate.Draw(&gui);
  EXPECT_EQ(snapshot(), bright);
}
