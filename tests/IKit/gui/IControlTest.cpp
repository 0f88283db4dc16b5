// The control base: the three value paths, the dirty/redraw cycle, default mouse behaviour and
// prompting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ControlLayer.h"
#include "IControlTestPlug.h"

namespace {

// The smallest concrete control. Its rectangle is fixed at (10, 10, 40, 40), 30 by 30, and its
// Draw does nothing, so each test exercises only the IControl base.
class PlainControl : public IControl {
 public:
  PlainControl(IKitBase* plug, int paramIdx) : IControl(plug, IRECT(10, 10, 40, 40), paramIdx) {}
  bool Draw(IGraphics*) override { return true; }
};

// Two polls with nothing in between: the dirty state after the first SetClean and after the second.
std::pair<bool, bool> TwoPolls(IControl& c) {
  // A change that needs exactly one more draw shows as (true, false). A control that stays clean
  // shows (false, false).
  c.SetClean();
  const bool first = c.IsDirty();
  c.SetClean();
  return {first, c.IsDirty()};
}

class IControlTest : public ::testing::Test {
 protected:
  IControlTestPlug mPlug;
};

}  // namespace

// mDefaultValue -1 means no default yet; the double-click test relies on this. Prompting starts
// disabled.
TEST_F(IControlTest, NewControlIsDirtyVisibleWithoutDefault) {
  PlainControl c(&mPlug, 2);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_FALSE(c.mRedraw);
  EXPECT_FALSE(c.mHidden);
  EXPECT_FALSE(c.mGrayed);
  EXPECT_TRUE(c.mDisablePrompt);
  EXPECT_EQ(c.mValue, 0.0);
  EXPECT_EQ(c.mDefaultValue, -1.0);
  EXPECT_EQ(c.mTargetRECT, c.mRECT);
  EXPECT_STREQ(c.mText.mFont, "Consolas");
  EXPECT_EQ(c.mTextEntryLength, 16);
}

// SetValueFromPlug only changes what is shown. It never writes the parameter and never calls
// OnParamChange or OnParamChange2.
TEST_F(IControlTest, PlugPathShowsValuesWithoutCallingBack) {
  PlainControl c(&mPlug, 2);
  c.SetClean();  // drawn once
  c.SetValueFromPlug(0.3);
  EXPECT_EQ(c.mValue, 0.3);
  EXPECT_EQ(c.mDefaultValue, 0.3);  // the first value becomes the default
  EXPECT_FALSE(c.mRedraw);
  EXPECT_FALSE(c.IsDirty());  // and is not a change

  c.SetValueFromPlug(0.6);
  EXPECT_EQ(c.mValue, 0.6);
  EXPECT_EQ(c.mDefaultValue, 0.3);
  EXPECT_EQ(TwoPolls(c), std::make_pair(true, false));  // dirty, then drawn once more

  c.SetValueFromPlug(0.6);  // already shown
  EXPECT_FALSE(c.IsDirty());
  EXPECT_FALSE(c.mRedraw);

  // The shown value is clamped to 1.0, while parameter 2 keeps 0.0 and both call logs stay empty.
  c.SetValueFromPlug(1.7);  // clamped, nothing pushed
  EXPECT_EQ(c.mValue, 1.0);
  EXPECT_TRUE(mPlug.mPanel.empty());
  EXPECT_TRUE(mPlug.mDevice.empty());
  EXPECT_EQ(mPlug.GetParam(2)->Value(), 0.0);
}

