#include <gtest/gtest.h>

#include <map>

#include "IGraphicsTestSupport.h"

namespace {

class ControlLayerTest : public ::testing::Test {
 protected:
  RecControl* Control(ControlLayer* l, IRECT r = IRECT(0, 0, 10, 10), int param = -1) {
    RecControl* c = new RecControl(&plug, r, param, l->mName, nullptr);
    l->mControls.push_back(c);
    return c;
  }
  ControlLayer* Sub(ControlLayer* parent, int id) {
    ControlLayer* l = new ControlLayer(id, "sub" + std::to_string(id));
    parent->mSubLayers.push_back(l);
    Control(l);
    return l;
  }
  GfxTestPlug plug;
};

}  // namespace

TEST_F(ControlLayerTest, ShowingFollowsTheSelectedIdOnly) {
  ControlLayer page(1, "page");
  RecControl* own = Control(&page);
  ControlLayer* s0 = Sub(&page, 0);
  ControlLayer* s1 = Sub(&page, 1);
  EXPECT_FALSE(page.IsVisible());
  page.Hide(true);

  // A selected id that matches no sub-layer: only the layer's own controls show.
  page.mSelectedId = 7;
  page.Hide(false);
  EXPECT_TRUE(page.IsVisible());
  EXPECT_FALSE(own->mHidden);
  EXPECT_FALSE(s0->IsVisible());
  EXPECT_FALSE(s1->IsVisible());
  EXPECT_TRUE(s1->mControls[0]->mHidden);

  // Showing does not hide the sub-layers that are not selected.
  page.mSelectedId = 0;
  page.Hide(false);
  page.mSelectedId = 1;
  page.Hide(false);
  EXPECT_TRUE(s0->IsVisible());
  EXPECT_TRUE(s1->IsVisible());

  // Hide then show unhides a control that had been hidden on its own, and leaves it dirty with a
  // redraw request.
  own->Hide(true);
  own->SetClean();
  page.Hide(true);
  page.Hide(false);
  EXPECT_FALSE(own->mHidden);
  EXPECT_TRUE(own->IsDirty());
  EXPECT_TRUE(own->mRedraw);
  EXPECT_FALSE(s0->IsVisible());  // hiding went down to every sub-layer; showing only to id 1
}

TEST_F(ControlLayerTest, GrayingGoesToAllSubLayersUngrayingOnlyToTheSelected) {
  ControlLayer page(1, "page");
  RecControl* own = Control(&page);
  ControlLayer* s0 = Sub(&page, 0);
  ControlLayer* s1 = Sub(&page, 1);
  page.GrayOut(true);
  EXPECT_TRUE(own->mGrayed);
  EXPECT_FLOAT_EQ(own->mBlend.mWeight, 0.5f);
  EXPECT_TRUE(s0->mControls[0]->mGrayed);
  EXPECT_TRUE(s1->mControls[0]->mGrayed);
  page.mSelectedId = 1;
  page.GrayOut(false);
  EXPECT_FALSE(own->mGrayed);
  EXPECT_TRUE(s0->mControls[0]->mGrayed);
  EXPECT_FALSE(s1->mControls[0]->mGrayed);
}

