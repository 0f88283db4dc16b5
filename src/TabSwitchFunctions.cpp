/*
 * Shows, hides, selects and grays the editor's control layers to match the main tab, the edited
 * part, the synth model and a few parameter values. mainTabSwitch starts from a known state by
 * hiding a fixed list of overlays, then either hands the multi view (tab 0) to multiViewLayers or
 * resets the multi mixer and runs the Switch step for the chosen tab. quickTabSwitch reruns only
 * the selection steps of the tab recorded in the root layer's mSelectedId, and can send a
 * part-select SysEx message. showModel grays the mixer's zones for the model and replays
 * mainTabSwitch with the stored main tab. Every parameter is found through Sym(), which resolves
 * the registry symbols once.
 */
#include "TabSwitchFunctions.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "ControlLayer.h"
#include "IControl.h"
#include "IParam.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageSenderProtocol.h"
#include "Ravazed.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using Layer = ControlLayer* Ravazed::*;
// The per-part parameters are read at base + part, so parts 0 to 15 are the only valid offsets.
constexpr int kNumParts = 16;
constexpr int kLastMainTab = 6;

// The parameters the switches read, resolved once from the registry's symbols.
struct Symbols {
  int osc1Mode, osc2Mode, envelopeView, oscComPage, oscillator3Waveform, characterMode, chorusMode,
      inputFollowerMode, sendType, copyDelay, tiDelayMode, distPage, tiRvbType, tiRvbMode, filterBType, vocMode,
      arpPattern, tiPtrnLength, firstStepSwitch, categ1, categ2, patchName, quickTab, deviceID, datatype,
      multiSettings, multiDelayType, mainTab, virusModel;
  // Entry k - 1 holds step k, so Tab6 reads step 1 from entry 0.
  std::vector<int> stepSwitches;  // kTIPtrnStepOnOff01 to 32
};

// -1 for a symbol missing from the registry; Switch::Param rejects it, so such a parameter reads
// as 0 everywhere.
int Index(const char* symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol);
  return row ? row->index : -1;
}

const Symbols& Sym() {
  // A function-local static, so the lookups run once, on the first call, and C++ makes that first
  // initialisation thread-safe.
  static const Symbols s = [] {
    Symbols t{};
    t.osc1Mode = Index("kOsc1Mode");
    t.osc2Mode = Index("kOsc2Mode");
    t.envelopeView = Index("kEnvelopeView");
    t.oscComPage = Index("kOscComPage");
    t.oscillator3Waveform = Index("kOscillator3Waveform");
    t.characterMode = Index("kCharacterMode");
    t.chorusMode = Index("kChorusMode");
    t.inputFollowerMode = Index("kInputFollowerMode");
    t.sendType = Index("kSendType");
    t.copyDelay = Index("kCopyDelay");
    t.tiDelayMode = Index("kTIDelayMode");
    t.distPage = Index("kDistPage");
    t.tiRvbType = Index("kTIRvbType");
    t.tiRvbMode = Index("kTIRvbMode");
    t.filterBType = Index("kFilterBType");
    t.vocMode = Index("kVocMode");
    t.arpPattern = Index("kArpPattern");
    t.tiPtrnLength = Index("kTIPtrnLength");
    t.categ1 = Index("kCateg1");
    t.categ2 = Index("kCateg2");
    t.patchName = Index("kPatchName");
    t.quickTab = Index("kQuickTab");
    t.deviceID = Index("kDeviceID");
    t.datatype = Index("kDatatype");
    t.multiSettings = Index("kMultiSettings");
    t.multiDelayType = Index("kMultiDelayType");
    t.mainTab = Index("kMainTab");
    t.virusModel = Index("kVirusModel");
    for (int k = 1; k <= 32; ++k) {
      // Pads to two digits to match the registry: k = 7 gives "kTIPtrnStepOnOff07" and k = 12
      // gives "kTIPtrnStepOnOff12".
      const std::string name = std::string("kTIPtrnStepOnOff") + (k < 10 ? "0" : "") + std::to_string(k);
      t.stepSwitches.push_back(Index(name.c_str()));
    }
    return t;
  }();
  return s;
}

