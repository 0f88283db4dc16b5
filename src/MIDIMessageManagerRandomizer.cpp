// The part randomizer: the random table, the reduction of an entry into a parameter's range, and
// the walk over the unlocked sections of a part.
#include "MIDIMessageManagerRandomizer.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"

namespace Randomizer {

namespace {

using L = SectionLock;

// The table as written: groups separated by ";" take consecutive slots from the first one;
// parameters joined by "/" share a slot; "*" marks a shared delay parameter, "^" a derived value.
struct SectionText {
  L lock;
  // Absolute index of the random-table slot the first ";" group takes; later groups take the
  // following slots, so kMixer's five groups at 40 use slots 40 to 44 and kFilters starts at 45.
  int firstSlot;
  // Spaces around names are trimmed, and a group whose names all fail to resolve still uses up its
  // slot.
  const char* groups;
};

// Array order is the order sections() returns and randomizePatchSettings walks; slots are
// absolute, so kSoftKnobs at 365 is walked before kEnv3 at 355. The arp entry takes 8 groups from
// 153 to 160, then 96 step slots from 161 to 256, which is why kVelAmount starts at 257.
const SectionText kSectionTexts[] = {
    {L::kOscillators, 0,
     "kOscillator1Shape/kOsc1Density/kOsc1Index; kOscillator1PW/kOsc1PulseWidth/kOsc1LocalD; "
     "kOscillator1Wave/kOsc1Wavetable; kOscillator1Semi; kOscillator1KeyF; kOscillator2Shape/kOsc2Density/kOsc2Index; "
     "kOscillator2PW/kOsc2PulseWidth/kOsc2LocalD; kOscillator2Wave/kOsc2Wavetable; kOscillator2Semi; "
     "kOscillator2Detune; kOscillator2FMAmnt/kOsc2SyncFreq; kOscillatorsSync; kOscillator2EnvOsc2; "
     "kOscillator2EnvFM; kOscillator2KeyF; kSubWaveform; kNoiseColor; kOscillator2FmMode; kOscillator3Waveform; "
     "kOscillator3Volume; kOscillator3Semi; kOscillator3Detune; kOsc1Mode; kOsc1ForSprd; kOsc2Mode; "
     "kOsc1ForShft; kOsc1LocDet; kOsc1Interp; kOsc2ForSprd; kOsc2ForShft; kOsc2LocDet; kOsc2Interp"},
    {L::kOscCommon, 32,
     "kPortamento; kTIUnisonVoices; kUnisonMode; kTIUnisonDetune; kUniDetune/kTIUnisonSpread; kUniPanSpread; "
     "kUniLfoPhaseTI/kUniLfoPhase; kOscillatorsPhase"},
    {L::kMixer, 40, "kOsc1n2Balance; kSubOscLevel; kOscVolume; kNoiseLevel; kRindModLevel/kTIOscRingMod"},
    {L::kFilters, 45,
     "kFilter1n2AdjLink; kFilter1Cutoff; kFilter2Cutoff; kFilter1Reso; kFilter2Reso; kFilter1EnvAmnt; "
     "kFilter2EnvAmnt; kFilter1KeyF; kFilter2KeyF; kFilterBalance; kFilterSaturation; kFilter1Type; kFilter2Type; "
     "kFilterRouting; kFilter1EnvPolarity; kFilter2EnvPolarity; kFilter1n2CutLink; kFilterKeyfollowBase"},
    {L::kFilterEnv, 63, "kFilterEA; kFilterED; kFilterES; kFilterEST; kFilterER"},
    {L::kAmpEnv, 68, "kAmpEA; kAmpED; kAmpES; kAmpEST; kAmpER"},
    {L::kLFO1, 73,
     "kLfo1Rate; kLfo1Shape; kLfo1EnvMode; kLfo1Mode; kLfo1Contour; kLfo1Keyfollow; kLfo1TriggerPhase; kLfo1Osc1; "
     "kLfo1Osc2; kLfo1PW1n2; kLfo1Reso1n2; kLfo1FilterGain; kLfo1Clock; kLfo1AssignTI/kLfo1Assign; kLfo1Amount"},
    {L::kLFO2, 88,
     "kLfo2Rate; kLfo2Shape; kLfo2EnvMode; kLfo2Mode; kLfo2Contour; kLfo2Keyfollow; kLfo2TriggerPhase; "
     "kLfo2Shape1n2; kLfo2FMAmnt; kLfo2Filter1; kLfo2Filter2; kLfo2Pan; kLfo2Clock; kLfo2AssignTI/kLfo2Assign; "
     "kLfo2Amount"},
    {L::kLFO3, 103, "kLfo3Rate; kLfo3Shape; kLfo3Mode; kLfo3KeyFollow; kLfo3Assign; kLfo3Amount; kLfo3FadeIn; kLfo3Clock"},
    {L::kModSlot1, 111,
     "kMM1SourceTI/kMM1Source; kSlot1Dest1TI/kSlot1Dest1; kSlot1Dest1Amnt; kSlot1Dest2TI; kSlot1Dest2Amnt; "
     "kSlot1Dest3TI; kSlot1Dest3Amnt"},
    {L::kModSlot2, 118,
     "kMM2SourceTI/kMM2Source; kSlot2Dest1TI/kSlot2Dest1; kSlot2Dest1Amnt; kSlot2Dest2TI/kSlot2Dest2; "
     "kSlot2Dest2Amnt; kSlot2Dest3TI; kSlot2Dest3Amnt"},
    {L::kModSlot3, 125,
     "kMM3SourceTI/kMM3Source; kSlot3Dest1TI/kSlot3Dest1; kSlot3Dest1Amnt; kSlot3Dest2TI/kSlot3Dest2; "
     "kSlot3Dest2Amnt; kSlot3Dest3TI/kSlot3Dest3; kSlot3Dest3Amnt"},
    {L::kModSlot4, 132,
     "kMM4SourceTI/kMM4Source; kSlot4Dest1TI/kSlot4Dest1; kSlot4Dest1Amnt; kSlot4Dest2TI; kSlot4Dest2Amnt; "
     "kSlot4Dest3TI; kSlot4Dest3Amnt"},
    {L::kModSlot5, 139,
     "kMM5SourceTI/kMM5Source; kSlot5Dest1TI/kSlot5Dest1; kSlot5Dest1Amnt; kSlot5Dest2TI; kSlot5Dest2Amnt; "
     "kSlot5Dest3TI; kSlot5Dest3Amnt"},
    {L::kModSlot6, 146,
     "kMM6SourceTI/kMM6Source; kSlot6Dest1TI/kSlot6Dest1; kSlot6Dest1Amnt; kSlot6Dest2TI; kSlot6Dest2Amnt; "
     "kSlot6Dest3TI; kSlot6Dest3Amnt"},
    // The 32 pattern steps follow from slot 161 (length, velocity, on/off of each step).
    {L::kArp, 153,
     "kArpModeTI/kArpMode; kArpPattern; kArpOctRange; kArpNoteHold; kArpNoteLength; kArpNoteSwing; "
     "kArpResolutionTI/kArpResolution; kTIPtrnLength"},
    {L::kVelAmount, 257,
     "kVeloOsc1Shape; kVeloOsc2Shape; kVeloPulseWidth; kVeloFMAmount; kVeloFilter1Env; kVeloFilter2Env; kVeloReso1; "
     "kVeloReso2; kVeloVolume; kVeloPanning"},
    {L::kSettings1, 268, "kTranspose; kKeyMode; kSmoothModeTI/kSmoothMode; kBendUp; kBendDown; kBendScale; kSecondaryOutBal"},
    {L::kFXCharacter, 275, "kAnalogBoostIntensity; kAnalogBoostTune; kCharacterMode"},
    {L::kFXPatchDist, 278,
     "kPatchDistortTI; kPatchDistortion; kDistortionIntensity; kDistTrebleB; kDistHiCut; kTIDistortionMix; "
     "kTIDistortionQuality; kTIDistortionTone"},
    {L::kFXChorus, 286,
     "kChorusMode; kChorusMix; kChorusIntensity; kChorusRate; kChorusSpeed; kChorusDepth; kChorusDistance; "
     "kChorusDelay; kChorusMic; kTIChorusAmount; kChorusFeedback; kChorusLoHiBal; kChorusWaveform; kChorusXOver"},
    {L::kFXDelay, 300,
     "kTISendType/kSendType/kMultiDelayType*; kEffectSend; "
     "kDelayTime/kReverbPredelay/kMultiDelayTime*/kMultiReverbPreDelay*; kDelayFeedback/kMultiDelayFeedback*; "
     "kDelayRate/kReverbDecay/kMultiDelayRate*; "
     "kDelayDepth/kReverbType/kTIDelayModulation/kMultiDelayDepth*/kMultiReverbType*; "
     "kDelayWaveform/kReverbDamping/kMultiDelayWaveform*/kMultiReverbDamping*; "
     "kDelayColor/kReverbColor/kTIDelayFreq/kMultiDelayColor*/kMultiReverbColor*; kDelayClock/kReverbClock; "
     "kTIDelayMode; kDelayRatio; kDelayClockLeft; kDelayClockRight; kTIDelayBandwidth"},
    {L::kFXPhaser, 314, "kPhaserStages; kPhaserMix; kPhaserRate; kPhaserDepth; kPhaserFreq; kPhaserFB; kPhaserSpread"},
    {L::kFXPunch, 321, "kPunchIntensity"},
    {L::kFXEQ, 324, "kEQLowFreq; kEQHiFreq; kEQMidGain; kEQMidFreq; kEQMidQ; kEQLowGain; kEQHiGain"},
    {L::kFXReverb, 331,
     "kTIRvbMode; kTIRvbSend; kTIRvbType; kTIRvbTime; kTIRvbDamping; kTIRvbColor; "
     "kTIRvbPreDly/kTIRvbPreDlySR^/kTIRvbPreDlyLR^/kTIRvbPreDlyHall^; kTIRvbClock; kTIRvbFeedback"},
    {L::kFXFilterBank, 340,
     "kFilterBType; kFilterBMix; kFilterBFreq; kFilterBPhase; kFilterBShpL; kFilterBPoles; kFilterBTypeKnob; "
     "kFilterBShpR; kFilterBSlope; kFilterBRes"},
    {L::kSoftKnobs, 365,
     "kSoftKnob1Name; kSoftKnob1NameTI; kSoftKnob2Name; kSoftKnob2NameTI; kSoftKnob3NameTI; kSoftKnob1FuncTI; "
     "kSoftKnob1Func; kSoftKnob2FuncTI; kSoftKnob2Func; kSoftKnob3FuncTI"},
    {L::kEnv3, 355, "kEnv3Att; kEnv3Dec; kEnv3Sus; kEnv3SuT; kEnv3Rls"},
    {L::kEnv4, 360, "kEnv4Att; kEnv4Dec; kEnv4Sus; kEnv4SuT; kEnv4Rls"},
};

// Strips spaces only, not tabs; an empty or all-space string gives "".
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Every "/" alternative in the group gets the same slot. At most one trailing marker is read,
// because "*" and "^" are both tested against the same last character.
void addGroup(Section& section, int slot, const std::string& group) {
  std::istringstream alternatives(group);
  for (std::string name; std::getline(alternatives, name, '/');) {
    name = trim(name);
    // Starts with no index and both flags clear; only a trailing marker sets a flag.
    Target t{slot, -1, false, false};
    if (!name.empty() && name.back() == '*') t.shared = true;
    if (!name.empty() && name.back() == '^') t.derived = true;
    if (t.shared || t.derived) name.pop_back();
    // An index below 0 means the name did not resolve, and that alternative is dropped without
    // shifting any slot.
    t.index = dumpSymbol(name.c_str());
    if (t.index >= 0) section.targets.push_back(t);
  }
}

// Each ";" piece becomes one slot in order from firstSlot, so the slot of a group is firstSlot
// plus its position in the text.
std::vector<Section> buildSections() {
  std::vector<Section> out;
  for (const SectionText& text : kSectionTexts) {
    Section section{text.lock, {}};
    int slot = text.firstSlot;
    std::istringstream groups(text.groups);
    for (std::string group; std::getline(groups, group, ';');) addGroup(section, slot++, group);
    // The arp steps come after the eight arp groups, three slots per step: length, velocity, then
    // on/off.
    if (text.lock == L::kArp) {
      for (int step = 1; step <= 32; ++step) {
        // Zero-pads to two digits, so step 7 gives "07" and step 12 gives "12".
        const std::string n = (step < 10 ? "0" : "") + std::to_string(step);
        addGroup(section, slot++, "kTIPtrnStepLngth" + n);
        addGroup(section, slot++, "kTIPtrnStepVel" + n);
        addGroup(section, slot++, "kTIPtrnStepOnOff" + n);
      }
    }
    out.push_back(std::move(section));
  }
  return out;
}

}  // namespace

// Built once on first call; C++ makes the initialisation of this function-local static run only
// once, even when first calls come from several threads.
const std::vector<Section>& sections() {
  static const std::vector<Section> s = buildSections();
  return s;
}

}  // namespace Randomizer

