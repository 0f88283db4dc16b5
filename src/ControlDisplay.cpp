// The value display: one table from parameter index to its display rule (and value list), built
// once from the registry's symbols, and the rules themselves.
#include "ControlDisplay.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <vector>

#include "IControl.h"
#include "IParam.h"
#include "Ravazed.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

// The display rule of a parameter. kPlainNumber is 0, so a default Entry shows the plain number,
// as does any index that no row or run names. format handles the list, predelay, model, FX-master
// and filter-offset rules itself. All the others go to NumericText, which finds the two-state
// rules through kTwoStates.
enum class Rule : unsigned char {
  kPlainNumber = 0,  // every parameter no other row names
  kNeverShown,
  kSignedOffset,
  kKeyfollow,
  kBipolarPercent,
  kPercent,
  kPulseWidth,
  kEqGain,
  kPanorama,
  kPartPan,
  kBalance,
  kOscillatorShape,
  kFilterBalance,
  kFilterBankType,
  kVocoderBalance,
  kRingModulation,
  kMicrophoneAngle,
  kDetuneDown,
  kFilter2Offset,
  kPlusOne,
  kTempo,
  kPriority,
  kEnabled,
  kOnOff,
  kLfoMode,
  kPolarity,
  kSubWaveform,
  kReceiveIgnore,
  kBoost,
  kChorusSpeed,
  kValueList,
  kSendLevel,        // a value list, then " dB" for 1 to 126
  kModel,            // a value list, into the model display
  kMultiPredelay,    // "reverbPredelay" by the multi's reverb type
  kPartPredelay,     // "reverbPredelay" by the part's reverb type or TI reverb mode
  kTIPartPredelay,   // the same for the TI predelays
  kFxMaster,
};

// One slot of the rule table per parameter index. list is read only through ListEntry, by the
// list, send-level, model and predelay rules.
struct Entry {
  Rule rule = Rule::kPlainNumber;
  const char* list = nullptr;  // value list of the list rules
};

// The two texts of a two-state rule (value 1, value 0).
struct TwoState {
  Rule rule;
  const char* one;
  const char* zero;
};
// NumericText's default branch searches this linearly. A value other than 0 or 1 gives "", and so
// does a rule absent here. kOnOff and kBoost both show "OFF" for 0.
const TwoState kTwoStates[] = {
    {Rule::kPriority, "HIGH NOTES", "LOW NOTES"}, {Rule::kEnabled, "ENABLED", "DISABLED"},
    {Rule::kOnOff, "ON", "OFF"},                  {Rule::kLfoMode, "MONOPHONIC", "POLYPHONIC"},
    {Rule::kPolarity, "POSITIVE", "NEGATIVE"},    {Rule::kSubWaveform, "TRIANGLE", "SQUARE"},
    {Rule::kReceiveIgnore, "RECEIVE", "IGNORE"},  {Rule::kBoost, "BOOST", "OFF"},
};

// One row of the rule tables: symbols, and whether only the first member (part 1) of a per-part
// block takes the rule.
struct Row {
  Rule rule;
  const char* list;
  // Each symbol is looked up in the parameter registry. A symbol the registry lacks is skipped,
  // and nothing is written for it.
  std::vector<const char*> symbols;
  // When true, only the block's first index takes the rule and the other members keep what they
  // had; kArpNoteHold, for example, is on/off for part 1 only.
  bool firstMemberOnly = false;
};