bool IsTI(int model) { return model >= VirusProtocol::kFirstTIModel; }

// One switch: the plug-in, the model and the part it works for.
struct Switch {
  Ravazed* plug;
  int model;
  int part;

  // Null for an index outside the plug-in's parameters, which covers the -1 from a missing symbol.
  IParam* Param(int idx) const { return idx >= 0 && idx < plug->NParams() ? plug->GetParam(idx) : nullptr; }
  // The value of a global parameter, truncated; 0 for one that does not exist.
  int Global(int idx) const {
    const IParam* p = Param(idx);
    return p ? p->Int() : 0;
  }
  // The value of the part's member of a per-part block.
  int OfPart(int base) const { return base >= 0 && part >= 0 && part < kNumParts ? Global(base + part) : 0; }

  // The plug-in members are pointers to layers, each of which may be null; Show and Hide then do
  // nothing.
  void Show(Layer m) const {
    if (ControlLayer* l = plug->*m) l->Hide(false);
  }
  void Hide(Layer m) const {
    if (ControlLayer* l = plug->*m) l->Hide(true);
  }
  void Show(std::initializer_list<Layer> ms) const {
    for (Layer m : ms) Show(m);
  }
  void Hide(std::initializer_list<Layer> ms) const {
    for (Layer m : ms) Hide(m);
  }
  // P(L): the sub-layer of a tab layer in the position of its selected id.
  ControlLayer* PartOf(Layer tab) const {
    // Looks up the sub-layer by position mSelectedId, whereas ShowOnly matches sub-layers by their
    // mId; the two agree only where ids equal positions.
    ControlLayer* l = plug->*tab;
    if (!l || l->mSelectedId < 0 || l->mSelectedId >= static_cast<int>(l->mSubLayers.size())) return nullptr;
    return l->mSubLayers[static_cast<size_t>(l->mSelectedId)];
  }
  static void Select(ControlLayer* s, int n) {
    if (s) s->showMultiLayers(n);
  }
  static void Gray(ControlLayer* s, int zone, bool gray) {
    if (s) s->GrayOutCustomZone(gray, zone);
  }
  // A layer's selected id := id; its sub-layers shown when their id equals it, hidden otherwise.
  static void ShowOnly(ControlLayer* l, int id) {
    if (!l) return;
    l->mSelectedId = id;
    // Only the direct sub-layers are switched; a sub-layer whose id matches is un-hidden.
    for (ControlLayer* sub : l->mSubLayers) sub->Hide(sub->mId != id);
  }

  // ---- Tab 2 ----
  void Tab2Selections() const {
    ControlLayer* s = PartOf(&Ravazed::mOscFilterEnvLayer);
    if (!IsTI(model)) {
      // Classic models select every group's first form in turn.
      for (int n : {10, 20, 30, 40, 50}) Select(s, n);
    } else {
      // TI models add a parameter value to a group base: osc1Mode 2 selects 12 and oscComPage 1
      // selects 43.
      Select(s, OfPart(Sym().osc1Mode) + 10);
      Select(s, OfPart(Sym().osc2Mode) + 20);
      Select(s, OfPart(Sym().envelopeView) + 30);
      Select(s, OfPart(Sym().oscComPage) + 42);
      Select(s, 51);
    }
    Select(s, 60);
    // Group 60 is always selected, and its zone is grayed while oscillator 3's waveform is 0.
    Gray(s, 60, OfPart(Sym().oscillator3Waveform) == 0);
  }
  void Tab2() const {
    const std::initializer_list<Layer> modes = {&Ravazed::mOsc1ModeOverlayLayer, &Ravazed::mOsc2ModeOverlayLayer,
                                                &Ravazed::mEnvModeOverlayLayer, &Ravazed::mOscComOverlayLayer};
    // Because the mode overlays are shown first and hidden afterwards for a TI model, on TI they
    // always end up hidden.
    Show(modes);
    if (model == 0 || model == 1) {
      Show({&Ravazed::mOsc3ControlOverlayLayer, &Ravazed::mOsc3VolumeOverlayLayer, &Ravazed::mOsc2FmModeOverlayLayer});
    }
    if (IsTI(model)) Hide(modes);
    Tab2Selections();
  }

