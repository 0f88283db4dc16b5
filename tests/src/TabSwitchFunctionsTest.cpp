// Tab switching on the fixture panel's layer tree: the main-tab moves by model and mode, the
// library menus, the part-select message, and trees that lack a layer.
#include <gtest/gtest.h>

#include "ControlLayer.h"
#include "EditorTestSupport.h"
#include "IControl.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "TabSwitchFunctions.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using namespace RavazedParam;
using Bytes = std::vector<unsigned char>;

// The symbol must exist, because the returned row is dereferenced without a check.
int Sym(const char* symbol) { return FindParamSymbolRow(symbol)->index; }

// Every test gets a fresh plugin with the synth input port open. This lets Sent() read the MIDI
// messages a switch sends to the device.
class TabSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plug = env.Make();
    editortest::EditorEnvironment::OpenPorts(*plug, editortest::kSynthIn, "");
  }
  // A per-part parameter is addressed as its symbol's base index plus the part number. For
  // example, part 4 of kOsc1Mode is Sym("kOsc1Mode") + 4.
  void SetPart(const char* symbol, int part, double v) { plug->GetParam(Sym(symbol) + part)->mValue = v; }
  // The arguments go through to the switch in the order tab, model, part. The parameter is always
  // kMainTab.
  void Main(int tab, int model, int part) {
    TabSwitchFunctions::mainTabSwitch(plug.get(), kMainTab, tab, model, part);
  }
  void Quick(int part, int model, bool send) {
    // kQuickTab is set to the part before the switch runs, so the parameter and the argument
    // agree.
    plug->GetParam(kQuickTab)->mValue = part;
    TabSwitchFunctions::quickTabSwitch(plug.get(), kQuickTab, part, model, send);
  }
  // The section sub-layer with that id in a part's sub-layer of a tab layer.
  static ControlLayer* Section(ControlLayer* tab, int part, int id) {
    for (ControlLayer* s : tab->mSubLayers[static_cast<size_t>(part)]->mSubLayers)
      if (s->mId == id) return s;
    ADD_FAILURE() << "no section " << id;
    return nullptr;
  }
  // A section counts as grayed by its first control alone, so it must hold at least one control.
  static bool Grayed(ControlLayer* section) { return section->mControls.front()->IsGrayed(); }
  // The ids of the visible sections among those listed.
  static std::vector<int> Visible(ControlLayer* tab, int part, std::initializer_list<int> ids) {
    std::vector<int> shown;
    for (int id : ids)
      if (Section(tab, part, id)->IsVisible()) shown.push_back(id);
    return shown;
  }
  std::vector<Bytes> Sent() { return env.midi.Received(editortest::kSynthIn); }

  editortest::EditorEnvironment env;
  std::unique_ptr<Ravazed> plug;
};

// Tab 1 is the librarian. With model 3 the single browsers, bank edit menu, category limit and
// classic bank layer show, while the multi, category and TI-range layers stay hidden.
TEST_F(TabSwitchTest, LibrarianTabShowsTheMenusOfTheDataTypeAndEnablesDragging) {
  ASSERT_FALSE(plug->mLibrarianView->mDragEnabled);
  Main(1, 3, 0);
  Ravazed& p = *plug;
  for (ControlLayer* l : {p.mUpperSinglesBrowserLayer, p.mLowerSinglesBrowserLayer, p.mBankEditMenuLayer,
                          p.mCategoryLimitLayer, p.mBankClassicLayer})
    EXPECT_TRUE(l->IsVisible()) << l->mName;
  for (ControlLayer* l : {p.mUpperMultiBrowserLayer, p.mLowerMultiBrowserLayer, p.mCategoryBrowserLayer,
                          p.mBankTiRangeLayer, p.mRandomizerButtonLayer})
    EXPECT_FALSE(l->IsVisible()) << l->mName;
  EXPECT_TRUE(p.mLibrarianView->mDragEnabled);
  EXPECT_TRUE(p.mMidiSettingsButtonLayer->IsVisible());

  // Category mode with model 5 swaps the lower singles browser for the category browser and shows
  // the TI bank range.
  p.mCategoryMode = true;
  Main(1, 5, 0);
  EXPECT_TRUE(p.mCategoryBrowserLayer->IsVisible());
  EXPECT_FALSE(p.mLowerSinglesBrowserLayer->IsVisible());
  EXPECT_TRUE(p.mBankTiRangeLayer->IsVisible());

  // kDatatype 1 switches the menus to the multi browsers and hides every singles and category
  // layer.
  p.GetParam(kDatatype)->mValue = 1;
  Main(1, 3, 0);
  for (ControlLayer* l : {p.mUpperMultiBrowserLayer, p.mLowerMultiBrowserLayer, p.mBankEditMenuLayer})
    EXPECT_TRUE(l->IsVisible()) << l->mName;
  for (ControlLayer* l : {p.mUpperSinglesBrowserLayer, p.mLowerSinglesBrowserLayer, p.mCategoryBrowserLayer,
                          p.mCategoryLimitLayer})
    EXPECT_FALSE(l->IsVisible()) << l->mName;

  Main(2, 3, 0);  // another tab hides them all again; dragging stays on
  EXPECT_FALSE(p.mBankEditMenuLayer->IsVisible());
  EXPECT_TRUE(p.mLibrarianView->mDragEnabled);
}

