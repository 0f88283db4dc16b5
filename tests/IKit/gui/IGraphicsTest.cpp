#include <gtest/gtest.h>

#include <thread>

#include "IGraphicsTestSupport.h"

namespace {

class IGraphicsTest : public ::testing::Test {
 protected:
  // A GUI with a background (index 0, bound to nothing) and two top-level controls.
  void SetUp() override {
    gui = new GfxTestGraphics(&plug);
    plug.AttachGraphics(gui);  // the plug-in owns and deletes it
    bg = Add(new RecControl(&plug, IRECT(0, 0, 100, 60), -1, "bg", &journal, 0xff101010u));
    a = Add(new RecControl(&plug, IRECT(10, 10, 30, 30), 0, "a", &journal, 0xffff0000u));
    b = Add(new RecControl(&plug, IRECT(20, 20, 40, 40), 1, "b", &journal, 0xff00ff00u));
  }
  RecControl* Add(RecControl* c) {
    gui->AttachControl(c);
    return c;
  }
  ControlLayer* Layer(int id, const char* name, bool visible = true) {
    ControlLayer* l = new ControlLayer(id, name);
    l->mVisible = visible;
    return l;
  }
  void CleanAll() {
    IRECT all(0, 0, 100, 60);
    gui->Draw(&all);
    IRECT r;
    gui->IsDirty(&r);
    gui->Draw(&all);  // second pass clears the redraw requests
    journal.clear();
  }
  uint32_t Pixel(int x, int y) { return gui->GetDrawBitmap()->GetPixel(x, y); }

  GfxTestPlug plug;
  GfxTestGraphics* gui = nullptr;
  RecControl *bg = nullptr, *a = nullptr, *b = nullptr;
  std::vector<std::string> journal;
  IMouseMod left{true};
};

}  // namespace

TEST_F(IGraphicsTest, DirtyAreaIgnoresTheBackgroundAndUnitesTheRest) {
  CleanAll();
  bg->SetDirty(false);
  IRECT r(1, 2, 3, 4);
  EXPECT_FALSE(gui->IsDirty(&r));
  EXPECT_EQ(r, IRECT(1, 2, 3, 4));

  // A dirty control with an empty rectangle: dirty, area unchanged.
  RecControl* empty = Add(new RecControl(&plug, IRECT(), -1, "empty", &journal));
  IRECT r2;
  EXPECT_TRUE(gui->IsDirty(&r2));
  EXPECT_TRUE(r2.Empty());
  empty->SetClean();

  a->SetDirty(false);
  b->SetDirty(false);
  IRECT r3;
  EXPECT_TRUE(gui->IsDirty(&r3));
  EXPECT_EQ(r3, IRECT(10, 10, 40, 40));
  EXPECT_TRUE(a->IsDirty());  // flags are not cleared by the poll
}

TEST_F(IGraphicsTest, HiddenControlWithIgnoreHiddenCountsAsDirtyButIsNotDrawn) {
  CleanAll();
  a->Hide(true);
  IRECT r;
  EXPECT_FALSE(gui->IsDirty(&r));
  a->mIgnoreHidden = true;
  EXPECT_TRUE(gui->IsDirty(&r));
  EXPECT_EQ(r, a->mRECT);
  gui->Draw(&r);
  EXPECT_EQ(journal, (std::vector<std::string>{"bg draw", "b draw"}));
  EXPECT_EQ(Pixel(12, 12), 0xff101010u);  // the background shows where the hidden control was
}