  // ---- Tab 3 ----
  void Tab3Selection() const { Select(PartOf(&Ravazed::mLfoModMatrixLayer), IsTI(model) ? 11 : 10); }
  void Tab3() const {
    ControlLayer* s = PartOf(&Ravazed::mLfoModMatrixLayer);
    // Models above 6 fall through both branches, so this method leaves their overlays and
    // selection as they were.
    if (model >= 0 && model <= 2) {
      Select(s, 10);
      Show({&Ravazed::mLfo1AssingOverlayLayer, &Ravazed::mLfo2AssingOverlayLayer, &Ravazed::mS1dOverlayLayer,
            &Ravazed::mS2sOverlayLayer, &Ravazed::mS4to6OverlayLayer});
      if (model == 2) Hide({&Ravazed::mLfo1AssingOverlayLayer, &Ravazed::mLfo2AssingOverlayLayer});
    } else if (model >= 3 && model <= 6) {
      Select(s, 10);
      Hide({&Ravazed::mLfo1AssingOverlayLayer, &Ravazed::mLfo2AssingOverlayLayer});
      Show({&Ravazed::mS1dOverlayLayer, &Ravazed::mS2sOverlayLayer, &Ravazed::mS4dOverlayLayer,
            &Ravazed::mS5dOverlayLayer, &Ravazed::mS6dOverlayLayer});
      // For models 5 and 6 the second selection (11) replaces the 10 chosen just above, and every
      // overlay from both lists is hidden.
      if (model >= 5) {
        Select(s, 11);
        Hide({&Ravazed::mLfo1AssingOverlayLayer, &Ravazed::mLfo2AssingOverlayLayer, &Ravazed::mS1dOverlayLayer,
              &Ravazed::mS2sOverlayLayer, &Ravazed::mS4dOverlayLayer, &Ravazed::mS5dOverlayLayer,
              &Ravazed::mS6dOverlayLayer});
      }
    }
  }