// This is a function-local static, so the vector is built on the first call and kept. RuleTable
// applies the rows in this order, so when two rows name one symbol the later row wins.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {Rule::kSignedOffset, nullptr,
       {"kPartDetune", "kPartVolume", "kOscillator3Semi", "kOscillator1Semi", "kOscillator2Semi", "kUniLfoPhase",
        "kNoiseColor", "kOscVolume", "kFilter1KeyF", "kFilter2KeyF", "kFilterEST", "kAmpEST", "kLfo1Contour",
        "kLfo2Contour", "kEnvFG", "kDelayColor", "kReverbColor", "kTranspose", "kSlot1Dest1Amnt", "kSlot2Dest1Amnt",
        "kSlot2Dest2Amnt", "kSlot3Dest1Amnt", "kSlot3Dest2Amnt", "kSlot3Dest3Amnt", "kSlot4Dest1Amnt",
        "kSlot5Dest1Amnt", "kSlot6Dest1Amnt", "kVocCarFreq", "kVocModOffset", "kArpNoteLength", "kSlot1Dest2Amnt",
        "kSlot1Dest3Amnt", "kSlot2Dest3Amnt", "kSlot4Dest2Amnt", "kSlot4Dest3Amnt", "kSlot5Dest2Amnt",
        "kSlot5Dest3Amnt", "kSlot6Dest2Amnt", "kSlot6Dest3Amnt", "kEnv3SuT", "kEnv4SuT", "kOsc1ForShft",
        "kOsc2ForShft", "kTIRvbColor", "kFilterBFreq", "kFilterBPhase", "kFilterBShpL", "kFilterBShpR",
        "kKbdTranspose", "kMultiDelayColor", "kMultiReverbColor", "kBendUp", "kBendDown", "kSecondaryOutBal",
        "kUniLfoPhaseTI"}},
      {Rule::kKeyfollow, nullptr, {"kOscillator1KeyF", "kOscillator2KeyF"}},
      {Rule::kBipolarPercent, nullptr,
       {"kLfo2Amount", "kLfo1Amount", "kPhaserFB", "kOscillator2EnvFM", "kOscillator2EnvOsc2", "kLfo1Osc1",
        "kLfo1Osc2", "kLfo1PW1n2", "kLfo1Reso1n2", "kLfo1FilterGain", "kLfo2Filter1", "kLfo2Filter2",
        "kLfo2Shape1n2", "kLfo2FMAmnt", "kLfo2Pan", "kChorusFeedback", "kVeloOsc1Shape", "kVeloOsc2Shape",
        "kVeloPulseWidth", "kVeloFMAmount", "kVeloFilter1Env", "kVeloFilter2Env", "kVeloReso1", "kVeloReso2",
        "kVeloVolume", "kVeloPanning", "kVocCarSprd", "kVocModSprd", "kChorusLoHiBal", "kTIDistortionTone"}},
      {Rule::kPercent, nullptr,
       {"kPunchIntensity", "kLfo3KeyFollow", "kLfo3Amount", "kAnalogBoostIntensity", "kDistortionIntensity",
        "kPhaserMix", "kPhaserDepth", "kOscillator2FMAmnt", "kUniPanSpread", "kFilter1EnvAmnt", "kFilter2EnvAmnt",
        "kFilterES", "kAmpES", "kLfo1Keyfollow", "kLfo2Keyfollow", "kChorusDepth", "kDelayFeedback", "kDelayDepth",
        "kReverbFeedback", "kReverbDamping", "kEnv3Sus", "kEnv4Sus", "kTIRvbDamping", "kTIRvbFeedback", "kChorusMix",
        "kDistTrebleB", "kDistHiCut", "kFilterBMix", "kMultiDelayFeedback", "kMultiReverbDamping",
        "kMultiReverbFeedback", "kTIUnisonSpread", "kTIDistortionMix", "kTIDistortionQuality"}},
      {Rule::kPulseWidth, nullptr, {"kOscillator1PW", "kOscillator2PW"}},
      {Rule::kEqGain, nullptr, {"kEQLowGain", "kEQMidGain", "kEQHiGain"}},
      {Rule::kPanorama, nullptr, {"kPanorama"}},
      {Rule::kPartPan, nullptr, {"kPartPan"}},
      {Rule::kBalance, nullptr, {"kOsc1n2Balance"}},
      {Rule::kOscillatorShape, nullptr, {"kOscillator1Shape", "kOscillator2Shape"}},
      {Rule::kFilterBalance, nullptr, {"kFilterBalance"}},
      {Rule::kFilterBankType, nullptr, {"kFilterBTypeKnob"}},
      {Rule::kVocoderBalance, nullptr, {"kVocSrcBalance"}},
      {Rule::kRingModulation, nullptr, {"kInputRingMod"}},
      {Rule::kMicrophoneAngle, nullptr, {"kChorusMic"}},
      {Rule::kDetuneDown, nullptr, {"kOscillator3Detune"}},
      {Rule::kFilter2Offset, nullptr, {"kFilter2Cutoff"}},
      {Rule::kPlusOne, nullptr, {"kArpOctRange", "kGlobalMIDIch", "kPartMidiChannel", "kTIPtrnLength", "kVocBands"}},
      {Rule::kTempo, nullptr, {"kTempoClassic", "kTempoTI"}},
      {Rule::kPriority, nullptr, {"kPartPriority"}},
      {Rule::kEnabled, nullptr,
       {"kSystemDelayEnable", "kArpOnOffSW", "kPartHoldPdlEnable", "kPartReceiveVol", "kPartProgChange",
        "kPartEnable"}},
      {Rule::kOnOff, nullptr,
       {"kOscillatorsSync", "kFilter1n2CutLink", "kFilter1n2AdjLink", "kLfo1EnvMode", "kLfo2EnvMode", "kVocCtrlLink",
        "kArpMIDIout", "kKbdLocal", "kKbdAftertouchSens", "kLfo2FilterLinkSW", "kLfo1OscLinkSW"}},
      {Rule::kOnOff, nullptr, {"kArpNoteHold"}, true},
      {Rule::kReceiveIgnore, nullptr, {"kProgramRx", "kVolumeRx"}},
      {Rule::kLfoMode, nullptr, {"kLfo1Mode", "kLfo2Mode", "kLfo3Mode"}},
      {Rule::kPolarity, nullptr, {"kFilter1EnvPolarity", "kFilter2EnvPolarity"}},
      {Rule::kSubWaveform, nullptr, {"kSubWaveform"}},
      {Rule::kBoost, nullptr, {"kInputGainBtn", "kInputPhonoBtn", "kTIInputPhonoBtn"}},
      {Rule::kChorusSpeed, nullptr, {"kChorusSpeed"}},
      {Rule::kValueList, "arpMode", {"kArpMode"}},
      {Rule::kValueList, "arpModeTI", {"kArpModeTI"}},
      {Rule::kValueList, "arpPattern", {"kArpPattern"}},
      {Rule::kValueList, "arpResolution", {"kArpResolution"}},
      {Rule::kValueList, "arpResolutionTI", {"kArpResolutionTI"}},
      {Rule::kValueList, "arpSwing", {"kArpNoteSwing"}},
      {Rule::kValueList, "bendScaleList", {"kBendScale"}},
      {Rule::kValueList, "categoryList", {"kCateg1", "kCateg2"}},
      {Rule::kValueList, "characterMode", {"kCharacterMode"}},
      {Rule::kValueList, "chorusMode", {"kChorusMode"}},
      {Rule::kValueList, "chorusWaveforms", {"kChorusWaveform", "kDelayWaveform", "kMultiDelayWaveform"}},
      {Rule::kValueList, "classicWave", {"kOscillator1Wave", "kOscillator2Wave"}},
      {Rule::kValueList, "clockRx", {"kClockSource"}},
      {Rule::kValueList, "controlAssign", {"kKbdAssignModwheel", "kKbdAssignPedal1", "kKbdAssignPedal2"}},
      {Rule::kValueList, "delayClock",
       {"kDelayClock", "kReverbClock", "kTIRvbClock", "kMultiDelayClock", "kMultiReverbClock"}},
      {Rule::kValueList, "delayMS", {"kDelayTime", "kMultiDelayTime"}},
      {Rule::kValueList, "delayReverbType", {"kSendType", "kMultiDelayType"}},
      {Rule::kValueList, "deviceID", {"kDeviceID"}},
      {Rule::kValueList, "envelopeView", {"kEnvelopeView"}},
      {Rule::kValueList, "eqHiFreq", {"kEQHiFreq"}},
      {Rule::kValueList, "eqLowFreq", {"kEQLowFreq"}},
      {Rule::kValueList, "eqMidFreq", {"kEQMidFreq"}},
      {Rule::kValueList, "eqMidQ", {"kEQMidQ"}},
      {Rule::kValueList, "filter1Type", {"kFilter1Type"}},
      {Rule::kValueList, "filter2Type", {"kFilter2Type"}},
      {Rule::kValueList, "filterBankPoles", {"kFilterBPoles"}},
      {Rule::kValueList, "filterBankType", {"kFilterBType"}},
      {Rule::kValueList, "filterRouting", {"kFilterRouting"}},
      {Rule::kValueList, "filterSaturation", {"kFilterSaturation"}},
      {Rule::kValueList, "fmMode", {"kOscillator2FmMode"}},
      {Rule::kValueList, "fmMode2", {"kFmMode2"}},
      {Rule::kSendLevel, "fxSendLevels", {"kEffectSend", "kTIRvbSend"}},
      {Rule::kValueList, "inputList", {"kVocModInput", "kInputList"}},
      {Rule::kValueList, "inputList2", {"kInputFollowerMode"}},
      {Rule::kValueList, "inputListTI", {"kTIInputList"}, true},
      {Rule::kValueList, "inputMode", {"kInputMode"}, true},
      {Rule::kValueList, "inputModeTI", {"kTIInputMode"}, true},
      {Rule::kValueList, "keyboardMode", {"kKdbMode"}},
      {Rule::kValueList, "keyList", {"kFilterKeyfollowBase", "kPartNoteLow", "kPartNoteHigh"}},
      {Rule::kValueList, "keyModeList", {"kKeyMode"}},
      {Rule::kValueList, "knobMode", {"kKnobMode"}},
      {Rule::kValueList, "ledMode", {"kLedMode"}},
      {Rule::kValueList, "lfo3Assign", {"kLfo3Assign"}},
      {Rule::kValueList, "lfoAssign",
       {"kLfo1Assign", "kLfo2Assign", "kSlot1Dest1", "kSlot1Dest2", "kSlot1Dest3", "kSlot2Dest1", "kSlot2Dest2",
        "kSlot2Dest3", "kSlot3Dest1", "kSlot3Dest2", "kSlot3Dest3", "kSlot4Dest1", "kSlot4Dest2", "kSlot4Dest3",
        "kSlot5Dest1", "kSlot5Dest2", "kSlot5Dest3", "kSlot6Dest1", "kSlot6Dest2", "kSlot6Dest3"}},
      {Rule::kValueList, "lfoAssignTI",
       {"kLfo1AssignTI", "kLfo2AssignTI", "kSlot1Dest1TI", "kSlot1Dest2TI", "kSlot1Dest3TI", "kSlot2Dest1TI",
        "kSlot2Dest2TI", "kSlot2Dest3TI", "kSlot3Dest1TI", "kSlot3Dest2TI", "kSlot3Dest3TI", "kSlot4Dest1TI",
        "kSlot4Dest2TI", "kSlot4Dest3TI", "kSlot5Dest1TI", "kSlot5Dest2TI", "kSlot5Dest3TI", "kSlot6Dest1TI",
        "kSlot6Dest2TI", "kSlot6Dest3TI"}},
      {Rule::kValueList, "lfoShapes", {"kLfo1Shape", "kLfo2Shape", "kLfo3Shape"}},
      {Rule::kValueList, "midiClock", {"kLfo1Clock", "kLfo2Clock", "kLfo3Clock"}},
      {Rule::kValueList, "midiDestination", {"kMIDIDestination"}},
      {Rule::kValueList, "modSources",
       {"kMM1Source", "kMM2Source", "kMM3Source", "kMM4Source", "kMM5Source", "kMM6Source"}},
      {Rule::kValueList, "modSourcesTI",
       {"kMM1SourceTI", "kMM2SourceTI", "kMM3SourceTI", "kMM4SourceTI", "kMM5SourceTI", "kMM6SourceTI"}},
      {Rule::kValueList, "osc3Waveform", {"kOscillator3Waveform"}},
      {Rule::kValueList, "oscillatorMode", {"kOsc1Mode", "kOsc2Mode"}},
      {Rule::kValueList, "outputList1", {"kPartOutput", "kEffectsOutput"}},
      {Rule::kValueList, "outputList2", {"kSecondaryOutput"}},
      {Rule::kValueList, "outputList2TI", {"kTISecondaryOut"}, true},
      {Rule::kValueList, "patchDistortion", {"kPatchDistortion"}},
      {Rule::kValueList, "patchDistortTI", {"kPatchDistortTI"}},
      {Rule::kValueList, "reverbMode", {"kTIRvbMode"}},
      {Rule::kMultiPredelay, "reverbPredelay", {"kMultiReverbPreDelay"}},
      {Rule::kPartPredelay, "reverbPredelay", {"kReverbPredelay"}},
      {Rule::kTIPartPredelay, "reverbPredelay", {"kTIRvbPreDly", "kTIRvbPreDlySR", "kTIRvbPreDlyLR", "kTIRvbPreDlyHall"}},
      {Rule::kValueList, "reverbType", {"kReverbType", "kTIRvbType", "kMultiReverbType"}},
      {Rule::kValueList, "smoothModeList", {"kSmoothMode"}},
      {Rule::kValueList, "smoothModeListTI", {"kSmoothModeTI"}},
      {Rule::kValueList, "softKnobDestination", {"kSoftKnob1Func", "kSoftKnob2Func"}},
      {Rule::kValueList, "softKnobDestinationTI", {"kSoftKnob1FuncTI", "kSoftKnob2FuncTI", "kSoftKnob3FuncTI"}},
      {Rule::kValueList, "softKnobName", {"kSoftKnob1Name", "kSoftKnob2Name"}},
      {Rule::kValueList, "softKnobNameTI", {"kSoftKnob1NameTI", "kSoftKnob2NameTI", "kSoftKnob3NameTI"}},
      {Rule::kValueList, "speakerDistance", {"kChorusDistance"}},
      {Rule::kValueList, "tiDelayClock", {"kDelayClockLeft", "kDelayClockRight"}},
      {Rule::kValueList, "tiDelayRatio", {"kDelayRatio"}},
      {Rule::kValueList, "tiDelays", {"kTISendType"}},
      {Rule::kValueList, "tiDelayType", {"kTIDelayMode"}},
      {Rule::kValueList, "tiWaveform", {"kOsc1Wavetable", "kOsc2Wavetable"}},
      {Rule::kValueList, "unisonMode", {"kUnisonMode"}},
      {Rule::kValueList, "unisonModeTI", {"kTIUnisonVoices"}},
      {Rule::kModel, "virusModel", {"kVirusModel"}},
      {Rule::kValueList, "vocoderMode", {"kVocMode"}},
      {Rule::kFxMaster, nullptr, {"kCopyDelay"}},
      // Never shown.
      {Rule::kNeverShown, nullptr,
       {"kOverrideTempo", "kOverrideSettings", "kBankSelection", "kPatchSelection", "kMultiName", "kPatchName",
        "kDeviceID_old", "kDisableSynthData", "kDeviceOutSelection", "kDeviceInSelection", "kBankEditUnsaved",
        "kCancelDataRequest", "kLibSyncTimer", "kPatchUp", "kPatchDown", "kPatchRename", "kDatatype",
        "kRefreshFolders", "kPatchSelectionListUpper", "kPatchSelectionListLower", "kLibSyncFromHw", "kLibSyncToHw",
        "kFirstRunExit", "kDisplayAboutWindow", "kExitAboutWindow", "kLibUpperPreviousBank", "kLibLowerPreviousBank",
        "kLibUpperNextBank", "kLibLowerNextBank", "kRandomize"}},
  };
  return rows;
}