TEST_F(IControlTest, PanelPathReachesOnParamChangeOnly) {
  PlainControl c(&mPlug, 3);
  // This gives the control its first value and default, so the 0.25 that follows counts as a
  // change.
  c.SetValueFromPlug(0.0);
  c.SetValueFromUserInput(0.25);
  EXPECT_EQ(mPlug.mPanel, std::vector<int>{3});
  EXPECT_TRUE(mPlug.mDevice.empty());
  EXPECT_DOUBLE_EQ(mPlug.GetParam(3)->Value(), 0.25);
  EXPECT_TRUE(c.mRedraw);

  c.SetValueFromUserInput(0.25);  // unchanged: nothing pushed
  EXPECT_EQ(mPlug.mPanel.size(), 1u);

  // A value outside 0..1 is clamped before it is pushed.
  c.mValue = 1.4;
  // SetDirty(true) pushes the current mValue through the panel path after clamping it into the
  // clamp range: 1.4 becomes 1.0. With mClampLo 0.2, the value 0.1 becomes 0.2.
  c.SetDirty(true);
  EXPECT_EQ(c.mValue, 1.0);
  EXPECT_DOUBLE_EQ(mPlug.GetParam(3)->Value(), 1.0);
  c.mClampLo = 0.2;
  c.mValue = 0.1;
  c.SetDirty(true);
  EXPECT_DOUBLE_EQ(mPlug.GetParam(3)->Value(), 0.2);
  EXPECT_TRUE(mPlug.mDevice.empty());
}

TEST_F(IControlTest, DevicePathReachesOnParamChange2OnlyAndOnlyOnChange) {
  PlainControl c(&mPlug, 4);
  // On the hardware path the first value also becomes the default without any push. Later changes
  // reach only OnParamChange2, and repeating the same value pushes nothing.
  c.SetValueFromHardware(0.0);  // first value: default, nothing pushed
  EXPECT_EQ(c.mDefaultValue, 0.0);
  EXPECT_TRUE(mPlug.mDevice.empty());

  c.SetValueFromHardware(0.5);
  EXPECT_EQ(mPlug.mDevice, std::vector<int>{4});
  EXPECT_TRUE(mPlug.mPanel.empty());
  EXPECT_DOUBLE_EQ(mPlug.GetParam(4)->Value(), 0.5);
  EXPECT_TRUE(c.IsDirty());
  EXPECT_TRUE(c.mRedraw);

  c.SetValueFromHardware(0.5);
  EXPECT_EQ(mPlug.mDevice.size(), 1u);
  EXPECT_TRUE(mPlug.mPanel.empty());

  // A control without parameter pushes nothing on either path.
  PlainControl unbound(&mPlug, -1);
  unbound.SetValueFromHardware(0.1);
  unbound.SetValueFromHardware(0.9);
  unbound.SetValueFromUserInput(0.3);
  EXPECT_EQ(mPlug.mDevice.size(), 1u);
  EXPECT_TRUE(mPlug.mPanel.empty());
}

// NaN compares unequal to every value, so the unchanged-value check never catches it.
TEST_F(IControlTest, NotANumberCountsAsAChange) {
  PlainControl c(&mPlug, 2);
  c.SetValueFromPlug(0.5);
  c.SetClean();
  c.SetValueFromPlug(std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(c.mValue));
  EXPECT_TRUE(c.IsDirty());
}

TEST_F(IControlTest, HideAndGrayOutMarkDirty) {
  PlainControl c(&mPlug, 2);
  c.SetClean();
  c.Hide(true);
  c.Hide(false);
  EXPECT_FALSE(c.mHidden);
  EXPECT_EQ(TwoPolls(c), std::make_pair(true, false));

  // Graying sets the blend weight to 0.5 and clearing it restores 1.0. Neither step pushes a
  // value.
  c.GrayOut(true);
  EXPECT_TRUE(c.mGrayed);
  EXPECT_FLOAT_EQ(c.mBlend.mWeight, 0.5f);
  EXPECT_TRUE(c.IsDirty());
  c.GrayOut(false);
  EXPECT_FLOAT_EQ(c.mBlend.mWeight, 1.0f);
  EXPECT_TRUE(mPlug.mPanel.empty());
}