  // ---- Tab 4, step by step ----
  ControlLayer* Fx1() const { return PartOf(&Ravazed::mEffects1Layer); }
  void Tab4Character() const {
    Select(Fx1(), 40);
    const int c = OfPart(Sym().characterMode);
    // The character zone is grayed for modes 1 to 6 and left active for 0 and for higher values.
    Gray(Fx1(), 40, c >= 1 && c <= 6);
  }
  void Tab4Chorus() const {
    const int c = OfPart(Sym().chorusMode);
    if (c > 1) {
      Gray(Fx1(), 10, false);
      // A mode above 1 selects mode + 9, so mode 3 selects 12; a negative mode changes nothing.
      Select(Fx1(), c + 9);
    } else if (c == 0 || c == 1) {
      Select(Fx1(), 10);
      // Mode 0 grays the zone only on TI models, and mode 1 always clears the gray; a classic
      // model in mode 0 keeps whatever gray it had before.
      if (c == 0 && IsTI(model)) Gray(Fx1(), 10, true);
      if (c == 1) Gray(Fx1(), 10, false);
    }
  }
  void Tab4EnvelopeFollower() const {
    Select(Fx1(), 50);
    Gray(Fx1(), 50, OfPart(Sym().inputFollowerMode) == 0);
  }
  void Tab4Delay() const {
    if (!IsTI(model)) {
      const int t = OfPart(Sym().sendType);
      // sendType 2 selects 22, sendType 3 or 4 selects 21, and any other value selects 20.
      Select(Fx1(), t == 2 ? 22 : (t == 3 || t == 4) ? 21 : 20);
      const int f = Global(Sym().copyDelay);
      // copyDelay holds the part that owns the delay. The override overlay is shown on the other
      // parts, and its text counts from 1, so f = 0 shows "FX Master Part: 1".
      if (f == part) {
        Hide(&Ravazed::mDelayOverRideLayer);
      } else {
        Show(&Ravazed::mDelayOverRideLayer);
        if (plug->mDelayDisplay) plug->mDelayDisplay->SetTextFromPlug("FX Master Part: " + std::to_string(f + 1));
      }
    } else {
      const int d = OfPart(Sym().tiDelayMode);
      // tiDelayMode 1 selects 24, 0 selects 23, and every other value selects 25.
      Select(Fx1(), d == 1 ? 24 : d == 0 ? 23 : 25);
    }
  }
  void Tab4Distortion(bool hideOverlay) const {
    if (!IsTI(model)) {
      Select(Fx1(), 30);
    } else {
      Select(Fx1(), OfPart(Sym().distPage) + 32);
      // Tab4 passes true; quickTabSwitch passes false, which leaves the distortion overlay as it
      // is.
      if (hideOverlay) Hide(&Ravazed::mDistortionOverlayLayer);
    }
  }
  void Tab4Last() const { Select(Fx1(), IsTI(model) ? 61 : 60); }
  void Tab4() const {
    if (!IsTI(model)) {
      Show({&Ravazed::mChorusOverlayLayer, &Ravazed::mAnaboostOverlayLayer, &Ravazed::mDistortionOverlayLayer,
            &Ravazed::mDelayOverlayLayer});
    }
    const std::initializer_list<Layer> five = {&Ravazed::mPatchDistOverlayLayer, &Ravazed::mPhaserOverlayLayer,
                                               &Ravazed::mDelayModeOverlayLayer, &Ravazed::mEnvFollowerOverlayLayer,
                                               &Ravazed::mSurroundOverlayLayer};
    if (model == 0) {
      Show(five);
      Show(&Ravazed::mEqualizerOverlayLayer);
      Hide(&Ravazed::mDistortionOverlayLayer);
    } else if (model == 1) {
      Show(&Ravazed::mPatchDistOverlayLayer);
      Hide({&Ravazed::mPhaserOverlayLayer, &Ravazed::mDelayModeOverlayLayer});
      Show({&Ravazed::mEnvFollowerOverlayLayer, &Ravazed::mSurroundOverlayLayer, &Ravazed::mEqualizerOverlayLayer});
      Hide(&Ravazed::mDistortionOverlayLayer);
    } else if (model == 2) {
      Hide(five);
      Show(&Ravazed::mEqualizerOverlayLayer);
    } else if (model >= 3) {
      Hide(five);
      Hide(&Ravazed::mEqualizerOverlayLayer);
      Show(IsTI(model) ? &Ravazed::mSecouttiLayer : &Ravazed::mSecoutcLayer);
    }
    Tab4Character();
    Tab4Chorus();
    Tab4EnvelopeFollower();
    Tab4Delay();
    Tab4Distortion(true);
    Tab4Last();
  }

  // ---- Tab 5, step by step ----
  ControlLayer* Fx2() const { return PartOf(&Ravazed::mEffects2Layer); }
  void Tab5Reverb() const {
    // While tiRvbMode is below 1, the reverb type picks the form, so type 2 selects 33; otherwise
    // form 30 is selected.
    Select(Fx2(), OfPart(Sym().tiRvbMode) < 1 ? OfPart(Sym().tiRvbType) + 31 : 30);
  }
  void Tab5FilterBank() const {
    const int b = OfPart(Sym().filterBType);
    // Type 0 keeps form 20 on screen but grayed, and returns before the later steps can clear the
    // gray.
    if (b == 0) {
      Select(Fx2(), 20);
      Gray(Fx2(), 20, true);
      return;
    }
    Gray(Fx2(), 20, false);
    // Types 1 to 8 map in ranges, so type 6 selects 23; type 9 and above select 24.
    Select(Fx2(), b == 1 ? 20 : b == 2 ? 21 : (b == 3 || b == 4) ? 22 : (b >= 5 && b <= 8) ? 23 : 24);
  }
  // The part's INPUTS group of the family (THIS PART's input mode and select, the ring modulator).
  void Tab5Inputs() const { Select(Fx2(), IsTI(model) ? 11 : 10); }
  void Tab5Vocoder() const {
    Select(Fx2(), 40);
    Gray(Fx2(), 40, OfPart(Sym().vocMode) == 0);
  }
  void Tab5() const {
    if (model == 0 || model == 1) Show(&Ravazed::mRingModOverlayLayer);
    // The overlays are hidden first, then shown again for classic models, so on TI they end
    // hidden.
    Hide({&Ravazed::mFilterBankOverlayLayer, &Ravazed::mReverb2OverlayLayer});
    if (!IsTI(model)) {
      Show({&Ravazed::mFilterBankOverlayLayer, &Ravazed::mReverb2OverlayLayer, &Ravazed::mClassicInputsLayer});
    } else {
      Hide(&Ravazed::mClassicInputsLayer);
      Show(&Ravazed::mTiInputsLayer);
    }
    Tab5Reverb();
    Tab5FilterBank();
    Tab5Inputs();
    Tab5Vocoder();
  }