// Runs of consecutive symbols that take one rule: first symbol, last symbol (whole blocks).
struct SymbolRun {
  Rule rule;
  const char* first;
  const char* last;
};
// Each run covers every index from the first symbol's first member to the last symbol's last
// member. It therefore depends on the registry listing these symbols next to each other. Runs are
// applied after the rows and override them.
const SymbolRun kRuns[] = {
    {Rule::kOnOff, "kTIPtrnStepOnOff01", "kTIPtrnStepOnOff32"},
    {Rule::kOnOff, "kSectionLockPart", "kSectionLockSoftKnobs"},
    {Rule::kNeverShown, "kControlLibrary", "kStoreSingleData"},
    {Rule::kNeverShown, "kFxCopyTrigger", "kLibrarianArea"},
};

// Built once by RuleTable and only read afterwards. entries and blockBase both have kNumParams
// slots.
struct Table {
  std::vector<Entry> entries;
  // The symbols the rules consult, resolved once.
  int multiReverbType = -1, reverbType = -1, tiRvbMode = -1, filter1n2CutLink = -1;
  std::vector<int> blockBase;  // per index: the first index of its per-part block, or -1
};

// Returns the index of a symbol's first member, or -1 when FindParamSymbolRow finds no row.
// ParamInt turns an index of -1 into 0.
int Index(const char* symbol) {
  const ParamSymbolRow* row = FindParamSymbolRow(symbol);
  return row ? row->index : -1;
}