TEST_F(TabSwitchTest, OscillatorTabFollowsTheModelAndTheModes) {
  Ravazed& p = *plug;
  ControlLayer* tab = p.mOscFilterEnvLayer;
  // In the first three checks, each mode value picks section base plus value: kOsc1Mode 2 gives
  // 12, kOsc2Mode 1 gives 21 and kEnvelopeView 3 gives 33.
  SetPart("kOsc1Mode", 4, 2);
  SetPart("kOsc2Mode", 4, 1);
  SetPart("kEnvelopeView", 4, 3);
  SetPart("kOscComPage", 4, 1);
  SetPart("kOscillator3Waveform", 4, 0);
  Main(2, 5, 4);
  EXPECT_EQ(p.mRootLayer->mSelectedId, 2);
  EXPECT_TRUE(tab->IsVisible());
  EXPECT_FALSE(p.mEffects1Layer->IsVisible());
  // Tab 2 selects the edited part's sub-layer, 4, and hides the others.
  EXPECT_EQ(tab->mSelectedId, 4);
  EXPECT_TRUE(tab->mSubLayers[4]->IsVisible());
  EXPECT_FALSE(tab->mSubLayers[3]->IsVisible());
  EXPECT_EQ(Visible(tab, 4, {10, 11, 12, 13}), std::vector<int>{12});
  EXPECT_EQ(Visible(tab, 4, {20, 21, 22, 23}), std::vector<int>{21});
  EXPECT_EQ(Visible(tab, 4, {30, 31, 32, 33}), std::vector<int>{33});
  EXPECT_EQ(Visible(tab, 4, {40, 41, 42, 43, 44, 45}), std::vector<int>{43});
  // kOscillator3Waveform 0 grays section 60. Setting it to 2 on part 0 below leaves it active.
  EXPECT_TRUE(Grayed(Section(tab, 4, 60)));
  EXPECT_FALSE(p.mOsc1ModeOverlayLayer->IsVisible()) << "TI models hide the mode overlays";
  EXPECT_TRUE(p.mRandomizerButtonLayer->IsVisible());
  EXPECT_FALSE(p.mMidiSettingsButtonLayer->IsVisible());
  EXPECT_FALSE(p.mMidivolrxtiLayer->IsVisible());

  SetPart("kOscillator3Waveform", 0, 2);
  // Model 1 is not a TI model, so the classic oscillator overlays show. Part 0's untouched
  // kOsc1Mode keeps section 10.
  Main(2, 1, 0);
  EXPECT_EQ(Visible(tab, 0, {10, 11, 12, 13}), std::vector<int>{10});
  for (ControlLayer* l : {p.mOsc3ControlOverlayLayer, p.mOsc3VolumeOverlayLayer, p.mOsc2FmModeOverlayLayer,
                          p.mOsc1ModeOverlayLayer, p.mOscComOverlayLayer})
    EXPECT_TRUE(l->IsVisible()) << l->mName;
  EXPECT_FALSE(Grayed(Section(tab, 0, 60)));
}