// Without a host nothing is drawn and the table is left as it is.
void MIDIMessageManager::randomGenerator() {
  DumpHost* h = mDumpHost;
  if (!h) return;
  std::vector<int>& table = h->randomTable();
  // The table is only ever grown, padded with zeros, and never shrunk.
  if (table.size() < size_t(Randomizer::kTableSize)) table.resize(Randomizer::kTableSize, 0);
  // Without a seed source the seed is 0, so every call then draws the same sequence.
  std::srand(mRandomSeed ? mRandomSeed() : 0u);
  // Only entries 0 to 521 are redrawn, each in 0 to 255; entries 522 and 523 keep their values, or
  // 0 after growth.
  for (int i = 0; i < Randomizer::kDrawn; ++i) table[size_t(i)] = std::rand() % 256;
}

// Reduces one random-table entry into the parameter's span by repeated subtraction. A missing host
// or parameter gives 0, and so does a slot outside the table, which reads as entry 0.
int MIDIMessageManager::randomizer(int paramIdx, int slot) {
  DumpHost* h = mDumpHost;
  IParam* p = h ? h->param(paramIdx) : nullptr;
  if (!p) return 0;
  const std::vector<int>& table = h->randomTable();
  int e = slot >= 0 && size_t(slot) < table.size() ? table[size_t(slot)] : 0;
  // Both bounds are truncated toward zero before use.
  const int top = static_cast<int>(std::trunc(p->mMax));
  const int span = static_cast<int>(std::trunc(p->mMax - p->mMin));
  // A maximum of 0 or below gives no step to take: such a parameter gets its minimum.
  if (top <= 0) return static_cast<int>(std::floor(p->mMin));
  // For a maximum of 1 the step is 2, so the result keeps the entry's parity: 200 gives 0 and 201
  // gives 1. With min 0 and max 127, 200 becomes 73.
  const int step = top == 1 ? 2 : top;
  while (e > span) e -= step;
  return e;
}