// C++ runs the initialising lambda once, even if several threads make the first call together, and
// every later call returns the same table. The three passes (block bases, then rows, then runs)
// decide by their order which rule wins.
const Table& RuleTable() {
  static const Table table = [] {
    Table t;
    // Every slot starts as Entry{}, that is kPlainNumber with no list.
    t.entries.resize(RavazedParam::kNumParams);
    t.blockBase.assign(RavazedParam::kNumParams, -1);
    for (const ParamSymbolRow& row : kParamSymbolRows) {
      // A single parameter keeps blockBase -1, which format treats as part 0.
      if (row.count <= 1) continue;
      // A block of count 16 at index 200 gives blockBase 200 for indices 200 to 215. Members at or
      // past kNumParams are skipped.
      for (int p = 0; p < row.count && row.index + p < RavazedParam::kNumParams; ++p)
        t.blockBase[static_cast<size_t>(row.index + p)] = row.index;
    }
    // Writes rule and list into count slots starting at first. It skips indices below 0, stops at
    // kNumParams, and overwrites whatever an earlier call wrote.
    auto set = [&](int first, int count, Rule rule, const char* list) {
      for (int i = first; i < first + count && i < RavazedParam::kNumParams; ++i) {
        if (i < 0) continue;
        t.entries[static_cast<size_t>(i)] = Entry{rule, list};
      }
    };
    for (const Row& r : Rows()) {
      for (const char* symbol : r.symbols) {
        const ParamSymbolRow* row = FindParamSymbolRow(symbol);
        // A symbol the registry lacks leaves its slots alone. Otherwise the write covers the whole
        // block, or only its first index when firstMemberOnly is set.
        if (!row) continue;
        set(row->index, r.firstMemberOnly ? 1 : row->count, r.rule, r.list);
      }
    }
    for (const SymbolRun& run : kRuns) {
      const ParamSymbolRow* first = FindParamSymbolRow(run.first);
      const ParamSymbolRow* last = FindParamSymbolRow(run.last);
      // The count runs from first's index to the end of last's block. For example, first at 100
      // and last at 130 with count 2 give 32 slots, 100 to 131. A run is skipped unless both
      // symbols are found.
      if (first && last) set(first->index, last->index + last->count - first->index, run.rule, nullptr);
    }
    // These are resolved here, so format does not have to search the registry on every change.
    t.multiReverbType = Index("kMultiReverbType");
    t.reverbType = Index("kReverbType");
    t.tiRvbMode = Index("kTIRvbMode");
    t.filter1n2CutLink = Index("kFilter1n2CutLink");
    return t;
  }();
  return table;
}