TEST_F(TabSwitchTest, ModelSixShowsTheMixerOverlaysAndLeavingTabZeroResetsTheMultiMixer) {
  Ravazed& p = *plug;
  // Tab 0 with model 6 shows the large mixer overlay, hides both small mixer layers and shows the
  // MIDI volume layer for TI models.
  Main(0, 6, 0);
  EXPECT_TRUE(p.mMegaMixerOverlayerLayer->IsVisible());
  EXPECT_FALSE(p.mMiniMixerOverlayerLayer->IsVisible());
  EXPECT_FALSE(p.mMiniMixerLayer->IsVisible());
  EXPECT_TRUE(p.mMidivolrxtiLayer->IsVisible());
  EXPECT_EQ(p.mModelDisplay->GetTextForPlug(), "Virus TI Snow");

  // The multi settings view and the multi-mode mixer are turned on before leaving tab 0. This lets
  // the switch to tab 3 show that both get reset.
  p.GetParam(kMultiSettings)->mValue = 1;
  p.mMultiModeMixerLayer->Hide(false);
  Main(3, 6, 2);
  EXPECT_TRUE(p.mMiniMixerOverlayerLayer->IsVisible());
  EXPECT_FALSE(p.mMegaMixerOverlayerLayer->IsVisible());
  EXPECT_TRUE(p.mMiniMixerLayer->IsVisible());
  EXPECT_EQ(p.GetParam(kMultiSettings)->mValue, 0.0);
  EXPECT_EQ(p.mMultiModeMixerLayer->mSelectedId, -1);
  for (ControlLayer* sub : p.mMultiModeMixerLayer->mSubLayers) EXPECT_FALSE(sub->IsVisible());
  // On tab 3, part 2 shows section 11 of the pair 10, 11.
  EXPECT_EQ(Visible(p.mLfoModMatrixLayer, 2, {10, 11}), std::vector<int>{11});
  EXPECT_FALSE(p.mS1dOverlayLayer->IsVisible());
}

// Tab 0's settings view, from the view switch and after the multi tab is shown again (as incoming
// data has it refreshed): the Snow keeps its part buttons of parts 5 to 16 covered, the TI models
// cover the classic models' shared delay, and nothing of the mixer view shows; the mixer view
// brings the mixer's cover back.
TEST_F(TabSwitchTest, TheSettingsViewKeepsTheSnowsPartsCoveredAndCoversTheSharedDelayOnTheTI) {
  Ravazed& p = *plug;
  struct Case {
    int model;
    bool snow, ti;
  };
  // Each case says whether the model is model 6 and whether it is one of the TI models 5 and 6.
  for (const Case& c : {Case{6, true, true}, Case{5, false, true}, Case{3, false, false}}) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    plug->mVirusModel = c.model;
    // Going to tab 2 first makes the following switch a real move onto tab 0.
    Main(2, c.model, 0);
    Main(0, c.model, 0);
    for (bool refreshed : {false, true}) {
      SCOPED_TRACE(refreshed ? "the multi tab shown again" : "the view switch");
      if (refreshed) {
        Main(0, c.model, 0);
      } else {
        // The view switch goes through the GUI setter of kMultiSettings. The refreshed case
        // instead repeats the tab switch while the setting is already 1.
        plug->SetParameterFromGUI(kMultiSettings, 1.0);
      }
      EXPECT_EQ(p.mMiniMixerOverlayerLayer->IsVisible(), c.snow);
      EXPECT_FALSE(p.mMegaMixerOverlayerLayer->IsVisible());
      EXPECT_EQ(p.mMultiDelayOverlayLayer->IsVisible(), c.ti);
      EXPECT_FALSE(p.mMidivolrxtiLayer->IsVisible());
      EXPECT_FALSE(p.mMidivolrxcLayer->IsVisible());
    }
    // Turning the settings view off brings back the mixer view. Only model 6 shows the large mixer
    // overlay, and the TI models show their MIDI volume layer.
    plug->SetParameterFromGUI(kMultiSettings, 0.0);
    EXPECT_EQ(p.mMegaMixerOverlayerLayer->IsVisible(), c.snow);
    EXPECT_FALSE(p.mMiniMixerOverlayerLayer->IsVisible());
    EXPECT_FALSE(p.mMultiDelayOverlayLayer->IsVisible());
    EXPECT_EQ(p.mMidivolrxtiLayer->IsVisible(), c.ti);
  }
}