TEST_F(IGraphicsTest, DrawPaintsBackgroundControlsThenLayersInOrder) {
  ControlLayer* lower = Layer(1, "lower");
  lower->mControls.push_back(new RecControl(&plug, IRECT(50, 10, 70, 30), 2, "lower1", &journal, 0xff0000ffu));
  ControlLayer* sub = Layer(2, "sub");
  sub->mControls.push_back(new RecControl(&plug, IRECT(55, 15, 75, 35), 3, "sub1", &journal, 0xff00ffffu));
  lower->mSubLayers.push_back(sub);
  lower->mControls.push_back(new RecControl(&plug, IRECT(60, 20, 80, 40), 4, "lower2", &journal, 0xffffff00u));
  ControlLayer* upper = Layer(3, "upper");
  upper->mControls.push_back(new RecControl(&plug, IRECT(65, 25, 85, 45), 5, "upper1", &journal, 0xffffffffu));
  gui->AttachLayer(lower);
  gui->AttachLayer(upper);

  IRECT all(0, 0, 100, 60);
  EXPECT_TRUE(gui->Draw(&all));
  EXPECT_EQ(journal, (std::vector<std::string>{"bg draw", "a draw", "b draw", "lower1 draw", "lower2 draw",
                                               "sub1 draw", "upper1 draw"}));
  EXPECT_EQ(gui->screens, 1);
  EXPECT_EQ(Pixel(25, 25), 0xff00ff00u);  // b over a
  EXPECT_EQ(Pixel(70, 30), 0xffffffffu);  // the later layer on top
  EXPECT_EQ(Pixel(58, 18), 0xff00ffffu);  // the sub-layer over its parent's first control

  // Only controls meeting the area are drawn; all are set clean. The background always draws.
  journal.clear();
  IRECT part(0, 0, 15, 15);
  gui->Draw(&part);
  EXPECT_EQ(journal, (std::vector<std::string>{"bg draw", "a draw"}));
}

TEST_F(IGraphicsTest, LaterLayerTakesTheClickAndGrayedRulesDifferInLayers) {
  ControlLayer* lower = Layer(1, "lower");
  RecControl* l1 = new RecControl(&plug, IRECT(50, 10, 70, 30), 2, "lower1", &journal);
  lower->mControls.push_back(l1);
  ControlLayer* upper = Layer(2, "upper");
  RecControl* u1 = new RecControl(&plug, IRECT(60, 20, 80, 40), 3, "upper1", &journal);
  upper->mControls.push_back(u1);
  gui->AttachLayer(lower);
  gui->AttachLayer(upper);

  EXPECT_EQ(gui->HitTest(65, 25), u1);
  EXPECT_EQ(gui->HitTest(55, 15), l1);
  u1->GrayOut(true);  // grayed controls in layers still take clicks
  EXPECT_EQ(gui->HitTest(65, 25), u1);
  upper->mVisible = false;  // a hidden layer finds nothing
  EXPECT_EQ(gui->HitTest(65, 25), l1);

  // A grayed top-level control is skipped: the click goes to the one below, at worst the background.
  EXPECT_EQ(gui->HitTest(25, 25), b);
  b->GrayOut(true);
  EXPECT_EQ(gui->HitTest(25, 25), a);
  a->GrayOut(true);
  EXPECT_EQ(gui->HitTest(25, 25), bg);
}

TEST_F(IGraphicsTest, MouseCaptureDragAndHostNotifications) {
  gui->OnMouseDown(25, 25, &left);
  EXPECT_EQ(gui->GetMouseCapture(), b);
  EXPECT_EQ(plug.begun, std::vector<int>{1});
  gui->OnMouseDrag(25, 25, &left);  // no movement: not delivered
  gui->OnMouseDrag(27, 22, &left);
  gui->OnMouseDrag(80, 50, &left);  // far away: still the captured control
  gui->OnMouseUp(12, 12, &left);    // over a, but b holds the capture
  EXPECT_EQ(journal, (std::vector<std::string>{"b down", "b drag 2,-3", "b drag 53,28", "b up"}));
  EXPECT_EQ(plug.ended, std::vector<int>{1});
  EXPECT_EQ(gui->GetMouseCapture(), nullptr);
  EXPECT_EQ(gui->mMouseX, -1);

  // Without a capture a drag is ignored and a mouse-up goes to the control under the mouse.
  journal.clear();
  gui->OnMouseDrag(12, 12, &left);
  gui->OnMouseUp(12, 12, &left);
  EXPECT_EQ(journal, std::vector<std::string>{"a up"});

  // The background is bound to no parameter: no host notification.
  plug.begun.clear();
  gui->OnMouseDown(90, 55, &left);
  EXPECT_EQ(gui->GetMouseCapture(), bg);
  EXPECT_TRUE(plug.begun.empty());
}