// v: the value truncated toward zero, held inside the int range (not a number counts as 0).
int Truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

int Trunc(double e) { return Truncated(e); }

std::string Num(long long n) { return std::to_string(n); }

// Returns entry v of the named value list from the panel description, as a copy. It gives "" when
// there is no UI configuration or no list name, or when v is negative or past the list's end.
std::string ListEntry(const Ravazed* plug, const char* list, int v) {
  if (!plug->mUIConfig || !list) return "";
  const std::vector<std::string>& texts = plug->mUIConfig->valueList(list);
  return v >= 0 && v < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(v)] : std::string();
}

// Reads the current value of another parameter, truncated as Truncated does. An index outside the
// plug-in's parameters, such as -1 for a symbol that was not found, reads as 0.
int ParamInt(const Ravazed* plug, int idx) {
  return idx >= 0 && idx < plug->NParams() ? Truncated(plug->GetParam(idx)->mValue) : 0;
}

// Three-point rules: the texts of 0, 64 and 127, and the two sides between.
std::string SignedOffset(int v, bool keyfollow) {
  if (keyfollow && v == 96) return "NORMAL";
  if (v == 64) return "0";
  if (v >= 0 && v <= 63) return Num(v - 64);
  if (v >= 65 && v <= 127) return "+" + Num(v - 64);
  return "";
}