// Writes random values into every section of the part whose lock is off. Returns false at once for
// no host or a part outside 0 to 15.
bool MIDIMessageManager::randomizePatchSettings(int part) {
  DumpHost* h = mDumpHost;
  if (!h || part < 0 || part > 15) return false;
  // A parameter the host does not have reads as 0.
  auto value = [h](int idx) {
    IParam* p = h->param(idx);
    return p ? p->mValue : 0.0;
  };
  // Grown here too, so reading any slot below 524 stays in range even if randomGenerator was never
  // called.
  if (h->randomTable().size() < size_t(Randomizer::kTableSize)) h->randomTable().resize(Randomizer::kTableSize, 0);
  bool open[int(SectionLock::kCount)];
  // A section is open only when its lock parameter for this part, the lock's base plus the part,
  // reads exactly 0.
  for (int i = 0; i < int(SectionLock::kCount); ++i) open[i] = value(sectionLockBase(SectionLock(i)) + part) == 0.0;
  // The delay owner is the part named by kCopyDelay's truncated value; with 3.0 only part 3 writes
  // the shared delay parameters.
  const bool ownsDelay = part == static_cast<int>(std::trunc(value(DumpParam::kCopyDelay)));

  for (const Randomizer::Section& section : Randomizer::sections()) {
    if (!open[int(section.lock)]) continue;
    for (const Randomizer::Target& t : section.targets) {
      // Derived pre-delay views get their values from the kTIRvbPreDly write below, and shared
      // delay targets belong to the owning part alone.
      if (t.derived || (t.shared && !ownsDelay)) continue;
      // Shared targets are plain indices; all others are per-part blocks, offset by the part.
      const int idx = t.shared ? t.index : t.index + part;
      if (t.index == DumpParam::kSecondaryOutBal) {
        // One index for part 0; the other parts keep theirs beside the raw bytes.
        const int v = randomizer(DumpParam::kSecondaryOutBal, t.slot);
        if (part == 0) {
          h->setParam(DumpParam::kSecondaryOutBal, v);
        } else {
          IParam* p = h->param(DumpParam::kSecondaryOutBal);
          // When the parameter is missing, the kept value is clamped to 0 to 127.
          const double lo = p ? p->mMin : 0.0, hi = p ? p->mMax : 127.0;
          mPartBytesKept.secondaryOutBalance[size_t(part)] = static_cast<int>(v < lo ? lo : v > hi ? hi : v);
        }
        continue;
      }
      const int v = randomizer(idx, t.slot);
      h->setParam(idx, v);
      // The three pre-delay views are cut down in a chain. A value of 95 gives short room 73, long
      // room 54 and hall 27; 60 gives 60, 60 and 27; 40 gives 40 for all three.
      if (t.index == DumpParam::kTIRvbPreDly) {
        const int shortRoom = v <= 90 ? v : 73;
        const int longRoom = shortRoom <= 70 ? shortRoom : 54;
        h->setParam(DumpParam::kTIRvbPreDlySR + part, shortRoom);
        h->setParam(DumpParam::kTIRvbPreDlyLR + part, longRoom);
        h->setParam(DumpParam::kTIRvbPreDlyHall + part, longRoom <= 53 ? longRoom : 27);
      }
    }
  }
  // True only when this part owns the delay and the model comes before the first TI model; every
  // other case, including a part that does not own the delay, returns false.
  return ownsDelay && h->model() < VirusProtocol::kFirstTIModel;
}
