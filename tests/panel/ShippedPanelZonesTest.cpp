// The shipped panel's zones: on every tab, for every model and mode value, exactly the zone that
// tab switching selects is shown, and it holds that mode's controls; the covers and the
// family-dependent sections follow the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedPanel.h"

namespace {

using shipped::Editor;
using shipped::Index;

struct ZoneCase {
  int tab;
  std::vector<int> models;
  const char* mode;  // the mode parameter set for the part (or none)
  int value;
  int zone;            // the zone that must be shown
  const char* symbol;  // a control it must hold (of the part)
};

// What each model and mode value shows: for the classic models the families' fixed zones, for the
// TI models the zone of the mode.
const ZoneCase kZones[] = {
    // Tab 2: oscillators by mode (TI), common pages, envelopes, mixer.
    {2, {0, 1, 2, 3, 4}, "kOsc1Mode", 5, 10, "kOscillator1Shape"},
    {2, {5, 6}, "kOsc1Mode", 0, 10, "kOscillator1Wave"},
    {2, {5, 6}, "kOsc1Mode", 1, 11, "kOsc1Density"},
    {2, {5, 6}, "kOsc1Mode", 2, 12, "kOsc1Interp"},
    {2, {5}, "kOsc1Mode", 3, 13, "kOsc1PulseWidth"},
    {2, {5}, "kOsc1Mode", 5, 15, "kOsc1ForShft"},
    {2, {5}, "kOsc1Mode", 7, 17, "kOsc1ForSprd"},
    {2, {0, 3}, "kOsc2Mode", 1, 20, "kOscillator2FmMode"},
    {2, {5}, "kOsc2Mode", 1, 21, "kOsc2SyncFreq"},
    {2, {5}, "kOsc2Mode", 4, 24, "kFmMode2"},
    {2, {3}, "kEnvelopeView", 1, 30, "kAmpER"},
    {2, {5}, "kEnvelopeView", 1, 31, "kEnv4Rls"},
    {2, {3}, "kOscComPage", 1, 40, "kUnisonMode"},
    {2, {5}, "kOscComPage", 0, 42, "kTIUnisonVoices"},
    {2, {6}, "kOscComPage", 1, 43, "kKeyMode"},
    {2, {2}, nullptr, 0, 50, "kRindModLevel"},
    {2, {5}, nullptr, 0, 51, "kTIOscRingMod"},
    {2, {3, 5}, nullptr, 0, 60, "kOscillator3Semi"},
    // Tab 3: the family's destinations and matrix.
    {3, {0, 2, 4}, nullptr, 0, 10, "kLfo1Assign"},
    {3, {5, 6}, nullptr, 0, 11, "kSlot6Dest3TI"},
    // Tab 4: chorus, delay, distortion by their modes; character, follower, output.
    {4, {3}, nullptr, 0, 10, "kChorusIntensity"},  // a classic dump sets no chorus mode
    {4, {5}, "kChorusMode", 1, 10, "kChorusWaveform"},
    {4, {5}, "kChorusMode", 3, 12, "kTIChorusAmount"},
    {4, {5}, "kChorusMode", 6, 15, "kChorusMic"},
    {4, {1, 3}, "kSendType", 1, 20, "kDelayTime"},
    {4, {3}, "kSendType", 2, 22, "kReverbDecay"},
    {4, {3}, "kSendType", 4, 21, "kReverbFeedback"},
    {4, {5}, "kTIDelayMode", 0, 23, "kTISendType"},
    {4, {5}, "kTIDelayMode", 1, 24, "kDelayClockLeft"},
    {4, {6}, "kTIDelayMode", 3, 25, "kDelayRatio"},
    {4, {2}, "kDistPage", 1, 30, "kPatchDistortion"},
    {4, {5}, "kDistPage", 0, 32, "kPatchDistortTI"},
    {4, {5}, "kDistPage", 1, 33, "kDistTrebleB"},
    {4, {3, 5}, nullptr, 0, 40, "kAnalogBoostTune"},
    {4, {3, 5}, nullptr, 0, 50, "kEnvFA"},
    {4, {5}, nullptr, 0, 61, "kTISecondaryOut"},
    // Tab 5: reverb by mode and type, filter bank by type, inputs, vocoder.
    {5, {5}, "kTIRvbType", 2, 33, "kTIRvbPreDlyLR"},
    {5, {5}, "kTIRvbType", 3, 34, "kTIRvbPreDlyHall"},
    {5, {5}, "kTIRvbMode", 1, 30, "kTIRvbFeedback"},
    {5, {5}, "kFilterBType", 2, 21, "kFilterBShpL"},
    {5, {5}, "kFilterBType", 7, 23, "kFilterBTypeKnob"},
    {5, {5}, "kFilterBType", 10, 24, "kFilterBSlope"},
    {5, {3}, nullptr, 0, 10, "kInputList"},
    {5, {5}, nullptr, 0, 11, "kTIInputList"},
    {5, {3, 5}, nullptr, 0, 40, "kVocCarQFac"},
    // Tab 6: the arpeggiator by family.
    {6, {3}, nullptr, 0, 20, "kTempoClassic"},
    {6, {5}, nullptr, 0, 21, "kSoftKnob3FuncTI"},
};

TEST(ShippedPanelZones, EachModelAndModeShowsExactlyItsZoneWithItsControls) {
  Editor& e = shipped::SharedEditor();
  for (const ZoneCase& c : kZones) {
    for (int model : c.models) {
      for (int part : {0, 7, 15}) {
        SCOPED_TRACE("tab " + std::to_string(c.tab) + ", model " + std::to_string(model) + ", part " +
                     std::to_string(part + 1) + (c.mode ? std::string(", ") + c.mode + " " + std::to_string(c.value) : ""));
        if (c.mode) e.plug->GetParam(Index(c.mode) + part)->mValue = c.value;
        e.Show(c.tab, model, part);
        ControlLayer* layer = e.PartLayer(c.tab, part);
        ASSERT_TRUE(layer->mVisible);
        int shown = 0;
        const ControlLayer* zone = nullptr;
        for (const ControlLayer* z : layer->mSubLayers) {
          if (z->mId / 10 != c.zone / 10 || z->mId >= 120) continue;
          if (z->mVisible) ++shown;
          if (z->mId == c.zone) zone = z;
        }
        ASSERT_NE(zone, nullptr) << "no zone " << c.zone;
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(zone->mVisible) << "zone " << c.zone << " is not the one shown";
        EXPECT_TRUE(Editor::Holds(zone, Index(c.symbol) + part)) << "zone " << c.zone << " lacks " << c.symbol;
        if (c.mode) e.plug->GetParam(Index(c.mode) + part)->mValue = 0;
      }
    }
  }
}

// The user pattern's steps: shown together for the TI's user pattern, none for the classic models
// or another pattern; a step beyond the pattern's length or switched off is grayed, its switch
// still clickable.
TEST(ShippedPanelZones, TheUserPatternsStepsFollowModelPatternAndLength) {
  Editor& e = shipped::SharedEditor();
  const int pattern = Index("kArpPattern"), length = Index("kTIPtrnLength"), on5 = Index("kTIPtrnStepOnOff05");
  auto steps = [&](int part, int* grayed) {
    int shown = 0;
    *grayed = 0;
    for (const ControlLayer* z : e.PartLayer(6, part)->mSubLayers) {
      if (z->mId <= 120) continue;
      if (z->mVisible) ++shown;
      if (!z->mControls.empty() && z->mControls[0]->IsGrayed()) ++*grayed;
    }
    return shown;
  };
  int grayed = 0;
  e.plug->GetParam(length + 2)->mValue = 7;  // 8 steps
  for (int k = 0; k < 8; ++k) e.plug->GetParam(Index("kTIPtrnStepOnOff01") + 16 * k + 2)->mValue = 1;
  e.plug->GetParam(on5 + 2)->mValue = 0;
  e.Show(6, 5, 2);
  EXPECT_EQ(steps(2, &grayed), 32);
  EXPECT_EQ(grayed, 24 + 1) << "the steps beyond the length and the switched-off step 5";
  // The switch of the grayed step still takes the click that turns it on.
  const auto hit = [&](int param) {
    for (const ControlLayer* z : e.PartLayer(6, 2)->mSubLayers)
      for (IControl* c : z->mControls)
        if (c->ParamIdx() == param) {
          const IRECT* r = c->GetRECT();
          return e.plug->GetGUI()->HitTest((r->L + r->R) / 2, (r->T + r->B) / 2) == c;
        }
    return false;
  };
  EXPECT_TRUE(hit(on5 + 2)) << "step 5's switch";
  EXPECT_TRUE(hit(Index("kTIPtrnStepOnOff20") + 2)) << "the switch of step 20, beyond the length";
  EXPECT_TRUE(e.PartLayer(6, 2)->mSubLayers.size() > 0);
  EXPECT_FALSE(e.plug->mTiArpOverlayLayer->mVisible);

  e.plug->GetParam(pattern + 2)->mValue = 3;
  e.Show(6, 5, 2);
  EXPECT_EQ(steps(2, &grayed), 0);
  e.plug->mTiArpOverlayLayer->Hide(false);  // what the editor does for the pattern change (2.105)
  e.plug->GetParam(pattern + 2)->mValue = 0;
  e.Show(6, 3, 2);
  EXPECT_EQ(steps(2, &grayed), 0) << "the classic models have no user pattern";
}

// What a model lacks lies under its cover, and the family's own sections are shown.
TEST(ShippedPanelZones, CoversAndFamilySectionsFollowTheModel) {
  Editor& e = shipped::SharedEditor();
  struct Case {
    int tab, model;
    std::vector<ControlLayer* Ravazed::*> shown, hidden;
  };
  const Case cases[] = {
      {2, 0, {&Ravazed::mOsc3ControlOverlayLayer, &Ravazed::mOsc2FmModeOverlayLayer, &Ravazed::mOsc1ModeOverlayLayer}, {}},
      {2, 5, {}, {&Ravazed::mOsc3ControlOverlayLayer, &Ravazed::mOsc1ModeOverlayLayer, &Ravazed::mEnvModeOverlayLayer}},
      {3, 1, {&Ravazed::mLfo1AssingOverlayLayer, &Ravazed::mS4to6OverlayLayer}, {&Ravazed::mS4dOverlayLayer}},
      {3, 4, {&Ravazed::mS4dOverlayLayer, &Ravazed::mS1dOverlayLayer}, {&Ravazed::mS4to6OverlayLayer}},
      {4, 0, {&Ravazed::mPatchDistOverlayLayer, &Ravazed::mPhaserOverlayLayer, &Ravazed::mAnaboostOverlayLayer},
       {&Ravazed::mSecoutcLayer}},
      {4, 3, {&Ravazed::mSecoutcLayer, &Ravazed::mDelayOverlayLayer}, {&Ravazed::mSecouttiLayer}},
      {4, 5, {&Ravazed::mSecouttiLayer}, {&Ravazed::mChorusOverlayLayer, &Ravazed::mDistortionOverlayLayer}},
      {5, 3, {&Ravazed::mClassicInputsLayer, &Ravazed::mFilterBankOverlayLayer}, {&Ravazed::mTiInputsLayer}},
      {5, 5, {&Ravazed::mTiInputsLayer}, {&Ravazed::mClassicInputsLayer, &Ravazed::mReverb2OverlayLayer}},
      {1, 3, {&Ravazed::mBankClassicLayer, &Ravazed::mCategoryLimitLayer}, {&Ravazed::mBankTiRangeLayer}},
      {1, 6, {&Ravazed::mBankTiRangeLayer, &Ravazed::mMiniMixerOverlayerLayer}, {&Ravazed::mBankClassicLayer}},
      {0, 6, {&Ravazed::mMidivolrxtiLayer, &Ravazed::mMegaMixerOverlayerLayer}, {&Ravazed::mMidivolrxcLayer}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("tab " + std::to_string(c.tab) + ", model " + std::to_string(c.model));
    e.Show(c.tab, c.model, 0);
    for (auto m : c.shown) {
      ASSERT_NE(e.plug.get()->*m, nullptr);
      EXPECT_TRUE((e.plug.get()->*m)->mVisible) << (e.plug.get()->*m)->mName;
    }
    for (auto m : c.hidden) EXPECT_FALSE((e.plug.get()->*m)->mVisible) << (e.plug.get()->*m)->mName;
  }
}

// The multi's mixer takes clicks from the start, and again after another tab was shown.
TEST(ShippedPanelZones, TheMultiMixerTakesClicksAtStartAndAfterAnotherTab) {
  Editor& e = shipped::SharedEditor();
  const int volume = Index("kPartVolume") + 5;
  auto hit = [&] {
    // The mixer's volume slider of part 6 (and not the small mixer's knob).
    for (IControl* c : e.plug->mMultiModeMixerLayer->mSubLayers.front()->mControls)
      if (c->ParamIdx() == volume) {
        const IRECT* r = c->GetRECT();
        return e.plug->GetGUI()->HitTest((r->L + r->R) / 2, (r->T + r->B) / 2) == c;
      }
    return false;
  };
  EXPECT_TRUE(hit());
  e.Show(2, 3, 0);
  EXPECT_FALSE(hit());
  e.Show(0, 3, 0);
  EXPECT_TRUE(hit());
}

}  // namespace