  // ---- Tab 6 ----
  void Tab6() const {
    ControlLayer* s = PartOf(&Ravazed::mArpeggiatorLayer);
    if (!IsTI(model)) {
      Select(s, 20);
      return;
    }
    Select(s, 21);
    // A preset pattern shows the overlay over the user-pattern editor and skips the step grid.
    if (OfPart(Sym().arpPattern) != 0) {
      Show(&Ravazed::mTiArpOverlayLayer);
      return;
    }
    Hide(&Ravazed::mTiArpOverlayLayer);
    Select(s, 120);
    // Zones 121 to 152 stand for steps 1 to 32; each step whose on-off switch is not 1 is grayed.
    for (int k = 1; k <= 32; ++k) Gray(s, 120 + k, OfPart(Sym().stepSwitches[static_cast<size_t>(k - 1)]) != 1);
    // The last argument is tiPtrnLength + 121, so a length value of 15 passes 136.
    if (s) s->GrayOutUserArp(true, 120, OfPart(Sym().tiPtrnLength) + 121);
  }

  // ---- Tab 1 ----
  void Tab1() const {
    if (plug->mLibrarianView) plug->mLibrarianView->mDragEnabled = true;
    Show(&Ravazed::mBankEditMenuLayer);
    Show(IsTI(model) ? &Ravazed::mBankTiRangeLayer : &Ravazed::mBankClassicLayer);
    // A datatype of 1 shows the two multi browsers; any other value shows the singles browsers,
    // with the lower one replaced by the category browser in category mode.
    if (Global(Sym().datatype) == 1) {
      Show({&Ravazed::mUpperMultiBrowserLayer, &Ravazed::mLowerMultiBrowserLayer});
    } else {
      Show({&Ravazed::mCategoryLimitLayer, &Ravazed::mUpperSinglesBrowserLayer});
      Show(plug->mCategoryMode ? &Ravazed::mCategoryBrowserLayer : &Ravazed::mLowerSinglesBrowserLayer);
    }
  }
};

// The overlays and model forms every main-tab switch hides first, in this order.
const std::initializer_list<Layer> kHiddenFirst = {
    &Ravazed::mOsc3ControlOverlayLayer, &Ravazed::mOsc3VolumeOverlayLayer, &Ravazed::mOsc2FmModeOverlayLayer,
    &Ravazed::mFilterBankOverlayLayer,  &Ravazed::mReverb2OverlayLayer,    &Ravazed::mPatchDistOverlayLayer,
    &Ravazed::mPhaserOverlayLayer,      &Ravazed::mDelayModeOverlayLayer,  &Ravazed::mRingModOverlayLayer,
    &Ravazed::mEnvFollowerOverlayLayer, &Ravazed::mSurroundOverlayLayer,   &Ravazed::mEqualizerOverlayLayer,
    &Ravazed::mLfo1AssingOverlayLayer,  &Ravazed::mLfo2AssingOverlayLayer, &Ravazed::mS1dOverlayLayer,
    &Ravazed::mS2sOverlayLayer,         &Ravazed::mS4dOverlayLayer,        &Ravazed::mS5dOverlayLayer,
    &Ravazed::mS6dOverlayLayer,         &Ravazed::mS4to6OverlayLayer,      &Ravazed::mOsc1ModeOverlayLayer,
    &Ravazed::mOsc2ModeOverlayLayer,    &Ravazed::mEnvModeOverlayLayer,    &Ravazed::mOscComOverlayLayer,
    &Ravazed::mChorusOverlayLayer,      &Ravazed::mAnaboostOverlayLayer,   &Ravazed::mDistortionOverlayLayer,
    &Ravazed::mDelayOverlayLayer,       &Ravazed::mSecoutcLayer,           &Ravazed::mSecouttiLayer,
    &Ravazed::mClassicInputsLayer,      &Ravazed::mTiInputsLayer,          &Ravazed::mBankTiRangeLayer,
    &Ravazed::mBankClassicLayer,        &Ravazed::mTiArpOverlayLayer,      &Ravazed::mMiniMixerOverlayerLayer,
};