// A double-click restores the default only when one exists and the control is not grayed. Both
// controls use parameter 2, so the single 2 in the panel log comes from d's restore.
TEST_F(IControlTest, DoubleClickRestoresTheDefaultOnlyOnceThereIsOne) {
  PlainControl c(&mPlug, 2);
  IMouseMod mod(true);
  c.mValue = 0.7;
  c.OnMouseDblClick(0, 0, &mod);  // no default yet
  EXPECT_EQ(c.mValue, 0.7);
  EXPECT_TRUE(mPlug.mPanel.empty());

  PlainControl d(&mPlug, 2);
  d.SetValueFromPlug(0.2);
  d.SetValueFromPlug(0.9);
  d.GrayOut(true);
  d.OnMouseDblClick(0, 0, &mod);
  EXPECT_EQ(d.mValue, 0.9);
  d.GrayOut(false);
  d.OnMouseDblClick(0, 0, &mod);
  EXPECT_EQ(d.mValue, 0.2);
  EXPECT_EQ(mPlug.mPanel, std::vector<int>{2});
}

// One wheel notch moves 0.01, or 0.001 with Shift or Control. So 0.5 + 3 × 0.01 = 0.53, 0.5 +
// 0.003 = 0.503 and 0.5 − 0.002 = 0.498. 80 notches would give 1.3, which is clamped to 1.0.
// Unlike a double-click, this works while grayed and writes the parameter.
TEST_F(IControlTest, WheelStepsAndClampsAlsoWhileGrayed) {
  struct Case {
    IMouseMod mod;
    int d;
    double expected;
  } cases[] = {
      {IMouseMod(), 3, 0.53},
      {IMouseMod(false, false, true), 3, 0.503},         // Shift: fine steps
      {IMouseMod(false, false, false, true), -2, 0.498},  // Control: fine steps
      {IMouseMod(), 80, 1.0},                             // clamped before it is pushed
  };
  for (Case& k : cases) {
    PlainControl c(&mPlug, 5);
    c.mValue = 0.5;
    c.GrayOut(true);
    c.OnMouseWheel(0, 0, &k.mod, k.d);
    EXPECT_NEAR(c.mValue, k.expected, 1e-12) << k.d;
    EXPECT_NEAR(mPlug.GetParam(5)->Value(), k.expected, 1e-12);
  }
}

// One control is hidden on its own and the other through its layer. Both still take the value and
// request a redraw, without any callback. Their default stays 0.0, the first value given at
// attach.
TEST_F(IControlTest, HiddenControlsStillReceiveValuesFromThePlug) {
  auto* gui = new IControlTestGraphics(&mPlug);
  auto* layer = new ControlLayer(1, "page");
  auto* inLayer = new PlainControl(&mPlug, 1);
  auto* topLevel = new PlainControl(&mPlug, 1);
  layer->mControls.push_back(inLayer);
  gui->AttachControl(topLevel);
  gui->AttachLayer(layer);
  mPlug.AttachGraphics(gui);  // every control gets its first value

  layer->Hide(true);
  topLevel->Hide(true);
  gui->SetParameterFromPlug(1, 0.75, true);
  for (PlainControl* c : {inLayer, topLevel}) {
    EXPECT_TRUE(c->mHidden);
    EXPECT_EQ(c->mValue, 0.75);
    EXPECT_EQ(c->mDefaultValue, 0.0);
    EXPECT_TRUE(c->mRedraw);
  }
  EXPECT_TRUE(mPlug.mPanel.empty());
  EXPECT_TRUE(mPlug.mDevice.empty());
}

TEST_F(IControlTest, AuxParamsAreFoundByParameterAndRedrawOnChange) {
  PlainControl c(&mPlug, 2);
  // The index is the position among added auxiliary parameters, and -1 when the parameter is
  // absent.
  EXPECT_EQ(c.AuxParamIdx(3), -1);
  c.AddAuxParam(3);
  ASSERT_EQ(c.AuxParamIdx(3), 0);
  c.SetClean();
  // Auxiliary values start at 0.0, so setting 0.0 is no change and leaves the control clean.
  c.SetAuxParamValueFromPlug(0, 0.0);  // unchanged
  EXPECT_FALSE(c.IsDirty());
  c.SetAuxParamValueFromPlug(0, 0.4);
  EXPECT_EQ(c.GetAuxParam(0)->mValue, 0.4);
  EXPECT_TRUE(c.mRedraw);
  c.SetAuxParamValueFromPlug(7, 0.4);  // no such auxiliary parameter: nothing happens
}