TEST_F(TabSwitchTest, EffectsTabShowsTheDelayOverrideForAnotherMasterPart) {
  Ravazed& p = *plug;
  // kCopyDelay 2 names part index 2 as the effects master, which the display shows one-based as
  // "FX Master Part: 3". Editing part 5 therefore shows the override.
  p.GetParam(Sym("kCopyDelay"))->mValue = 2;
  SetPart("kChorusMode", 5, 3);
  SetPart("kSendType", 5, 3);
  SetPart("kCharacterMode", 5, 4);
  Main(4, 3, 5);
  EXPECT_TRUE(p.mDelayOverRideLayer->IsVisible());
  EXPECT_EQ(p.mDelayDisplay->GetTextForPlug(), "FX Master Part: 3");
  ControlLayer* tab = p.mEffects1Layer;
  EXPECT_EQ(Visible(tab, 5, {10, 11, 12, 13}), std::vector<int>{12}) << "chorus mode 3 selects 12";
  EXPECT_EQ(Visible(tab, 5, {20, 21, 22}), std::vector<int>{21});
  EXPECT_TRUE(Grayed(Section(tab, 5, 40)));
  EXPECT_TRUE(p.mSecoutcLayer->IsVisible());
  EXPECT_EQ(Visible(tab, 5, {60, 61}), std::vector<int>{60});

  // The edited part now equals the kCopyDelay value 2, so the override layer hides.
  Main(4, 3, 2);
  EXPECT_FALSE(p.mDelayOverRideLayer->IsVisible()) << "the edited part is the master";
}

TEST_F(TabSwitchTest, TIUserArpeggioGraysTheStepsPastItsLength) {
  Ravazed& p = *plug;
  SetPart("kArpPattern", 1, 0);
  // A pattern length of 15 leaves steps 1..16 active and grays steps 17..32. Step 5 is grayed as
  // well because its on/off parameter is 0.
  SetPart("kTIPtrnLength", 1, 15);
  for (int k = 1; k <= 32; ++k) {
    // Step symbols are two-digit, zero-padded, from kTIPtrnStepOnOff01 to kTIPtrnStepOnOff32.
    const std::string name = std::string("kTIPtrnStepOnOff") + (k < 10 ? "0" : "") + std::to_string(k);
    SetPart(name.c_str(), 1, k == 5 ? 0 : 1);
  }
  Main(6, 5, 1);
  ControlLayer* tab = p.mArpeggiatorLayer;
  for (int k = 1; k <= 32; ++k) {
    const bool grayed = k == 5 || k > 16;
    // Step k's section id is 120 + k.
    EXPECT_EQ(Grayed(Section(tab, 1, 120 + k)), grayed) << "step " << k;
  }
  EXPECT_FALSE(p.mTiArpOverlayLayer->IsVisible());
  // Pattern 0 hides the TI arpeggio overlay and pattern 3 shows it.
  SetPart("kArpPattern", 1, 3);
  Main(6, 5, 1);
  EXPECT_TRUE(p.mTiArpOverlayLayer->IsVisible());
}