// Empty when there is no UI config or when v lies outside the named list, so an out-of-range value
// clears the display.
std::string ListEntry(const Ravazed* plug, const char* list, int v) {
  if (!plug->mUIConfig) return "";
  const std::vector<std::string>& texts = plug->mUIConfig->valueList(list);
  return v >= 0 && v < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(v)] : std::string();
}

}  // namespace

// The unnamed int is the index of the parameter that triggered the switch; it is not used here.
void TabSwitchFunctions::mainTabSwitch(Ravazed* plug, int, int tab, int model, int part) {
  if (!plug) return;
  const Switch sw{plug, model, part};
  plug->displayModel(ListEntry(plug, "virusModel", model));
  // Records tab as the root's mSelectedId, which quickTabSwitch and multiDelayView later read back
  // as the current tab.
  Switch::ShowOnly(plug->mRootLayer, tab);
  if (plug->mMiniMixerLayer) plug->mMiniMixerLayer->Hide(tab == 0);
  sw.Hide(kHiddenFirst);
  if (!IsTI(model)) {
    sw.Hide(&Ravazed::mMidivolrxtiLayer);
    sw.Show(&Ravazed::mMidivolrxcLayer);
  } else {
    sw.Hide(&Ravazed::mMidivolrxcLayer);
    sw.Show(&Ravazed::mMidivolrxtiLayer);
    if (model == VirusProtocol::kTIModelFourParts) sw.Show(&Ravazed::mMegaMixerOverlayerLayer);
  }
  sw.Hide({&Ravazed::mUpperSinglesBrowserLayer, &Ravazed::mLowerSinglesBrowserLayer, &Ravazed::mCategoryBrowserLayer,
           &Ravazed::mCategoryLimitLayer, &Ravazed::mUpperMultiBrowserLayer, &Ravazed::mLowerMultiBrowserLayer,
           &Ravazed::mBankEditMenuLayer, &Ravazed::mDelayOverRideLayer, &Ravazed::mRandomizerButtonLayer});
  sw.Show(&Ravazed::mMidiSettingsButtonLayer);
  if (tab == 0) {
    // Back on the multi: its mixer, or what its settings view shows over it. Every other tab hides
    // the mixer's strips, and nothing else shows them again.
    const IParam* settings = sw.Param(Sym().multiSettings);
    // The settings view is on only when the parameter's value is exactly 1.0.
    multiViewLayers(plug, model, tab, settings && settings->mValue == 1.0);
    return;
  }

  sw.Hide({&Ravazed::mMidivolrxtiLayer, &Ravazed::mMidivolrxcLayer, &Ravazed::mMegaMixerOverlayerLayer,
           &Ravazed::mMultiDelayOverlayLayer});
  // Leaving the multi tab turns the settings view off, both on its control and in the parameter
  // itself.
  if (plug->mMultiSettingsControl) plug->mMultiSettingsControl->SetValueFromPlug(0.0);
  if (ControlLayer* mixer = plug->mMultiModeMixerLayer) {
    // With -1 as the selection, every strip of the mixer is hidden.
    mixer->mSelectedId = -1;
    for (ControlLayer* sub : mixer->mSubLayers) sub->Hide(true);
  }
  // Sets 0, clamped into the parameter's range: a range of 0 to 1 gives 0 and a range of 1 to 3
  // gives 1.
  if (IParam* settings = sw.Param(Sym().multiSettings)) settings->mValue = std::max(settings->mMin, std::min(0.0, settings->mMax));

  // The tab layer: the sub-layer of "root" in position tab.
  ControlLayer* root = plug->mRootLayer;
  if (root && tab > 0 && tab < static_cast<int>(root->mSubLayers.size())) {
    // The tab's layer shows the sub-layer whose id equals the part; tab 0 has no per-part layer.
    Switch::ShowOnly(root->mSubLayers[static_cast<size_t>(tab)], part);
  }
  // Tab 1 and the multi tab keep the MIDI settings button; tabs 2 and above trade it for the
  // randomizer.
  if (tab >= 2) {
    sw.Show(&Ravazed::mRandomizerButtonLayer);
    sw.Hide(&Ravazed::mMidiSettingsButtonLayer);
  }
  if (model == VirusProtocol::kTIModelFourParts) sw.Show(&Ravazed::mMiniMixerOverlayerLayer);

  switch (tab) {
    case 1: sw.Tab1(); break;
    case 2: sw.Tab2(); break;
    case 3: sw.Tab3(); break;
    case 4: sw.Tab4(); break;
    case 5: sw.Tab5(); break;
    case 6: sw.Tab6(); break;
    default: break;
  }
}