// mode is the value of the consulted reverb type or reverb mode. Mode 0 always takes the list
// entry. Modes 1 to 3 replace the entry with a fixed text from a threshold upward: with mode 2, v
// 60 gives "300.0 ms" while v 40 gives list entry 40. Any other mode gives "".
std::string Predelay(const Ravazed* plug, const char* list, int mode, int v) {
  switch (mode) {
    case 0: return ListEntry(plug, list, v);
    case 1: return v >= 74 ? "400.0 ms" : ListEntry(plug, list, v);
    case 2: return v >= 55 ? "300.0 ms" : ListEntry(plug, list, v);
    case 3: return v >= 28 ? "150.0 ms" : ListEntry(plug, list, v);
    default: return "";
  }
}

// Quarter-dB steps around 64, printed with ostringstream's default precision: 72 gives "2 dB", 62
// gives "-0.5 dB" and 0 gives "-16 dB".
std::string EqGain(int v) {
  std::ostringstream s;
  s << (static_cast<double>(v) - 64) * 0.25 << " dB";
  return s.str();
}

// The text of the numeric and fixed-text rules.
std::string NumericText(Rule rule, int v, double r) {
  const bool low = v >= 1 && v <= 63, high = v >= 65 && v <= 126;
  switch (rule) {
    case Rule::kSignedOffset: return SignedOffset(v, false);
    case Rule::kKeyfollow: return SignedOffset(v, true);
    // In the low half, 32 gives Trunc(50) - 100, so "-50%". In the high half, 96 gives Trunc(50),
    // so "50%".
    case Rule::kBipolarPercent:
      if (v == 0) return "-100%";
      if (v == 127) return "100%";
      if (v == 64) return "0 %";
      if (low) return Num(Trunc(v / 1.28 * 2) - 100) + "%";
      if (high) return Num(Trunc((v - 64) / 1.28 * 2)) + "%";
      return "";
    // A plain v / 1.28, so 32 gives "25%".
    case Rule::kPercent:
      if (v == 0) return "0%";
      if (v == 127) return "100%";
      if (v == 64) return "50%";
      return Num(Trunc(v / 1.28)) + "%";
    // Maps 0 to 127 onto 50% to 100%: 32 gives Trunc(62.5), so "62%".
    case Rule::kPulseWidth:
      if (v == 0) return "50%";
      if (v == 127) return "100%";
      if (v == 64) return "75%";
      return Num(Trunc(v / 1.28 * 0.5 + 50)) + "%";
    case Rule::kEqGain: return EqGain(v);
    // Moves 1.55% per step away from the centre: 32 gives Trunc(49.6), so "LEFT 49%", and 96 gives
    // "RIGHT 49%". kPartPan reserves 0 for "OFF" and shows 1 as full left.
    case Rule::kPanorama:
    case Rule::kPartPan:
      if (rule == Rule::kPartPan && v == 0) return "OFF";
      if (rule == Rule::kPartPan && v == 1) return "LEFT 100%";
      if (v == 127) return "RIGHT 100%";
      if (v == 64) return "< CENTER >";
      if (v == 0) return "LEFT 100%";
      if (low) return "LEFT " + Num(Trunc((v - 64) * -1.55)) + "%";
      if (high) return "RIGHT " + Num(Trunc((v - 64) * 1.55)) + "%";
      return "";
    // Uses the same scale as the pan rules, with a sign instead of a side: 32 gives "-49%" and 96
    // gives "49%".
    case Rule::kBalance:
      if (v == 127) return "100%";
      if (v == 64) return "< CENTER >";
      if (v == 0) return "-100%";
      if (low) return "-" + Num(Trunc((v - 64) * -1.55)) + "%";
      if (high) return Num(Trunc((v - 64) * 1.55)) + "%";
      return "";
    // Two cross-fades that meet at 64. 32 gives p 50, so "WAVE 50%:SAW 50%", and 96 gives "SAW
    // 50%:PLS 50%".
    case Rule::kOscillatorShape: {
      if (v == 0) return "WAVEFORM";
      if (v == 127) return "PULSE";
      if (v == 64) return "SAWTOOTH";
      if (low) {
        const int p = Trunc(v / 1.28 * 2);
        return "WAVE " + Num(100 - p) + "%:SAW " + Num(p) + "%";
      }
      if (high) {
        const int q = Trunc((v - 64) / 1.28 * 2);
        return "SAW " + Num(100 - q) + "%:PLS " + Num(q) + "%";
      }
      return "";
    }
    // A single cross-fade over the whole range, computed from r. 32 gives p 25, so "F1 75% : F2
    // 25%", and 96 gives "F1 25% : F2 75%".
    case Rule::kFilterBalance: {
      if (v == 0) return "FILTER 1 100%";
      if (v == 127) return "FILTER 2 100%";
      if (v == 64) return "F1 50% : F2 50%";
      if (low || high) {
        const int p = Trunc(r / 1.28);
        return "F1 " + Num(100 - p) + "% : F2 " + Num(p) + "%";
      }
      return "";
    }
    // The same two cross-fades as kOscillatorShape, but computed from r. 32 gives "LP 50% : BP
    // 50%" for the bank and "CARR 50%:VOC 50%" for the vocoder.
    case Rule::kFilterBankType:
    case Rule::kVocoderBalance: {
      const bool bank = rule == Rule::kFilterBankType;
      if (v == 0) return bank ? "LOWPASS 100%" : "CARRIER";
      if (v == 127) return bank ? "HIPASS 100%" : "MODULATOR";
      if (v == 64) return bank ? "BANDPASS" : "VOCODER";
      if (low) {
        const int p = Trunc(r / 1.28 * 2);
        return bank ? "LP " + Num(100 - p) + "% : BP " + Num(p) + "%" : "CARR " + Num(100 - p) + "%:VOC " + Num(p) + "%";
      }
      if (high) {
        const int q = Trunc((r - 64) / 1.28 * 2);
        return bank ? "BP " + Num(100 - q) + "% : HP " + Num(q) + "%" : "VOC " + Num(100 - q) + "%:MOD " + Num(q) + "%";
      }
      return "";
    }
    // The low half shows the ring-mod amount alone (32 gives "RINGMOD 50%"); the high half
    // cross-fades from ring mod to the input.
    case Rule::kRingModulation: {
      if (v == 0) return "OFF";
      if (v == 127) return "INPUT";
      if (v == 64) return "RINGMOD";
      if (low) return "RINGMOD " + Num(Trunc(r / 1.28 * 2)) + "%";
      if (high) {
        const int q = Trunc((r - 64) / 1.28 * 2);
        return "RING " + Num(100 - q) + "%:IN " + Num(q) + "%";
      }
      return "";
    }
    // 3.6 per 1.28 steps. 32 gives Trunc(90) - 180 = -90 and 96 gives 90, each followed by
    // kDegree.
    case Rule::kMicrophoneAngle: {
      static const char* const kDegree = "\xC2\xB0";
      if (v == 0) return std::string("-180") + kDegree;
      if (v == 127) return std::string("180") + kDegree;
      if (v == 64) return std::string("0 ") + kDegree;
      if (low) return Num(Trunc(r / 1.28 * 3.6) - 180) + kDegree;
      if (high) return Num(Trunc((r - 64) / 1.28 * 3.6)) + kDegree;
      return "";
    }
    // Shows v negated: 5 gives "-5", and a negative v gives "".
    case Rule::kDetuneDown:
      if (v == 0) return "0";
      return v > 0 ? "-" + Num(v) : "";
    // A 0-based value shown 1-based: 0 gives "1".
    case Rule::kPlusOne: return Num(static_cast<long long>(v) + 1);
    // Adds an offset of 63: 57 gives "120 BPM".
    case Rule::kTempo: return Num(static_cast<long long>(v) + 63) + " BPM";
    // Only 0 shows "Slow"; every other value, negatives included, shows "Fast".
    case Rule::kChorusSpeed: return v == 0 ? "Slow" : "Fast";
    default:
      for (const TwoState& s : kTwoStates)
        if (s.rule == rule) return v == 1 ? s.one : v == 0 ? s.zero : "";
      return "";
  }
}