TEST_F(IControlTest, PromptOpensAValueMenuOverTheControlOrASmallTextEntry) {
  auto* gui = new IControlTestGraphics(&mPlug);
  mPlug.AttachGraphics(gui);
  IMouseMod right(false, true);

  PlainControl wave(&mPlug, 6);
  wave.OnMouseDown(20, 20, &right);  // prompting disabled by default
  EXPECT_EQ(gui->mMenusShown, 0);

  wave.mDisablePrompt = false;
  // Parameter 6 set to 1 is "square", which is why the menu ticks item 1. mChoose 2 picks "noise",
  // which is written through one panel push.
  mPlug.GetParam(6)->Set(1.0);  // the menu ticks the parameter's current text
  wave.SetValueFromPlug(mPlug.GetParam(6)->GetNormalized());
  gui->mChoose = 2;
  wave.OnMouseDown(20, 20, &right);
  ASSERT_EQ(gui->mMenusShown, 1);
  EXPECT_EQ(gui->mMenuRECT, wave.mRECT);
  EXPECT_EQ(gui->mMenuTexts, (std::vector<std::string>{"saw", "square", "noise"}));
  EXPECT_EQ(gui->mCheckedItem, 1);
  EXPECT_EQ(mPlug.GetParam(6)->Int(), 2);
  EXPECT_EQ(mPlug.mPanel, std::vector<int>{6});

  IMouseMod left(true);
  // Neither a left click nor a grayed control opens a second menu.
  wave.OnMouseDown(20, 20, &left);  // the base prompts only on a right click
  wave.GrayOut(true);
  wave.OnMouseDown(20, 20, &right);
  EXPECT_EQ(gui->mMenusShown, 1);

  // Without display texts: a 30 x 16 entry centred on the control.
  PlainControl rate(&mPlug, 7);
  rate.mDisablePrompt = false;
  rate.OnMouseDown(20, 20, &right);
  EXPECT_EQ(gui->mEntriesOpened, 1);
  EXPECT_EQ(gui->mEntryRECT, IRECT(10, 17, 40, 33));
  EXPECT_TRUE(rate.mRedraw);
}

TEST_F(IControlTest, MouseEventsFromTheGuiReachThePanelPath) {
  auto* gui = new IControlTestGraphics(&mPlug);
  // 400 rows over 10 frames make a 30 × 40 knob frame. 40 rows over 2 frames make a 20 × 20 button
  // at (100, 10), which contains (105, 15).
  IBitmap knobFrames = TestBitmap(30, 400, 10);
  IBitmap buttonFrames = TestBitmap(20, 40, 2);
  auto* layer = new ControlLayer(1, "page");
  auto* knob = new IKnobMultiControl(&mPlug, 10, 10, 2, &knobFrames);
  layer->mControls.push_back(knob);
  auto* button = new IContactControl(&mPlug, 100, 10, 3, &buttonFrames);
  gui->AttachControl(button);
  gui->AttachLayer(layer);
  mPlug.AttachGraphics(gui);
  layer->Hide(false);

  IMouseMod left(true);
  gui->OnMouseDown(20, 30, &left);
  // Going by the comment, half a frame height moves the value a quarter of the range in the knob's
  // frame terms. 20 of the 40 rows gives 0.125.
  gui->OnMouseDrag(20, 10, &left);  // 20 pixels up: half a height, an eighth of the range
  gui->OnMouseUp(20, 10, &left);
  EXPECT_NEAR(mPlug.GetParam(2)->Value(), 0.125, 1e-12);

  gui->OnMouseDown(105, 15, &left);
  EXPECT_DOUBLE_EQ(mPlug.GetParam(3)->Value(), 1.0);
  gui->OnMouseUp(300, 100, &left);  // released elsewhere: the captured button still gets it
  EXPECT_DOUBLE_EQ(mPlug.GetParam(3)->Value(), 0.0);
  // The knob pushes once for the whole drag. The contact button pushes on press (1.0) and on
  // release (0.0).
  EXPECT_EQ(mPlug.mPanel, (std::vector<int>{2, 3, 3}));
  EXPECT_TRUE(mPlug.mDevice.empty());
}