void TabSwitchFunctions::multiViewLayers(Ravazed* plug, int model, int tab, bool settingsView) {
  if (!plug) return;
  const Switch sw{plug, model, 0};
  // snow marks the four-part TI model, the only one that gets the mini and mega mixer covers.
  const bool ti = IsTI(model), snow = model == VirusProtocol::kTIModelFourParts;
  auto showIf = [&sw](bool show, Layer layer) {
    if (show) {
      sw.Show(layer);
    } else {
      sw.Hide(layer);
    }
  };
  // The settings view only swaps covers: the mixer's strips and selection are left as they are.
  if (settingsView) {
    sw.Hide({&Ravazed::mMidivolrxtiLayer, &Ravazed::mMidivolrxcLayer, &Ravazed::mMegaMixerOverlayerLayer});
    showIf(snow, &Ravazed::mMiniMixerOverlayerLayer);
    showIf(ti, &Ravazed::mMultiDelayOverlayLayer);
    return;
  }
  if (ControlLayer* mixer = plug->mMultiModeMixerLayer) {
    // -1 is stored as the selection and every strip is hidden; the mixer layer itself is then
    // shown.
    Switch::ShowOnly(mixer, -1);
    mixer->Hide(false);
  }
  sw.Hide({ti ? &Ravazed::mMidivolrxcLayer : &Ravazed::mMidivolrxtiLayer, &Ravazed::mMultiDelayOverlayLayer});
  sw.Show(ti ? &Ravazed::mMidivolrxtiLayer : &Ravazed::mMidivolrxcLayer);
  // On tab 0 the mixer's cover holds the part buttons' too.
  showIf(snow && tab != 0, &Ravazed::mMiniMixerOverlayerLayer);
  showIf(snow && tab == 0, &Ravazed::mMegaMixerOverlayerLayer);
}

void TabSwitchFunctions::multiDelayView(Ravazed* plug, int t) {
  ControlLayer* mixer = plug ? plug->mMultiModeMixerLayer : nullptr;
  // This only acts while the multi tab (root id 0) is showing its settings view (the parameter at
  // exactly 1.0).
  if (!mixer || !plug->mRootLayer || plug->mRootLayer->mSelectedId != 0) return;
  const IParam* settings = Switch{plug, 0, 0}.Param(Sym().multiSettings);
  if (!settings || settings->mValue != 1.0) return;
  // t = 2 selects 32, t = 3 or 4 selects 31, and any other value selects 30, which is grayed only
  // for t = 0.
  if (t == 2) {
    mixer->showMultiLayers(32);
  } else if (t == 3 || t == 4) {
    mixer->showMultiLayers(31);
  } else {
    mixer->showMultiLayers(30);
    mixer->GrayOutCustomZone(t == 0, 30);
  }
}

