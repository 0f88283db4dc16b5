// The page on screen after a change is the page drawing it again shows: after a change of model,
// part or state, by any road, the picture the next redraw leaves and the layers on screen (shown,
// selected, each control hidden or grayed) are those of the same view reached again through
// another tab, drawn whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "IKitStructs.h"
#include "KitBitmap.h"
#include "IKitAU.h"
#include "ShippedPanel.h"

namespace {

using shipped::Editor;
using namespace RavazedParam;

// A view of the panel: a main tab, and on tab 0 the mixer or the settings.
struct View {
  int tab;
  bool settings;
};
const View kViews[] = {{0, false}, {0, true}, {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}};
const int kModels[] = {0, 3, 5, 6};  // a classic model of each kind, the TI and the TI Snow

std::string Name(View v) {
  return v.tab != 0 ? "tab " + std::to_string(v.tab) : v.settings ? "settings view" : "mixer view";
}

// What the screen shows: the pixels (but the status lines, which name the control used last), and
// for each layer on screen its selected id and its controls, each shown ('+'), grayed ('g') or
// hidden ('-').
struct Screen {
  std::vector<uint32_t> pixels;
  std::vector<std::string> layers;
};

// Where two screens differ, in words; empty when they are the same.
std::string Differences(const Screen& now, const Screen& again, int width) {
  std::string out;
  long n = 0;
  int l = width, t = 1 << 30, r = -1, b = -1;
  for (size_t i = 0; i < now.pixels.size(); ++i) {
    if (now.pixels[i] == again.pixels[i]) continue;
    ++n;
    const int x = int(i) % width, y = int(i) / width;
    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
  }
  if (n > 0) {
    out += std::to_string(n) + " pixels differ within " + std::to_string(l) + "," + std::to_string(t) + " .. " +
           std::to_string(r) + "," + std::to_string(b) + "\n";
  }
  auto onlyIn = [&out](const std::vector<std::string>& a, const std::vector<std::string>& b, const char* what) {
    int shown = 0;
    for (const std::string& line : a)
      if (std::find(b.begin(), b.end(), line) == b.end() && shown++ < 6) out += std::string(what) + line + "\n";
  };
  onlyIn(now.layers, again.layers, "  after the change only: ");
  onlyIn(again.layers, now.layers, "  drawn again only:      ");
  return out;
}

class ShippedPanelRedraw : public testing::Test {
 protected:
  Editor& e = shipped::SharedEditor();
  IGraphics& gui = *e.plug->GetGUI();

  // The panel's road to a view: the tab strip, and on tab 0 the settings switch.
  void Open(View v) {
    e.Turn(kMainTab, v.tab);
    if (v.settings) e.Turn(kMultiSettings, 1);
  }
  static View Elsewhere(View v) { return {v.tab == 2 ? 3 : 2, false}; }
  // The view on a model and part, reached as a user reaches it, and drawn whole.
  void Start(View v, int model, int part) {
    e.Turn(kVirusModel, model);
    e.Turn(kQuickTab, part);
    Open(Elsewhere(v));
    Open(v);
    Draw(true);
  }
  // The host's change of a parameter, through the Audio Unit's entry.
  void FromHost(int idx, double value) {
    ASSERT_EQ(IKitAU::SetParamProc(e.plug.get(), idx, kAudioUnitScope_Global, 0, float(value), 0), noErr);
  }
  // A saved state put back as the host does it: the state, then every control's value.
  void Restore(const ByteChunk& saved) {
    ByteChunk chunk;
    chunk.AppendChunk(saved);
    ASSERT_EQ(e.plug->UnserializeState(&chunk, 0), chunk.Size());
    e.plug->RedrawParamControls();
  }