TEST_F(IGraphicsTest, DoubleClickIsNeverASecondMouseDownUnlessTheControlAsks) {
  gui->OnMouseDown(12, 12, &left);
  journal.clear();
  EXPECT_FALSE(gui->OnMouseDblClick(12, 12, &left));
  EXPECT_EQ(journal, std::vector<std::string>{"a dbl"});
  EXPECT_EQ(gui->GetMouseCapture(), nullptr);  // released

  journal.clear();
  plug.begun.clear();
  a->mDblAsSingleClick = true;
  EXPECT_TRUE(gui->OnMouseDblClick(12, 12, &left));
  EXPECT_EQ(journal, std::vector<std::string>{"a down"});
  EXPECT_EQ(gui->GetMouseCapture(), a);
  EXPECT_TRUE(plug.begun.empty());  // no host notification for this form

  gui->ReleaseMouseCapture();
  bg->mHidden = true;
  EXPECT_FALSE(gui->OnMouseDblClick(95, 55, &left));  // nothing there
}

TEST_F(IGraphicsTest, WheelAndKeysGoToTheCaptureOrTheControlUnderTheMouse) {
  gui->OnMouseWheel(25, 25, &left, 1);
  EXPECT_TRUE(gui->OnKeyDown(12, 12, 65));
  gui->OnMouseDown(12, 12, &left);
  journal.clear();
  gui->OnMouseWheel(25, 25, &left, 1);  // captured by a
  EXPECT_EQ(journal, std::vector<std::string>{"a wheel"});
  gui->ReleaseMouseCapture();
  bg->mHidden = true;
  EXPECT_FALSE(gui->OnKeyDown(95, 55, 65));
  EXPECT_FALSE(gui->OnMouseOver(12, 12, &left));  // mouse-over handling is off
}