TEST_F(TabSwitchTest, PartSelectMessageByModelAndPart) {
  plug->GetParam(kDeviceID)->mValue = 2;
  Main(2, 3, 0);
  struct Case {
    int model, part;
    Bytes message;
  };
  const Case cases[] = {
      {3, 3, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x00, 0x7B, 0x03, 0xF7}},
      {5, 3, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x02, 0x1D, 0x03, 0xF7}},
      {5, 0, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x00, 0x1D, 0x00, 0xF7}},
      {5, 1, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x00, 0x1D, 0x01, 0xF7}},
      {6, 15, {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x72, 0x0E, 0x1D, 0x0F, 0xF7}},
  };
  // Received messages are cleared before each case. The comparison takes the whole list, so
  // exactly one message must go out for each switch.
  for (const Case& c : cases) {
    env.midi.ClearReceived(editortest::kSynthIn);
    Quick(c.part, c.model, true);
    EXPECT_EQ(Sent(), std::vector<Bytes>{c.message}) << "model " << c.model << " part " << c.part;
    // The edited part and the oscillator tab's selected sub-layer both follow the part passed in.
    EXPECT_EQ(plug->mEditedPart, c.part);
    EXPECT_EQ(plug->mOscFilterEnvLayer->mSelectedId, c.part);
  }
  // A change that came from the device sends nothing back.
  env.midi.ClearReceived(editortest::kSynthIn);
  // With send false the part still changes, but no message goes out.
  Quick(4, 3, false);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(plug->mEditedPart, 4);
  // A device ID outside the data range stays a data byte.
  plug->GetParam(kDeviceID)->mValue = 300;
  plug->GetParam(kDeviceID)->mMax = 300;
  Quick(3, 3, true);
  ASSERT_EQ(Sent().size(), 1u);
  EXPECT_EQ(Sent()[0][5], 0x7F);
}

TEST_F(TabSwitchTest, PartChangeShowsCategoriesAndPatchName) {
  Main(5, 3, 0);
  SetPart("kCateg1", 7, 3);
  // Value 40 lies past the category list, so the second display is left empty. The first shows
  // "Category 3" for value 3.
  SetPart("kCateg2", 7, 40);  // past the list
  // The patch name is taken from the display text of part 7's kPatchName parameter.
  plug->GetParam(kPatchName + 7)->SetDisplayText(0, "Lead 7");
  Quick(7, 3, false);
  EXPECT_EQ(plug->mCategory1Display->GetTextForPlug(), "Category 3");
  EXPECT_EQ(plug->mCategory2Display->GetTextForPlug(), "");
  EXPECT_EQ(plug->mPatchNameDisplay->GetTextForPlug(), "Lead 7");
}

// Tab 0 is set first, so the later part change must leave the selection, the category text and the
// edited part as they were, and send nothing.
TEST_F(TabSwitchTest, OnTabZeroAPartChangeMovesNothing) {
  Main(0, 3, 0);
  plug->mCategory1Display->SetTextFromPlug("before");
  const int selected = plug->mOscFilterEnvLayer->mSelectedId;
  env.midi.ClearReceived(editortest::kSynthIn);
  Quick(9, 3, true);
  EXPECT_EQ(plug->mOscFilterEnvLayer->mSelectedId, selected);
  EXPECT_EQ(plug->mCategory1Display->GetTextForPlug(), "before");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(plug->mEditedPart, 0) << "the caller sets the edited part on tab 0";
}

TEST_F(TabSwitchTest, ATreeWithoutALayerOrAPartSubLayerIsPassedOver) {
  Ravazed& p = *plug;
  // Part 15 of the oscillator tab loses its sub-layer; another tab layer is missing altogether.
  ControlLayer* tab = p.mOscFilterEnvLayer;
  // The last part sub-layer is freed and removed, so part 15 on the oscillator tab has no
  // sub-layer. The two other layers are nulled.
  delete tab->mSubLayers.back();
  tab->mSubLayers.pop_back();
  p.mArpeggiatorLayer = nullptr;
  p.mDelayOverRideLayer = nullptr;
  for (int model : {0, 3, 5, 6}) {
    // The tabs include -1 and 9 beyond the known ones. The parts include -1 and values past 15, so
    // every switch has to pass over what is missing or out of range.
    for (int t : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 9}) {
      for (int part : {-1, 0, 15, 16, 40}) {
        Main(t, model, part);
        Quick(part, model, true);
      }
    }
  }
  // With the root layer gone as well, both switches must still return.
  p.mRootLayer = nullptr;
  Main(2, 3, 0);
  Quick(1, 3, true);
  // Reaching this line is the test. It only fails by crashing.
  SUCCEED();
}

}  // namespace