void Write(ITextControl* display, const std::string& text) {
  if (display) display->SetTextFromPlug(text);
}

}  // namespace

// Rounds by printf's rules rather than truncating, so 2.6 gives "3". format always passes an int
// that is already truncated, so there the text equals v.
std::string ControlDisplay::getValueString(double value) {
  char text[50];  // "%.0f" of any double, cut to 49 characters
  std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// The plug-in's own version forwards here, so both give the same text.
std::string Ravazed::getValueString(double value) { return ControlDisplay::getValueString(value); }

// Works in steps: the bounds and never-shown checks, then the host-playing part filter, then the
// rule. kPlainNumber, kFxMaster, kModel and the unlinked kFilter2Offset return early without the "
// [v]" suffix. Every other rule ends as "text [v]".
ControlDisplay::Texts ControlDisplay::format(Ravazed* plug, int paramIdx, double value, bool hostPlaying) {
  Texts out;
  // Checked against both counts, because entries has kNumParams slots while plug->NParams() bounds
  // GetParam.
  if (!plug || paramIdx < 0 || paramIdx >= plug->NParams() || paramIdx >= RavazedParam::kNumParams) return out;
  const Table& table = RuleTable();
  const Entry entry = table.entries[static_cast<size_t>(paramIdx)];
  // Until mPanelReady is set, nothing is shown, so changes made during start-up leave every
  // display untouched.
  if (entry.rule == Rule::kNeverShown || !plug->mPanelReady) return out;

  const std::string name = plug->GetParam(paramIdx)->GetNameForHost();
  // With edited part 0 the prefix is "[1]", so a name such as "[2] Cutoff" hides the change. An
  // empty name skips this filter.
  if (hostPlaying && !name.empty()) {
    const std::string prefix = "[" + std::to_string(plug->mEditedPart.load() + 1) + "]";
    if (name.compare(0, prefix.size(), prefix) != 0) return out;
  }
  out.shown = true;
  out.line1 = name;

  // The rules work on the value truncated toward zero (63.9 shows as 63). NumericText also
  // receives the raw value for the rules that compute from r.
  const int v = Truncated(value);
  // part is the offset inside this parameter's per-part block; index 203 in a block starting at
  // 200 gives part 3. It is used to read the same part's member of a consulted block, and a single
  // parameter gives 0.
  const int base = table.blockBase[static_cast<size_t>(paramIdx)];
  const int part = base >= 0 ? paramIdx - base : 0;
  std::string text;
  switch (entry.rule) {
    // Only the number, with no bracketed copy: 42 gives "42".
    case Rule::kPlainNumber:
      out.line2Written = true;
      out.line2 = getValueString(v);
      return out;
    // Replaces the first line and leaves the second untouched: 0 gives "Part 1 used as FX Master".
    case Rule::kFxMaster:
      out.line1 = "Part " + std::to_string(static_cast<long long>(v) + 1) + " used as FX Master";
      return out;
    // Writes only the model display; the first line still shows the name.
    case Rule::kModel:
      out.modelWritten = true;
      out.model = ListEntry(plug, entry.list, v);
      return out;
    // Reads the same part's kFilter1n2CutLink, and unless it is 1 the value shows as a plain
    // number. When it is 1, 70 gives "6 [70]" and 60 gives "-4 [60]".
    case Rule::kFilter2Offset:
      if (ParamInt(plug, table.filter1n2CutLink + part) != 1) {
        out.line2Written = true;
        out.line2 = getValueString(v);
        return out;
      }
      out.line1 = "Filter 2 Offset";
      text = v == 64 ? "0" : (v >= 0 && v <= 63) ? "-" + std::to_string(64 - v) : (v >= 65 && v <= 127) ? std::to_string(v - 64) : "";
      break;
    case Rule::kValueList: text = ListEntry(plug, entry.list, v); break;
    // " dB" is added only for 1 to 126, so the list entries for 0 and 127 show alone.
    case Rule::kSendLevel:
      text = ListEntry(plug, entry.list, v);
      if (v >= 1 && v <= 126) text += " dB";
      break;
    // The mode is the multi's kMultiReverbType, a single value, so no part offset is added.
    case Rule::kMultiPredelay: text = Predelay(plug, entry.list, ParamInt(plug, table.multiReverbType), v); break;
    case Rule::kPartPredelay:
    case Rule::kTIPartPredelay: {
      int mode = 0;
      // An mVirusModel above 4 picks the TI modes: kReverbPredelay then always uses mode 0, and
      // the TI predelays follow the same part's kTIRvbMode. At 4 or below, both follow the same
      // part's kReverbType.
      if (plug->mVirusModel > 4) {
        mode = entry.rule == Rule::kPartPredelay ? 0 : ParamInt(plug, table.tiRvbMode + part);
      } else {
        mode = ParamInt(plug, table.reverbType + part);
      }
      text = Predelay(plug, entry.list, mode, v);
      break;
    }
    // Every remaining rule, the two-state ones included, is formatted by NumericText.
    default: text = NumericText(entry.rule, v, value); break;
  }
  out.line2Written = true;
  // For example "LEFT 49% [32]". An empty text still gives " [32]".
  out.line2 = text + " [" + std::to_string(v) + "]";
  return out;
}

// Formats first and writes afterwards, so a change that is not shown touches no display. line1 is
// written whenever the change is shown; line2 and the model display only when their flags are set.
void ControlDisplay::controlDisplay(Ravazed* plug, int paramIdx, double value, bool hostPlaying) {
  const Texts t = format(plug, paramIdx, value, hostPlaying);
  if (!t.shown) return;
  Write(plug->mStatusLine1, t.line1);
  if (t.line2Written) Write(plug->mStatusLine2, t.line2);
  if (t.modelWritten) Write(plug->mModelDisplay, t.model);
}