TEST_F(IGraphicsTest, SetParameterFromPlugReachesEveryBoundControlEvenHidden) {
  ControlLayer* page = Layer(1, "page", false);
  ControlLayer* part = Layer(2, "part", false);
  RecControl* inPage = new RecControl(&plug, IRECT(0, 0, 5, 5), 0, "page0", &journal);
  RecControl* inPart = new RecControl(&plug, IRECT(0, 0, 5, 5), 0, "part0", &journal);
  page->mControls.push_back(inPage);
  page->mSubLayers.push_back(part);
  part->mControls.push_back(inPart);
  gui->AttachLayer(page);
  page->Hide(true);

  journal.clear();
  gui->SetParameterFromPlug(0, 0.25, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a value", "page0 value", "part0 value"}));
  EXPECT_DOUBLE_EQ(inPart->mValue, 0.25);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->Value(), 0.0);  // normalized: the parameter is not touched

  // A control appended directly to a layer list afterwards is reached too.
  RecControl* late = new RecControl(&plug, IRECT(0, 0, 5, 5), 0, "late", &journal);
  part->mControls.push_back(late);
  journal.clear();
  gui->SetParameterFromPlug(0, 0.5, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a value", "page0 value", "part0 value", "late value"}));

  // And one taken out is no longer called.
  part->mControls.erase(part->mControls.begin());
  delete inPart;
  journal.clear();
  gui->SetParameterFromPlug(0, 0.75, true);
  EXPECT_EQ(journal, (std::vector<std::string>{"a value", "page0 value", "late value"}));

  // Shown again, the hidden control has the new value.
  page->Hide(false);
  EXPECT_DOUBLE_EQ(inPage->mValue, 0.75);
  EXPECT_TRUE(inPage->IsDirty());
}

TEST_F(IGraphicsTest, SetParameterFromPlugInParameterUnitsAlsoSetsTheParameter) {
  gui->SetParameterFromPlug(11, 25.0, false);
  EXPECT_DOUBLE_EQ(plug.GetParam(11)->Value(), 25.0);
  journal.clear();
  RecControl* rate = Add(new RecControl(&plug, IRECT(0, 0, 5, 5), 11, "rate", &journal));
  gui->SetParameterFromPlug(11, 50.0, false);
  EXPECT_DOUBLE_EQ(rate->mValue, 0.5);
  EXPECT_TRUE(plug.changed.empty());  // no change notification on this path

  LogCapture log;
  gui->SetParameterFromPlug(99, 1.0, false);  // no such parameter: logged, ignored
  EXPECT_EQ(log.Count("99"), 1);
}

TEST_F(IGraphicsTest, ValuesPushedFromSeveralThreadsAfterATreeChangeReachTheirControls) {
  // Each thread pushes its own parameter while the index has to be rebuilt for a new layer.
  ControlLayer* layer = Layer(9, "late");
  RecControl* c5 = new RecControl(&plug, IRECT(0, 0, 5, 5), 5, "c5", nullptr);
  RecControl* c6 = new RecControl(&plug, IRECT(0, 0, 5, 5), 6, "c6", nullptr);
  layer->mControls.push_back(c5);
  layer->mControls.push_back(c6);
  gui->AttachLayer(layer);
  std::thread t1([&] {
    for (int i = 1; i <= 500; ++i) gui->SetParameterFromPlug(5, i / 500.0, true);
  });
  std::thread t2([&] {
    for (int i = 1; i <= 500; ++i) gui->SetParameterFromPlug(6, i / 1000.0, true);
  });
  t1.join();
  t2.join();
  EXPECT_DOUBLE_EQ(c5->mValue, 1.0);
  EXPECT_DOUBLE_EQ(c6->mValue, 0.5);
}

TEST_F(IGraphicsTest, AuxiliaryParametersAreReached) {
  RecControl* withAux = Add(new RecControl(&plug, IRECT(0, 0, 5, 5), 2, "aux", &journal));
  withAux->AddAuxParam(3);
  withAux->AddAuxParam(4);
  journal.clear();
  gui->SetParameterFromPlug(4, 0.5, true);
  EXPECT_EQ(journal, std::vector<std::string>{"aux aux1"});
}

TEST_F(IGraphicsTest, PromptOffersAMenuOfDisplayTextsForEnums) {
  RecControl* mode = Add(new RecControl(&plug, IRECT(0, 0, 20, 10), 8, "mode", &journal));
  gui->SetParameterFromPlug(8, 1.0, false);  // "on"
  IRECT r = mode->mRECT;
  gui->choose = 2;
  gui->PromptUserInput(mode, plug.GetParam(8), &r);
  EXPECT_EQ(gui->menuTexts, (std::vector<std::string>{"off", "on", "auto"}));
  EXPECT_EQ(gui->checked, 1);
  EXPECT_DOUBLE_EQ(mode->mValue, 1.0);
  EXPECT_EQ(plug.changed, std::vector<int>{8});

  gui->choose = -1;  // cancelled: nothing changes
  plug.changed.clear();
  gui->PromptUserInput(mode, plug.GetParam(8), &r);
  EXPECT_TRUE(plug.changed.empty());

  gui->PromptUserInput(mode, nullptr, &r);
  gui->PromptUserInput(mode, plug.GetParam(11), nullptr);
  EXPECT_EQ(gui->menusShown, 2);
  EXPECT_EQ(gui->entriesOpened, 0);

  RecControl* rate = Add(new RecControl(&plug, IRECT(0, 0, 20, 10), 11, "rate", &journal));
  gui->PromptUserInput(rate, plug.GetParam(11), &r);
  EXPECT_EQ(gui->entriesOpened, 1);
}

TEST_F(IGraphicsTest, TypedTextIsAppliedByParameterType) {
  RecControl* mode = Add(new RecControl(&plug, IRECT(0, 0, 5, 5), 8, "mode", &journal));
  gui->SetFromStringAfterPrompt(mode, plug.GetParam(8), "auto");
  EXPECT_DOUBLE_EQ(mode->mValue, 1.0);
  gui->SetFromStringAfterPrompt(mode, plug.GetParam(8), "nonsense");  // no match: value 0
  EXPECT_DOUBLE_EQ(mode->mValue, 0.0);

  RecControl* offset = Add(new RecControl(&plug, IRECT(0, 0, 5, 5), 9, "offset", &journal));
  gui->SetFromStringAfterPrompt(offset, plug.GetParam(9), "25");  // negated display: -25
  EXPECT_DOUBLE_EQ(offset->mValue, 0.25);
  gui->SetFromStringAfterPrompt(offset, plug.GetParam(9), "abc");  // no number: 0
  EXPECT_DOUBLE_EQ(offset->mValue, 0.5);

  // A text parameter: the text becomes display text 0, and the control's value flips so that
  // the change reaches the plug-in.
  RecControl* name = Add(new RecControl(&plug, IRECT(0, 0, 5, 5), 10, "name", &journal));
  plug.changed.clear();
  gui->SetFromStringAfterPrompt(name, plug.GetParam(10), "Lead 1");
  EXPECT_STREQ(plug.GetParam(10)->GetDisplayText(0), "Lead 1");
  EXPECT_EQ(plug.changed, (std::vector<int>{10, 10}));

  gui->SetFromStringAfterPrompt(name, nullptr, "x");  // nothing without a parameter
}

TEST(IGraphicsAttach, AttachGraphicsGivesEveryControlItsFirstValueAndPreparesDrawing) {
  GfxTestPlug plug;
  plug.GetParam(11)->Set(40.0);
  GfxTestGraphics* gui = new GfxTestGraphics(&plug, 64, 32);
  std::vector<std::string> journal;
  RecControl* rate = new RecControl(&plug, IRECT(0, 0, 5, 5), 11, "rate", &journal);
  ControlLayer* layer = new ControlLayer(0, "layer");
  layer->mControls.push_back(rate);
  gui->AttachLayer(layer);
  plug.AttachGraphics(gui);
  EXPECT_DOUBLE_EQ(rate->mValue, 0.4);
  EXPECT_DOUBLE_EQ(rate->mDefaultValue, 0.4);
  ASSERT_NE(gui->GetDrawBitmap(), nullptr);
  EXPECT_EQ(gui->GetDrawBitmap()->getWidth(), 64);
  EXPECT_EQ(gui->FPS(), 25);
}

TEST(IGraphicsAttach, EveryBindingGetsItsParametersValueInParameterAndTreeOrder) {
  GfxTestPlug plug;
  plug.GetParam(3)->Set(0.25);
  plug.GetParam(8)->Set(2.0);  // "auto": normalized 1
  plug.GetParam(11)->Set(60.0);
  GfxTestGraphics* gui = new GfxTestGraphics(&plug, 16, 16);
  std::vector<std::string> journal;
  RecControl* top = new RecControl(&plug, IRECT(0, 0, 5, 5), 11, "top", &journal);
  top->AddAuxParam(3);
  gui->AttachControl(top);
  ControlLayer* layer = new ControlLayer(0, "layer");
  ControlLayer* inner = new ControlLayer(1, "inner");
  RecControl* mode = new RecControl(&plug, IRECT(0, 0, 5, 5), 8, "mode", &journal);
  RecControl* rate = new RecControl(&plug, IRECT(0, 0, 5, 5), 11, "rate", &journal);
  RecControl* none = new RecControl(&plug, IRECT(0, 0, 5, 5), -1, "none", &journal);
  RecControl* past = new RecControl(&plug, IRECT(0, 0, 5, 5), GfxTestPlug::kNumParams, "past", &journal);
  inner->mControls = {rate, none};
  layer->mControls = {past, mode};
  layer->mSubLayers.push_back(inner);
  gui->AttachLayer(layer);
  plug.AttachGraphics(gui);
  EXPECT_EQ(journal, (std::vector<std::string>{"top aux0", "mode value", "top value", "rate value"}))
      << "by parameter, and in tree order within one; none for no parameter or one past the table";
  EXPECT_DOUBLE_EQ(mode->mValue, 1.0);
  EXPECT_DOUBLE_EQ(top->mValue, 0.6);
  EXPECT_DOUBLE_EQ(rate->mValue, 0.6);
}