TEST_F(ControlLayerTest, ShowMultiLayersRanges) {
  const int ids[] = {-1, 0, 5, 9, 10, 11, 15, 19, 20, 25, 29, 69, 70, 75, 100, 109, 110, 119, 120, 130, 152, 299, 300, 400};
  struct Case {
    int s;
    std::map<int, bool> expect;  // id -> visible afterwards; ids not listed keep their state
  };
  auto shownOnly = [](std::initializer_list<int> shown, std::initializer_list<int> hidden) {
    std::map<int, bool> m;
    for (int i : hidden) m[i] = false;
    for (int i : shown) m[i] = true;
    return m;
  };
  const Case cases[] = {
      // The 10 group also hides 70 to 299.
      {15, shownOnly({15}, {-1, 0, 5, 9, 10, 11, 19, 70, 75, 100, 109, 110, 119, 120, 130, 152, 299})},
      // The 20 group leaves 70 alone.
      {25, shownOnly({25}, {-1, 0, 5, 9, 20, 29, 120, 130, 152, 299})},
      {100, shownOnly({100}, {-1, 0, 5, 9, 109, 120, 130, 152, 299})},
      {110, shownOnly({110}, {-1, 0, 5, 9, 119})},
      // 120 to 298 show the whole range and the shared ids.
      {130, shownOnly({-1, 0, 5, 9, 120, 130, 152, 299}, {})},
      {300, shownOnly({300}, {-1, 0, 5, 9, 400})},
      {109, {}},
      {119, {}},
      {299, {}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    ControlLayer page(1, "page");
    std::map<int, ControlLayer*> subs;
    for (int id : ids) subs[id] = Sub(&page, id);
    // Start from a state where every sub-layer is shown, except 75 which is hidden, so that both
    // directions of a change are visible.
    for (auto& [id, l] : subs) l->Hide(id == 75);
    page.showMultiLayers(c.s);
    EXPECT_EQ(page.mSelectedId, c.s);
    for (auto& [id, l] : subs) {
      auto e = c.expect.find(id);
      const bool want = e != c.expect.end() ? e->second : id != 75;
      EXPECT_EQ(l->IsVisible(), want) << "sub-layer " << id;
    }
  }
}

TEST_F(ControlLayerTest, CustomZoneAndArpeggiatorGraying) {
  ControlLayer page(1, "page");
  std::map<int, ControlLayer*> subs;
  for (int id : {5, 10, 120, 130, 131, 152, 153}) subs[id] = Sub(&page, id);
  auto grayed = [&](int id) { return subs[id]->mControls[0]->mGrayed; };

  page.GrayOutCustomZone(true, 5);  // below 10: only selects
  EXPECT_EQ(page.mSelectedId, 5);
  EXPECT_FALSE(grayed(5));
  page.GrayOutCustomZone(true, 152);
  EXPECT_TRUE(grayed(152));
  page.GrayOutCustomZone(true, 153);
  EXPECT_FALSE(grayed(153));
  page.GrayOutCustomZone(false, 152);
  EXPECT_FALSE(grayed(152));

  // The first argument is ignored: steps after the pattern length are grayed, never ungrayed.
  page.GrayOutUserArp(false, 120, 130);
  EXPECT_EQ(page.mSelectedId, 120);
  EXPECT_FALSE(grayed(130));
  EXPECT_TRUE(grayed(131));
  EXPECT_TRUE(grayed(152));
  EXPECT_FALSE(grayed(153));
  for (int selected : {119, 153}) {
    ControlLayer other(2, "other");
    ControlLayer* step = Sub(&other, 140);
    other.GrayOutUserArp(true, selected, 121);
    EXPECT_FALSE(step->mControls[0]->mGrayed);
  }
}

TEST_F(ControlLayerTest, IgnoreHiddenReportsOnlyTheFirstControlAndDrawsNothing) {
  ControlLayer overlay(0, "PROGRESS");
  RecControl* first = Control(&overlay, IRECT(10, 10, 20, 20));
  RecControl* second = Control(&overlay, IRECT(30, 30, 40, 40));
  ControlLayer* sub = Sub(&overlay, 0);
  overlay.Hide(true);
  IRECT r;
  EXPECT_FALSE(overlay.isDirty(&r));  // hidden, not ignoring: sub-layers not looked at either

  overlay.setIgnoreHiddenWhenUpdatingScreen(true);
  EXPECT_TRUE(sub->mIgnoreHidden);
  EXPECT_TRUE(first->mIgnoreHidden);
  EXPECT_FALSE(second->mIgnoreHidden);
  EXPECT_TRUE(overlay.isDirty(&r));
  EXPECT_EQ(r, IRECT(0, 0, 20, 20));  // first control and the sub-layer's first control

  GfxTestGraphics gui(&plug);
  gui.PrepDraw();
  std::vector<std::string> journal;
  first->mJournal = &journal;
  IRECT all(0, 0, 100, 60);
  overlay.Draw(&gui, &all);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(first->mRedraw);  // set clean all the same: the redraw request was taken
}

// A sub-layer shown inside a hidden layer is not on screen: it is neither drawn nor clicked, and its
// redraw request is taken all the same.
TEST_F(ControlLayerTest, AHiddenLayersTreeIsNotDrawnWhateverItsSubLayersSay) {
  ControlLayer page(1, "page");
  ControlLayer* group = Sub(&page, 30);
  page.Hide(true);
  page.showMultiLayers(30);
  ASSERT_TRUE(group->IsVisible());
  RecControl* inside = static_cast<RecControl*>(group->mControls[0]);
  std::vector<std::string> journal;
  inside->mJournal = &journal;
  GfxTestGraphics gui(&plug);
  gui.PrepDraw();
  IRECT all(0, 0, 100, 60);
  page.Draw(&gui, &all);
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(inside->mRedraw);
  EXPECT_EQ(page.isHit(5, 5), nullptr);

  page.Hide(false);
  page.Draw(&gui, &all);
  EXPECT_EQ(journal, std::vector<std::string>{"sub30 draw"});
}

TEST_F(ControlLayerTest, HitTestingAndParameterLookup) {
  ControlLayer page(1, "page");
  page.mVisible = true;
  RecControl* under = Control(&page, IRECT(0, 0, 50, 50), 3);
  ControlLayer* sub = Sub(&page, 0);
  sub->mVisible = true;
  RecControl* over = static_cast<RecControl*>(sub->mControls[0]);
  over->mParamIdx = 3;
  over->GrayOut(true);
  EXPECT_EQ(page.isHit(5, 5), over);  // sub-layers first; grayed is not skipped
  EXPECT_EQ(page.isHit(30, 30), under);
  EXPECT_EQ(page.getControlFromParam(3), over);
  over->Hide(true);
  EXPECT_EQ(page.isHit(5, 5), under);
  page.mVisible = false;
  EXPECT_EQ(page.isHit(5, 5), nullptr);
  EXPECT_EQ(page.getControlFromParam(3), nullptr);
}

TEST_F(ControlLayerTest, SetControlsDirtyReachesEverySubLayerWithoutPushing) {
  ControlLayer page(1, "page");
  RecControl* own = Control(&page, IRECT(0, 0, 5, 5), 0);
  ControlLayer* sub = Sub(&page, 4);
  ControlLayer* subsub = Sub(sub, 2);
  for (IControl* c : {static_cast<IControl*>(own), sub->mControls[0], subsub->mControls[0]}) c->SetClean();
  page.setControlsDirty();
  EXPECT_TRUE(own->IsDirty());
  EXPECT_TRUE(subsub->mControls[0]->IsDirty());
  EXPECT_TRUE(plug.changed.empty());
}