  // Draws what changed (the view's redraw tick), or the whole panel.
  void Draw(bool whole) {
    IRECT r = whole ? IRECT(0, 0, gui.Width(), gui.Height()) : IRECT();
    if (whole || gui.IsDirty(&r)) gui.Draw(&r);
  }
  Screen Shot() {
    Screen s;
    const KitSysBitmap& bitmap = *gui.GetDrawBitmap();
    s.pixels.resize(size_t(gui.Width()) * size_t(gui.Height()));
    for (int y = 0; y < gui.Height(); ++y)
      for (int x = 0; x < gui.Width(); ++x) s.pixels[size_t(y) * size_t(gui.Width()) + size_t(x)] = bitmap.GetPixel(x, y);
    for (ITextControl* line : {e.plug->mStatusLine1, e.plug->mStatusLine2, e.plug->mStatusLine3}) {
      const IRECT* r = line->GetRECT();
      for (int y = std::max(r->T, 0); y < std::min(r->B, gui.Height()); ++y)
        for (int x = std::max(r->L, 0); x < std::min(r->R, gui.Width()); ++x)
          s.pixels[size_t(y) * size_t(gui.Width()) + size_t(x)] = 0;
    }
    std::function<void(const ControlLayer*, const std::string&)> walk = [&](const ControlLayer* l,
                                                                           const std::string& path) {
      if (!l->IsVisible()) return;
      const std::string here = path + "/" + l->GetName() + "#" + std::to_string(l->GetId());
      std::string line = here + " selects " + std::to_string(l->mSelectedId) + ": ";
      for (const IControl* c : l->mControls) line += c->IsHidden() ? '-' : c->IsGrayed() ? 'g' : '+';
      s.layers.push_back(line);
      for (const ControlLayer* sub : l->mSubLayers) walk(sub, here);
    };
    for (const ControlLayer* l : gui.mLayers) walk(l, "");
    return s;
  }
  // The screen right after a change, as the next redraw leaves it.
  Screen AfterChange() {
    Draw(false);
    return Shot();
  }
  // The same view reached again through another tab, and drawn whole.
  Screen DrawnAgain(View v) {
    Open(Elsewhere(v));
    Open(v);
    Draw(true);
    return Shot();
  }
  // After a change: the screen is the screen drawn again.
  void ExpectAsDrawnAgain(View v) {
    const Screen now = AfterChange();
    const Screen again = DrawnAgain(v);
    EXPECT_EQ(Differences(now, again, gui.Width()), "");
  }
};

// A model chosen in the model menu (every pair) or by the host (the Snow to a classic model) on
// every view: the page is the new model's, with its covers, chips and family layouts, and the
// multi's sections stay where they belong.
TEST_F(ShippedPanelRedraw, AModelChangeShowsTheNewModelsPageAtOnce) {
  for (const View v : kViews) {
    for (const int from : kModels) {
      for (const int to : kModels) {
        for (const bool host : {false, true}) {
          if (from == to || (host && !(from == 6 && to == 0))) continue;
          SCOPED_TRACE(Name(v) + ", model " + std::to_string(from) + " to " + std::to_string(to) +
                       (host ? " by the host" : " in the model menu"));
          Start(v, from, 0);
          if (host) {
            FromHost(kVirusModel, to);
          } else {
            e.Turn(kVirusModel, to);
          }
          ExpectAsDrawnAgain(v);
        }
      }
    }
  }
}

// A part chosen by its button or by the host, on every view of each model.
TEST_F(ShippedPanelRedraw, APartChangeShowsThePartsPageAtOnce) {
  for (const View v : kViews) {
    for (const int model : kModels) {
      for (const bool host : {false, true}) {
        SCOPED_TRACE(Name(v) + ", model " + std::to_string(model) + ", part 1 to 3" +
                     (host ? " by the host" : " by its button"));
        Start(v, model, 0);
        if (host) {
          FromHost(kQuickTab, 2);
        } else {
          e.Turn(kQuickTab, 2);
        }
        ExpectAsDrawnAgain(v);
      }
    }
  }
}

// A saved state of another model and part, restored while a page with covers is open.
TEST_F(ShippedPanelRedraw, ARestoredStateShowsItsModelsPageAtOnce) {
  struct Case {
    View view;
    int savedModel, savedPart, shownModel;
  };
  const Case cases[] = {{{2, false}, 5, 2, 3}, {{2, false}, 3, 0, 6}, {{4, false}, 0, 1, 5},
                        {{4, false}, 6, 0, 3}, {{0, false}, 6, 0, 3}, {{5, false}, 5, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.view) + ", a state of model " + std::to_string(c.savedModel) + " restored on model " +
                 std::to_string(c.shownModel));
    Start(c.view, c.savedModel, c.savedPart);
    ByteChunk saved;
    ASSERT_TRUE(e.plug->SerializeState(&saved));
    Start(c.view, c.shownModel, 0);
    Restore(saved);
    ASSERT_EQ(e.plug->mVirusModel, c.savedModel);
    ExpectAsDrawnAgain(c.view);
  }
}

// A page that is not on screen draws nothing: a classic model chosen on the effects page leaves
// nothing of the multi's shared delay on it, to see or to click.
TEST_F(ShippedPanelRedraw, AClassicModelChosenOnAnotherTabDrawsNothingOfTheMulti) {
  Start({4, false}, 5, 0);
  e.Turn(kVirusModel, 3);
  Draw(false);
  for (const ControlLayer* group : e.plug->mMultiModeMixerLayer->mSubLayers)
    EXPECT_FALSE(group->IsVisible()) << group->GetName();
  // A click in the settings view's shared delay box reaches the effects page.
  std::function<bool(const ControlLayer*, const IControl*)> holds = [&](const ControlLayer* l, const IControl* c) {
    return std::find(l->mControls.begin(), l->mControls.end(), c) != l->mControls.end() ||
           std::any_of(l->mSubLayers.begin(), l->mSubLayers.end(), [&](const ControlLayer* s) { return holds(s, c); });
  };
  IControl* hit = gui.HitTest(700, 300);
  ASSERT_NE(hit, nullptr);
  EXPECT_FALSE(holds(e.plug->mMultiModeMixerLayer, hit));
  EXPECT_TRUE(holds(e.plug->mEffects1Layer, hit));
}

}  // namespace