void TabSwitchFunctions::showModel(Ravazed* plug, int model) {
  if (!plug) return;
  const Switch sw{plug, model, plug->mEditedPart};
  if (ControlLayer* mixer = plug->mMultiModeMixerLayer) {
    // TI models gray zones 20 and 30. Classic models clear zone 20 and leave zone 30 to
    // multiDelayView, which acts only in the settings view.
    if (IsTI(model)) {
      mixer->GrayOutCustomZone(true, 20);
      mixer->GrayOutCustomZone(true, 30);
    } else {
      mixer->GrayOutCustomZone(false, 20);
      multiDelayView(plug, sw.Global(Sym().multiDelayType));
    }
  }
  // Redraws the whole tab for the new model, using the main tab stored in its parameter rather
  // than the root layer's selection.
  mainTabSwitch(plug, Sym().virusModel, sw.Global(Sym().mainTab), model, plug->mEditedPart);
}

void TabSwitchFunctions::quickTabSwitch(Ravazed* plug, int, int part, int model, bool sendToDevice) {
  if (!plug) return;
  ControlLayer* root = plug->mRootLayer;
  if (!root) return;
  const int tab = root->mSelectedId;
  // Returns for the multi tab (0), for an index past the root's sub-layers, and for a missing tab
  // layer.
  if (tab <= 0 || tab >= static_cast<int>(root->mSubLayers.size()) || !root->mSubLayers[static_cast<size_t>(tab)])
    return;
  const bool knownPart = part >= 0 && part < kNumParts;
  const Switch sw{plug, model, part};
  if (knownPart) Switch::ShowOnly(root->mSubLayers[static_cast<size_t>(tab)], part);
  // mEditedPart follows the quickTab parameter even when part is out of range, and the method then
  // returns before any selection, message or display.
  plug->mEditedPart = sw.Global(Sym().quickTab);
  if (!knownPart) return;

  switch (tab) {
    case 2: sw.Tab2Selections(); break;
    case 3: sw.Tab3Selection(); break;
    // Same steps as Tab4 without the overlay setup, and with the distortion overlay left alone.
    case 4:
      sw.Tab4Chorus();
      sw.Tab4EnvelopeFollower();
      sw.Tab4Delay();
      sw.Tab4Distortion(false);
      sw.Tab4Character();
      sw.Tab4Last();
      break;
    case 5:
      sw.Tab5Reverb();
      sw.Tab5FilterBank();
      sw.Tab5Inputs();
      sw.Tab5Vocoder();
      break;
    case 6: sw.Tab6(); break;
    default: break;
  }

  // The message is sent only when asked for, and then either for a change made in the editor or,
  // for a change from the device, once the MIDI output is ready.
  if (sendToDevice && (!plug->mChangeFromDevice || plug->mMidiOutputReady)) {
    using VirusProtocol::dataByte;
    const bool ti = IsTI(model);
    // On TI models, parts 2 and above send part - 1 in this byte, so part 5 sends 4; parts 0 and 1
    // and all classic models send 0.
    const int a = ti && part >= 2 ? part - 1 : 0;
    const unsigned char body[] = {0x00, 0x20, 0x33, 0x01, dataByte(sw.Global(Sym().deviceID)), 0x72, dataByte(a),
                                  ti ? VirusProtocol::kParamPartSelectTI : VirusProtocol::kParamPartSelectClassic,
                                  dataByte(part)};
    plug->SendMidiSysex(body, static_cast<int>(sizeof body));
  }

  plug->displayCateg1(ListEntry(plug, "categoryList", sw.OfPart(Sym().categ1)));
  plug->displayCateg2(ListEntry(plug, "categoryList", sw.OfPart(Sym().categ2)));
  // The patch names are a per-part block starting at kPatchName, so part 3 reads kPatchName + 3.
  const IParam* name = sw.Param(Sym().patchName + part);
  plug->displayPatchName(name ? name->GetDisplayText(0) : "");
}
