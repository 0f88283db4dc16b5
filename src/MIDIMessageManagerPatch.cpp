// The single dump's byte map and its decoder (sysexPartPatchParse).
#include "MIDIMessageManagerPatch.h"

#include <cmath>
#include <mutex>
#include <string>

#include "IParam.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageManagerHost.h"
#include "PatchLibrarian.h"
#include "PlatformLog.h"

namespace SingleDump {

namespace {

using L = SectionLock;
using D = Decode;

// ---- Building the rows ----------------------------------------------------------------------

EncodeRule rule(Encode kind, const char* param = nullptr, int arg = 0) {
  // Only names are stored here. resolveRule in Tables later turns param and mode into registry
  // indices.
  EncodeRule r;
  r.kind = kind;
  r.param = param;
  r.arg = arg;
  return r;
}
// Shorthands for the table's encode rules. Each sets the kind and at most a parameter name or a
// number in arg.
EncodeRule Val(const char* param = nullptr) { return rule(Encode::kValue, param); }
EncodeRule Tmpl(int byte) { return rule(Encode::kTemplate, nullptr, byte); }
EncodeRule On127() { return rule(Encode::kOn127); }
EncodeRule Linked(const char* param = nullptr) { return rule(Encode::kLinked, param); }
EncodeRule Old(const char* param = nullptr) { return rule(Encode::kOldLayout, param); }
EncodeRule New(const char* param = nullptr) { return rule(Encode::kNewLayout, param); }
EncodeRule PlusOne(const char* param = nullptr) { return rule(Encode::kPlusOne, param); }
EncodeRule TIValue(int classicByte) { return rule(Encode::kTIModelValue, nullptr, classicByte); }
EncodeRule TILinked(int classicByte) { return rule(Encode::kTIModelLinked, nullptr, classicByte); }
EncodeRule Is(Encode kind) { return rule(kind); }
// Position pick[k] of the row's parameters for mode 0, mode 1, any other mode.
EncodeRule ByMode(const char* mode, int mode0, int mode1, int other) {
  EncodeRule r = rule(Encode::kByMode);
  r.mode = mode;
  r.pick[0] = mode0;
  r.pick[1] = mode1;
  r.pick[2] = other;
  return r;
}
// The limit goes in arg. pick[0] is for a mode value below it and pick[1] for one at or above it.
// For row 289 with limit 5, type 3 picks kFilterBShpL and type 7 picks kFilterBTypeKnob.
EncodeRule Below(const char* mode, int limit, int below, int atOrAbove) {
  EncodeRule r = rule(Encode::kBelowLimit, nullptr, limit);
  r.mode = mode;
  r.pick[0] = below;
  r.pick[1] = atOrAbove;
  return r;
}

// A builder for one table entry. The setters return *this, so an entry reads as a single chained
// expression. The conversion operator lets the braced vector in buildRows take R values directly.
struct R {
  Row row;
  R(int first, int last, D decode, L lock, std::initializer_list<const char*> params) {
    row.first = first;
    row.last = last;
    row.decode = decode;
    row.lock = lock;
    int i = 0;
    // Parameter names fill positions 0 upward in the order given. Tables resolves four positions
    // for every row.
    for (const char* p : params) row.params[i++] = p;
  }
  R& c(EncodeRule e) { row.classic = e; return *this; }
  R& t(EncodeRule e) { row.ti = e; return *this; }
  R& both(EncodeRule e) { row.classic = row.ti = e; return *this; }
  R& onClassic(const char* p) { row.classicOnly = p; return *this; }
  R& onTI(const char* p) { row.tiOnly = p; return *this; }
  // Marks the arp step run. There paramFor takes three interleaved blocks instead of one block per
  // byte.
  R& steps() { row.arpSteps = true; return *this; }
  operator Row() const { return row; }  // NOLINT: the table is written in this form
};

// A parameter byte stored as it is and written back as the parameter's value.
R direct(int wire, L lock, std::initializer_list<const char*> params) { return R(wire, wire, D::kDirect, lock, params); }
// A special byte.
R special(int wire, D decode, L lock, std::initializer_list<const char*> params) {
  return R(wire, wire, decode, lock, params);
}
// Raw dump bytes kMDBn: a run from first to last, firstParam being the first byte's.
R raw(int first, int last, const char* firstParam) {
  // A raw run has no lock. The decoder's kRaw case stores its bytes whatever sections are locked.
  return R(first, last, D::kRaw, L::kNone, {firstParam});
}
// A byte without a parameter that the encoders fill from their templates.
R notRead(int wire, EncodeRule classic, EncodeRule ti) {
  // A row with no parameters and Decode::kNotRead. The decoder returns without storing, so only
  // the two encode rules matter.
  R r(wire, wire, D::kNotRead, L::kNone, {});
  r.c(classic).t(ti);
  return r;
}

// One row for each wire byte or run, in wire order, from the header's byte 5 to byte 523. The
// classic dump's rows end at 266, and the rows from 267 are met only when the dump is that long.
std::vector<Row> buildRows() {
  // For kDirect rows the decoder writes the same byte into every named parameter of the part. For
  // example, byte 49 goes into both kFilter1Cutoff and kVocCarFreq, and byte 63 on a TI model also
  // goes into kEnvFA.
  return {
      // Header: taken by the input routing; the encoders write ID, template and part.
      notRead(5, Is(Encode::kDeviceId), Is(Encode::kDeviceIdParam)),
      notRead(6, Tmpl(VirusProtocol::kCmdSingleDump), Tmpl(VirusProtocol::kCmdSingleDump)),
      notRead(7, Tmpl(VirusProtocol::kEditBufferBank), Tmpl(VirusProtocol::kEditBufferBank)),
      notRead(8, Is(Encode::kPart), Is(Encode::kPart)),
      raw(9, 9, "kMDB0"),
      direct(10, L::kNone, {"kModWheel"}),
      direct(11, L::kNone, {"kBreathControl"}),
      direct(12, L::kNone, {"kContr3"}),
      special(13, D::kFilterLink, L::kFilters, {}).onClassic("kFilter1n2AdjLink").onTI("kFootController")
          .c(Linked("kFilter1n2AdjLink")).t(Is(Encode::kFootOrLink)),
      direct(14, L::kOscCommon, {"kPortamento"}),
      direct(15, L::kNone, {"kDataSlider"}),
      direct(16, L::kNone, {"kChannelVolume"}),
      direct(17, L::kNone, {"kBalance"}),
      direct(18, L::kNone, {"kContr9"}),
      direct(19, L::kNone, {"kPanorama"}),
      direct(20, L::kNone, {"kExpression"}),
      direct(21, L::kNone, {"kContr12"}),
      direct(22, L::kNone, {"kContr13"}),
      direct(23, L::kNone, {"kContr14"}),
      direct(24, L::kNone, {"kContr15"}),
      direct(25, L::kNone, {"kContr16"}),
      direct(26, L::kOscillators, {"kOscillator1Shape", "kOsc1Density", "kOsc1Index"}),
      direct(27, L::kOscillators, {"kOscillator1PW", "kOsc1PulseWidth", "kOsc1LocalD"}).t(ByMode("kOsc1Mode", 0, 2, 1)),
      direct(28, L::kOscillators, {"kOscillator1Wave", "kOsc1Wavetable"}).t(ByMode("kOsc1Mode", 0, 1, 1)),
      direct(29, L::kOscillators, {"kOscillator1Semi"}),
      direct(30, L::kOscillators, {"kOscillator1KeyF"}),
      direct(31, L::kOscillators, {"kOscillator2Shape", "kOsc2Density", "kOsc2Index"}),
      direct(32, L::kOscillators, {"kOscillator2PW", "kOsc2PulseWidth", "kOsc2LocalD"}).t(ByMode("kOsc2Mode", 0, 2, 1)),
      direct(33, L::kOscillators, {"kOscillator2Wave", "kOsc2Wavetable"}).t(ByMode("kOsc2Mode", 0, 1, 1)),
      direct(34, L::kOscillators, {"kOscillator2Semi"}),
      direct(35, L::kOscillators, {"kOscillator2Detune"}),
      direct(36, L::kOscillators, {"kOscillator2FMAmnt", "kOsc2SyncFreq"}),
      direct(37, L::kOscillators, {"kOscillatorsSync"}).both(On127()),
      direct(38, L::kOscillators, {"kOscillator2EnvOsc2"}),
      direct(39, L::kOscillators, {"kOscillator2EnvFM"}),
      direct(40, L::kOscillators, {"kOscillator2KeyF"}),
      notRead(41, Tmpl(0x00), Tmpl(0x00)),
      direct(42, L::kMixer, {"kOsc1n2Balance"}),
      direct(43, L::kMixer, {"kSubOscLevel"}),
      direct(44, L::kOscillators, {"kSubWaveform"}),
      direct(45, L::kMixer, {"kOscVolume"}),
      direct(46, L::kMixer, {"kNoiseLevel"}),
      special(47, D::kRingMod, L::kMixer, {"kRindModLevel", "kTIOscRingMod"}).t(Old("kTIOscRingMod")),
      direct(48, L::kOscillators, {"kNoiseColor"}),
      // The vocoder's views follow the device (and its control changes 40 to 43, 46 and 47): the
      // carrier's centre frequency and Q on 49 and 51, the modulator's offset and Q on 50 and 52,
      // the carrier and modulator spreads on 55 and 56, the spectral balance on 66.
      direct(49, L::kFilters, {"kFilter1Cutoff", "kVocCarFreq"}),
      direct(50, L::kFilters, {"kFilter2Cutoff", "kVocModOffset"}),
      direct(51, L::kFilters, {"kFilter1Reso", "kVocCarQFac"}),
      direct(52, L::kFilters, {"kFilter2Reso", "kVocModQFac"}),
      direct(53, L::kFilters, {"kFilter1EnvAmnt"}),
      direct(54, L::kFilters, {"kFilter2EnvAmnt"}),
      direct(55, L::kFilters, {"kFilter1KeyF", "kVocCarSprd"}),
      direct(56, L::kFilters, {"kFilter2KeyF", "kVocModSprd"}),
      direct(57, L::kFilters, {"kFilterBalance", "kVocSrcBalance"}),
      direct(58, L::kFilters, {"kFilterSaturation"}),
      special(59, D::kRingModNew, L::kMixer, {"kTIOscRingMod"}).c(Tmpl(0x00)).t(New()),
      special(60, D::kFilter1Type, L::kFilters, {"kFilter1Type"}),
      direct(61, L::kFilters, {"kFilter2Type"}),
      direct(62, L::kFilters, {"kFilterRouting"}),
      direct(63, L::kFilterEnv, {"kFilterEA", "kVocAttack"}).onTI("kEnvFA"),
      direct(64, L::kFilterEnv, {"kFilterED", "kVocDecay"}),
      direct(65, L::kFilterEnv, {"kFilterES"}).onTI("kEnvFG"),
      direct(66, L::kFilterEnv, {"kFilterEST", "kVocSpecBalance"}),
      direct(67, L::kFilterEnv, {"kFilterER", "kVocBands"}).onTI("kEnvFR"),
      direct(68, L::kAmpEnv, {"kAmpEA"}).onClassic("kEnvFA"),
      direct(69, L::kAmpEnv, {"kAmpED"}).onClassic("kEnvFR"),
      direct(70, L::kAmpEnv, {"kAmpES"}).onClassic("kEnvFG"),
      direct(71, L::kAmpEnv, {"kAmpEST"}),
      direct(72, L::kAmpEnv, {"kAmpER"}),
      raw(73, 75, "kMDB1"),
      direct(76, L::kLFO1, {"kLfo1Rate"}),
      direct(77, L::kLFO1, {"kLfo1Shape"}),
      direct(78, L::kLFO1, {"kLfo1EnvMode"}).t(On127()),
      direct(79, L::kLFO1, {"kLfo1Mode"}),
      direct(80, L::kLFO1, {"kLfo1Contour"}),
      direct(81, L::kLFO1, {"kLfo1Keyfollow"}),
      direct(82, L::kLFO1, {"kLfo1TriggerPhase"}),
      direct(83, L::kLFO1, {"kLfo1Osc1"}),
      direct(84, L::kLFO1, {"kLfo1Osc2"}),
      direct(85, L::kLFO1, {"kLfo1PW1n2"}),
      direct(86, L::kLFO1, {"kLfo1Reso1n2"}),
      direct(87, L::kLFO1, {"kLfo1FilterGain"}),
      direct(88, L::kLFO2, {"kLfo2Rate"}),
      direct(89, L::kLFO2, {"kLfo2Shape"}),
      direct(90, L::kLFO2, {"kLfo2EnvMode"}).t(On127()),
      direct(91, L::kLFO2, {"kLfo2Mode"}),
      direct(92, L::kLFO2, {"kLfo2Contour"}),
      direct(93, L::kLFO2, {"kLfo2Keyfollow"}),
      direct(94, L::kLFO2, {"kLfo2TriggerPhase"}),
      direct(95, L::kLFO2, {"kLfo2Shape1n2"}),
      direct(96, L::kLFO2, {"kLfo2FMAmnt"}),
      direct(97, L::kLFO2, {"kLfo2Filter1"}),
      direct(98, L::kLFO2, {"kLfo2Filter2"}),
      direct(99, L::kLFO2, {"kLfo2Pan"}),
      direct(100, L::kSettings1, {"kPatchVolume"}),
      // Stored in kTIosDefine, which both encoders send back.
      special(101, D::kLayoutMark, L::kNone, {"kTIosDefine"}),
      direct(102, L::kSettings1, {"kTranspose"}),
      direct(103, L::kSettings1, {"kKeyMode"}),
      raw(104, 105, "kMDB4"),
      special(106, D::kUnisonVoices, L::kOscCommon, {}).onClassic("kUnisonMode").onTI("kTIUnisonVoices").t(Old()),
      special(107, D::kLayoutOld, L::kOscCommon, {}).onClassic("kUniDetune").onTI("kTIUnisonDetune").t(Old()),
      special(108, D::kLayoutOld, L::kOscCommon, {}).onClassic("kUniPanSpread").onTI("kTIUnisonSpread").t(Old()),
      special(109, D::kLayoutOld, L::kOscCommon, {}).onClassic("kUniLfoPhase").onTI("kUniLfoPhaseTI").t(Old()),
      special(110, D::kLayoutOld, L::kNone, {}).onClassic("kInputMode").onTI("kTIInputMode").t(Old()),
      special(111, D::kLayoutOld, L::kNone, {}).onClassic("kInputList").onTI("kTIInputList").t(Old()),
      special(112, D::kChorusMode, L::kFXChorus, {"kChorusMode"}).c(TIValue(0)).t(New()),
      direct(113, L::kFXChorus, {"kChorusMix"}).c(TIValue(0)),
      direct(114, L::kFXChorus, {"kChorusIntensity"}),
      direct(115, L::kFXChorus, {"kChorusRate", "kChorusSpeed"}),
      direct(116, L::kFXChorus, {"kChorusDepth", "kChorusDistance"}),
      direct(117, L::kFXChorus, {"kChorusDelay", "kChorusMic", "kTIChorusAmount"}),
      direct(118, L::kFXChorus, {"kChorusFeedback", "kChorusLoHiBal"}),
      direct(119, L::kFXChorus, {"kChorusWaveform"}),
      direct(120, L::kFXChorus, {"kChorusXOver"}).c(Tmpl(0x00)),
      special(121, D::kSendType, L::kFXDelay, {"kSendType", "kTISendType"}).t(PlusOne("kTISendType")),
      special(122, D::kEffect, L::kFXDelay, {"kEffectSend"}).c(Is(Encode::kEffect)),
      special(123, D::kEffect, L::kFXDelay, {"kDelayTime"}).c(Is(Encode::kEffect)),
      special(124, D::kEffect, L::kFXDelay, {"kDelayFeedback"}).c(Is(Encode::kEffect)),
      special(125, D::kEffect, L::kFXDelay, {"kDelayRate"}).c(Is(Encode::kEffect)),
      special(126, D::kEffect, L::kFXDelay, {"kDelayDepth"}).c(Is(Encode::kEffect)),
      special(127, D::kEffect, L::kFXDelay, {"kDelayWaveform"}).c(Is(Encode::kEffect)),
      special(128, D::kEffect, L::kFXDelay, {"kDelayColor"}).c(Is(Encode::kEffect)),
      raw(129, 137, "kMDB6"),
      special(138, D::kArpMode, L::kArp, {"kArpMode", "kArpModeTI"}).t(Old("kArpModeTI")),
      direct(139, L::kArp, {"kArpPattern"}),
      direct(140, L::kArp, {"kArpOctRange"}),
      direct(141, L::kArp, {"kArpNoteHold"}),
      direct(142, L::kArp, {"kArpNoteLength"}),
      direct(143, L::kArp, {"kArpNoteSwing"}),
      direct(144, L::kLFO3, {"kLfo3Rate"}),
      direct(145, L::kLFO3, {"kLfo3Shape"}),
      direct(146, L::kLFO3, {"kLfo3Mode"}),
      direct(147, L::kLFO3, {"kLfo3KeyFollow"}),
      direct(148, L::kLFO3, {"kLfo3Assign"}),
      direct(149, L::kLFO3, {"kLfo3Amount"}),
      direct(150, L::kLFO3, {"kLfo3FadeIn"}),
      raw(151, 151, "kMDB15"),
      special(152, D::kArpModeNew, L::kArp, {"kArpModeTI"}).c(Tmpl(0x00)).t(New()),
      raw(153, 153, "kMDB16"),
      direct(154, L::kArp, {}).onClassic("kArpResolution").onTI("kArpResolutionTI"),
      direct(155, L::kLFO1, {"kLfo1Clock"}),
      direct(156, L::kLFO2, {"kLfo2Clock"}),
      special(157, D::kEffect, L::kFXDelay, {"kDelayClock"}).c(Is(Encode::kEffect)),
      direct(158, L::kLFO3, {"kLfo3Clock"}),
      raw(159, 161, "kMDB17"),
      direct(162, L::kSettings1, {"kSmoothMode", "kSmoothModeTI"}).t(Val("kSmoothModeTI")),
      direct(163, L::kSettings1, {"kBendUp"}),
      direct(164, L::kSettings1, {"kBendDown"}),
      direct(165, L::kSettings1, {"kBendScale"}),
      raw(166, 166, "kMDB20"),
      direct(167, L::kFilters, {"kFilter1EnvPolarity"}),
      direct(168, L::kFilters, {"kFilter2EnvPolarity"}),
      direct(169, L::kFilters, {"kFilter1n2CutLink"}),
      direct(170, L::kFilters, {"kFilterKeyfollowBase"}),
      direct(171, L::kOscillators, {"kOscillator2FmMode"}),
      direct(172, L::kOscCommon, {"kOscillatorsPhase"}),
      direct(173, L::kFXPunch, {"kPunchIntensity"}),
      raw(174, 174, "kMDB21"),
      direct(175, L::kNone, {"kInputFollowerMode"}),
      direct(176, L::kNone, {"kVocMode"}),
      raw(177, 177, "kMDB22"),
      direct(178, L::kOscillators, {"kOscillator3Waveform"}),
      direct(179, L::kOscillators, {"kOscillator3Volume"}),
      direct(180, L::kOscillators, {"kOscillator3Semi"}),
      direct(181, L::kOscillators, {"kOscillator3Detune"}),
      direct(182, L::kFXEQ, {"kEQLowFreq"}),
      direct(183, L::kFXEQ, {"kEQHiFreq"}),
      direct(184, L::kVelAmount, {"kVeloOsc1Shape"}),
      direct(185, L::kVelAmount, {"kVeloOsc2Shape"}),
      direct(186, L::kVelAmount, {"kVeloPulseWidth"}),
      direct(187, L::kVelAmount, {"kVeloFMAmount"}),
      direct(188, L::kSoftKnobs, {"kSoftKnob1Name", "kSoftKnob1NameTI"}).t(Val("kSoftKnob1NameTI")),
      direct(189, L::kSoftKnobs, {"kSoftKnob2Name", "kSoftKnob2NameTI"}).t(Val("kSoftKnob2NameTI")),
      direct(190, L::kSoftKnobs, {"kSoftKnob3NameTI"}).c(Tmpl(0x40)),
      direct(191, L::kVelAmount, {"kVeloFilter1Env"}),
      direct(192, L::kVelAmount, {"kVeloFilter2Env"}),
      direct(193, L::kVelAmount, {"kVeloReso1"}),
      direct(194, L::kVelAmount, {"kVeloReso2"}),
      special(195, D::kSecondaryOut, L::kSettings1, {}).both(Is(Encode::kSecondaryOut)),
      raw(196, 196, "kMDB23"),
      direct(197, L::kVelAmount, {"kVeloVolume"}),
      direct(198, L::kVelAmount, {"kVeloPanning"}),
      direct(199, L::kSoftKnobs, {"kSoftKnob1Func", "kSoftKnob1FuncTI"}).t(Val("kSoftKnob1FuncTI")),
      direct(200, L::kSoftKnobs, {"kSoftKnob2Func", "kSoftKnob2FuncTI"}).t(Val("kSoftKnob2FuncTI")),
      direct(201, L::kModSlot1, {"kMM1Source", "kMM1SourceTI"}).t(Val("kMM1SourceTI")),
      direct(202, L::kModSlot1, {"kSlot1Dest1", "kSlot1Dest1TI"}).t(Val("kSlot1Dest1TI")),
      direct(203, L::kModSlot1, {"kSlot1Dest1Amnt"}),
      direct(204, L::kModSlot2, {"kMM2Source", "kMM2SourceTI"}).t(Val("kMM2SourceTI")),
      direct(205, L::kModSlot2, {"kSlot2Dest1", "kSlot2Dest1TI"}).t(Val("kSlot2Dest1TI")),
      direct(206, L::kModSlot2, {"kSlot2Dest1Amnt"}),
      direct(207, L::kModSlot2, {"kSlot2Dest2", "kSlot2Dest2TI"}).t(Val("kSlot2Dest2TI")),
      direct(208, L::kModSlot2, {"kSlot2Dest2Amnt"}),
      direct(209, L::kModSlot3, {"kMM3Source", "kMM3SourceTI"}).t(Val("kMM3SourceTI")),
      direct(210, L::kModSlot3, {"kSlot3Dest1", "kSlot3Dest1TI"}).t(Val("kSlot3Dest1TI")),
      direct(211, L::kModSlot3, {"kSlot3Dest1Amnt"}),
      direct(212, L::kModSlot3, {"kSlot3Dest2", "kSlot3Dest2TI"}).t(Val("kSlot3Dest2TI")),
      direct(213, L::kModSlot3, {"kSlot3Dest2Amnt"}),
      direct(214, L::kModSlot3, {"kSlot3Dest3", "kSlot3Dest3TI"}).t(Val("kSlot3Dest3TI")),
      direct(215, L::kModSlot3, {"kSlot3Dest3Amnt"}),
      direct(216, L::kLFO1, {"kLfo1Assign", "kLfo1AssignTI"}).t(Val("kLfo1AssignTI")),
      direct(217, L::kLFO1, {"kLfo1Amount"}),
      direct(218, L::kLFO2, {"kLfo2Assign", "kLfo2AssignTI"}).t(Val("kLfo2AssignTI")),
      direct(219, L::kLFO2, {"kLfo2Amount"}),
      raw(220, 220, "kMDB24"),
      direct(221, L::kFXPhaser, {"kPhaserStages"}),
      direct(222, L::kFXPhaser, {"kPhaserMix"}),
      direct(223, L::kFXPhaser, {"kPhaserRate"}),
      direct(224, L::kFXPhaser, {"kPhaserDepth"}),
      direct(225, L::kFXPhaser, {"kPhaserFreq"}),
      direct(226, L::kFXPhaser, {"kPhaserFB"}),
      direct(227, L::kFXPhaser, {"kPhaserSpread"}),
      raw(228, 228, "kMDB25"),
      direct(229, L::kFXEQ, {"kEQMidGain"}),
      direct(230, L::kFXEQ, {"kEQMidFreq"}),
      direct(231, L::kFXEQ, {"kEQMidQ"}),
      direct(232, L::kFXEQ, {"kEQLowGain"}),
      direct(233, L::kFXEQ, {"kEQHiGain"}),
      direct(234, L::kFXCharacter, {"kAnalogBoostIntensity"}),
      direct(235, L::kFXCharacter, {"kAnalogBoostTune"}),
      direct(236, L::kNone, {"kInputRingMod"}),
      direct(237, L::kFXPatchDist, {"kPatchDistortion", "kPatchDistortTI"}).t(Val("kPatchDistortTI")),
      direct(238, L::kFXPatchDist, {"kDistortionIntensity"}),
      raw(239, 239, "kMDB26"),
      direct(240, L::kModSlot4, {"kMM4Source", "kMM4SourceTI"}).t(Val("kMM4SourceTI")),
      direct(241, L::kModSlot4, {"kSlot4Dest1", "kSlot4Dest1TI"}).t(Val("kSlot4Dest1TI")),
      direct(242, L::kModSlot4, {"kSlot4Dest1Amnt"}),
      direct(243, L::kModSlot5, {"kMM5Source", "kMM5SourceTI"}).t(Val("kMM5SourceTI")),
      direct(244, L::kModSlot5, {"kSlot5Dest1", "kSlot5Dest1TI"}).t(Val("kSlot5Dest1TI")),
      direct(245, L::kModSlot5, {"kSlot5Dest1Amnt"}),
      direct(246, L::kModSlot6, {"kMM6Source", "kMM6SourceTI"}).t(Val("kMM6SourceTI")),
      direct(247, L::kModSlot6, {"kSlot6Dest1", "kSlot6Dest1TI"}).t(Val("kSlot6Dest1TI")),
      direct(248, L::kModSlot6, {"kSlot6Dest1Amnt"}),
      R(249, 258, D::kName, L::kNone, {}).both(Is(Encode::kName)),
      special(259, D::kTILink, L::kFilters, {}).onTI("kFilter1n2AdjLink")
          .c(Linked("kFilter1n2AdjLink")).t(TILinked(kLinkedByte)),
      direct(260, L::kNone, {"kCateg1"}),
      direct(261, L::kNone, {"kCateg2"}),
      raw(262, 264, "kMDB27"),
      raw(265, 265, "kMDB30").both(Is(Encode::kChecksum)),
      notRead(266, Tmpl(VirusProtocol::kSysExEnd), Tmpl(0x00)),
      // TI dumps only from here on.
      special(267, D::kMinusOne, L::kFXReverb, {"kTIRvbMode"}).t(PlusOne()),
      direct(268, L::kFXReverb, {"kTIRvbSend"}),
      direct(269, L::kFXReverb, {"kTIRvbType"}),
      direct(270, L::kFXReverb, {"kTIRvbTime"}),
      direct(271, L::kFXReverb, {"kTIRvbDamping"}),
      direct(272, L::kFXReverb, {"kTIRvbColor"}),
      special(273, D::kPreDelay, L::kFXReverb, {"kTIRvbPreDly", "kTIRvbPreDlySR", "kTIRvbPreDlyLR", "kTIRvbPreDlyHall"})
          .t(rule(Encode::kPreDelay, nullptr, 0x01)),
      direct(274, L::kFXReverb, {"kTIRvbClock"}),
      direct(275, L::kFXReverb, {"kTIRvbFeedback"}),
      direct(276, L::kFXDelay, {"kTIDelayMode"}),
      raw(277, 277, "kMDB31"),
      direct(278, L::kFXDelay, {"kDelayRatio"}),
      direct(279, L::kFXDelay, {"kDelayClockLeft"}),
      direct(280, L::kFXDelay, {"kDelayClockRight"}),
      raw(281, 282, "kMDB32"),
      direct(283, L::kFXDelay, {"kTIDelayBandwidth"}),
      raw(284, 284, "kMDB34"),
      direct(285, L::kFXFilterBank, {"kFilterBType"}),
      direct(286, L::kFXFilterBank, {"kFilterBMix"}),
      direct(287, L::kFXFilterBank, {"kFilterBFreq"}),
      direct(288, L::kFXFilterBank, {"kFilterBPhase"}),
      direct(289, L::kFXFilterBank, {"kFilterBShpL", "kFilterBPoles", "kFilterBTypeKnob"}).t(Below("kFilterBType", 5, 0, 2)),
      direct(290, L::kFXFilterBank, {"kFilterBShpR", "kFilterBSlope"}).t(Below("kFilterBType", 9, 0, 1)),
      direct(291, L::kFXFilterBank, {"kFilterBRes"}),
      direct(292, L::kFXCharacter, {"kCharacterMode"}),
      raw(293, 293, "kMDB35"),
      direct(294, L::kSoftKnobs, {"kSoftKnob3FuncTI"}),
      raw(295, 295, "kMDB36"),
      direct(296, L::kOscillators, {"kOsc1Mode"}),
      direct(297, L::kOscillators, {"kOsc1ForSprd"}),
      raw(298, 300, "kMDB37"),
      direct(301, L::kOscillators, {"kOsc2Mode"}),
      raw(302, 307, "kMDB40"),
      direct(308, L::kOscillators, {"kOsc1ForShft"}),
      direct(309, L::kOscillators, {"kOsc1LocDet"}),
      direct(310, L::kOscillators, {"kOsc1Interp"}),
      raw(311, 322, "kMDB46"),
      direct(323, L::kOscillators, {"kOsc2ForSprd"}),
      raw(324, 327, "kMDB58"),
      direct(328, L::kOscillators, {"kOsc2ForShft"}),
      direct(329, L::kOscillators, {"kOsc2LocDet"}),
      direct(330, L::kOscillators, {"kOsc2Interp"}),
      raw(331, 335, "kMDB62"),
      direct(336, L::kFXPatchDist, {"kDistTrebleB"}),
      direct(337, L::kFXPatchDist, {"kDistHiCut"}),
      direct(338, L::kFXPatchDist, {"kTIDistortionMix"}),
      direct(339, L::kFXPatchDist, {"kTIDistortionQuality"}),
      direct(340, L::kFXPatchDist, {"kTIDistortionTone"}),
      raw(341, 345, "kMDB67"),
      direct(346, L::kEnv3, {"kEnv3Att"}),
      direct(347, L::kEnv3, {"kEnv3Dec"}),
      direct(348, L::kEnv3, {"kEnv3Sus"}),
      direct(349, L::kEnv3, {"kEnv3SuT"}),
      direct(350, L::kEnv3, {"kEnv3Rls"}),
      direct(351, L::kEnv4, {"kEnv4Att"}),
      direct(352, L::kEnv4, {"kEnv4Dec"}),
      direct(353, L::kEnv4, {"kEnv4Sus"}),
      direct(354, L::kEnv4, {"kEnv4SuT"}),
      direct(355, L::kEnv4, {"kEnv4Rls"}),
      direct(356, L::kModSlot1, {"kSlot1Dest2TI"}),
      direct(357, L::kModSlot1, {"kSlot1Dest2Amnt"}),
      direct(358, L::kModSlot1, {"kSlot1Dest3TI"}),
      direct(359, L::kModSlot1, {"kSlot1Dest3Amnt"}),
      direct(360, L::kModSlot2, {"kSlot2Dest3TI"}),
      direct(361, L::kModSlot2, {"kSlot2Dest3Amnt"}),
      direct(362, L::kModSlot4, {"kSlot4Dest2TI"}),
      direct(363, L::kModSlot4, {"kSlot4Dest2Amnt"}),
      direct(364, L::kModSlot4, {"kSlot4Dest3TI"}),
      direct(365, L::kModSlot4, {"kSlot4Dest3Amnt"}),
      direct(366, L::kModSlot5, {"kSlot5Dest2TI"}),
      direct(367, L::kModSlot5, {"kSlot5Dest2Amnt"}),
      direct(368, L::kModSlot5, {"kSlot5Dest3TI"}),
      direct(369, L::kModSlot5, {"kSlot5Dest3Amnt"}),
      direct(370, L::kModSlot6, {"kSlot6Dest2TI"}),
      direct(371, L::kModSlot6, {"kSlot6Dest2Amnt"}),
      direct(372, L::kModSlot6, {"kSlot6Dest3TI"}),
      direct(373, L::kModSlot6, {"kSlot6Dest3Amnt"}),
      raw(374, 392, "kMDB72"),
      direct(393, L::kArp, {"kTIPtrnLength"}),
      R(394, 489, D::kDirect, L::kArp, {"kTIPtrnStepLngth01", "kTIPtrnStepVel01", "kTIPtrnStepOnOff01"}).steps(),
      raw(490, 513, "kMDB91"),
      special(514, D::kLayoutNew, L::kOscCommon, {"kTIUnisonVoices"}).t(New()),
      special(515, D::kLayoutNew, L::kOscCommon, {"kTIUnisonDetune"}).t(New()),
      special(516, D::kLayoutNew, L::kOscCommon, {"kTIUnisonSpread"}).t(New()),
      special(517, D::kLayoutNew, L::kOscCommon, {"kUniLfoPhaseTI"}).t(New()),
      special(518, D::kLayoutNew, L::kNone, {"kTIInputMode"}).t(New()),
      special(519, D::kLayoutNew, L::kNone, {"kTIInputList"}).t(New()),
      raw(520, 521, "kMDB115"),
      notRead(522, Tmpl(0x00), Is(Encode::kChecksum)),
      notRead(523, Tmpl(0x00), Tmpl(VirusProtocol::kSysExEnd)),
  };
}

// One entry per kEffect byte of buildRows (122 to 128 and 157). It holds the classic delay
// parameter, the classic reverb and extra parameters, and the multi's delay and reverb copies. It
// also holds the TI reverb parameter that a classic dump on a TI model may fill instead.
std::vector<EffectRow> buildEffectRows() {
  return {
      {122, "kEffectSend", nullptr, nullptr, {nullptr, nullptr}, "kTIRvbSend"},
      {123, "kDelayTime", "kReverbPredelay", nullptr, {"kMultiDelayTime", "kMultiReverbPreDelay"}, "kTIRvbPreDly"},
      {124, "kDelayFeedback", nullptr, nullptr, {"kMultiDelayFeedback", nullptr}, nullptr},
      {125, "kDelayRate", "kReverbDecay", nullptr, {"kMultiDelayRate", nullptr}, "kTIRvbTime"},
      {126, "kDelayDepth", "kReverbType", "kTIDelayModulation", {"kMultiDelayDepth", "kMultiReverbType"}, "kTIRvbType"},
      {127, "kDelayWaveform", "kReverbDamping", nullptr, {"kMultiDelayWaveform", "kMultiReverbDamping"},
       "kTIRvbDamping"},
      {128, "kDelayColor", "kReverbColor", "kTIDelayFreq", {"kMultiDelayColor", "kMultiReverbColor"}, "kTIRvbColor"},
      {157, "kDelayClock", "kReverbClock", nullptr, {nullptr, nullptr}, "kTIRvbClock"},
  };
}

// The same null-tolerant lookup as the multi tables use.
int resolve(const char* name) { return name ? dumpSymbol(name) : -1; }

void resolveRule(EncodeRule& r) {
  r.paramIndex = resolve(r.param);
  r.modeIndex = resolve(r.mode);
}

// Both tables and both wire indexes are built together on first use. rowOfWire and effectOfWire
// give O(1) lookup from a byte position to its entry, with -1 for none.
struct Tables {
  std::vector<Row> rows;
  std::array<int, kLastMapped + 1> rowOfWire;  // -1 where none
  std::vector<EffectRow> effects;
  std::array<int, kLastMapped + 1> effectOfWire;

  Tables() : rows(buildRows()), effects(buildEffectRows()) {
    rowOfWire.fill(-1);
    effectOfWire.fill(-1);
    for (size_t i = 0; i < rows.size(); ++i) {
      Row& r = rows[i];
      // Unfilled name positions are null and resolve to -1. paramFor and set then skip them.
      for (int k = 0; k < 4; ++k) r.param[k] = resolve(r.params[k]);
      r.classicParam = resolve(r.classicOnly);
      r.tiParam = resolve(r.tiOnly);
      // kNone gives -1.
      r.lockBase = sectionLockBase(r.lock);
      resolveRule(r.classic);
      resolveRule(r.ti);
      // Only the first row that covers a wire claims it. A later row over the same byte is never
      // returned by rowOf.
      for (int w = r.first; w <= r.last && w <= kLastMapped; ++w)
        if (w >= 0 && rowOfWire[size_t(w)] < 0) rowOfWire[size_t(w)] = int(i);
    }
    for (size_t i = 0; i < effects.size(); ++i) {
      EffectRow& e = effects[i];
      e.delayIndex = resolve(e.delay);
      e.classicReverbIndex = resolve(e.classicReverb);
      e.classicAlsoIndex = resolve(e.classicAlso);
      e.multiCopyIndex[0] = resolve(e.multiCopy[0]);
      e.multiCopyIndex[1] = resolve(e.multiCopy[1]);
      e.tiReverbIndex = resolve(e.tiReverb);
      effectOfWire[size_t(e.wire)] = int(i);
    }
  }
};

// The first call builds every table and logs each unregistered symbol once. Later calls reuse the
// same object.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

// Returns the part-0 base for the given position. The caller adds the part. In a run each further
// byte moves 16, one block on: in raw(129, 137, "kMDB6"), wire 131 gives kMDB6 + 32.
int Row::paramFor(int pos, int wire) const {
  // For the arp steps (394 to 489), wire 400 gives i = 6. Then i % 3 = 0 picks kTIPtrnStepLngth01,
  // plus 16 × 2, which is the third step's length block. Only position 0 answers here.
  if (arpSteps) {
    const int i = wire - first;
    return pos == 0 && param[i % 3] >= 0 ? param[i % 3] + 16 * (i / 3) : -1;
  }
  if (pos < 0 || pos > 3 || param[pos] < 0) return -1;
  return param[pos] + 16 * (wire - first);
}

const std::vector<Row>& byteMap() { return tables().rows; }

// Null outside 0 to kLastMapped and for wires no row covers, such as the header bytes 0 to 4.
const Row* rowOf(int wire) {
  if (wire < 0 || wire > kLastMapped) return nullptr;
  const int i = tables().rowOfWire[size_t(wire)];
  return i < 0 ? nullptr : &tables().rows[size_t(i)];
}

const EffectRow* effectRowOf(int wire) {
  if (wire < 0 || wire > kLastMapped) return nullptr;
  const int i = tables().effectOfWire[size_t(wire)];
  return i < 0 ? nullptr : &tables().effects[size_t(i)];
}

// True for send types 2, 3, 4 and 5.
bool classicReverbMode(int sendType) { return sendType >= 2 && sendType <= 5; }

// Every part starts from the classic init patch's byte 195 until a dump of that part is read.
PartBytesKept::PartBytesKept() {
  for (auto& b : secondaryOutBalance) b = initPatchClassic[195];
}

unsigned char valueByte(double value) {
  if (!std::isfinite(value)) return 0;
  const double whole = std::round(value);
  // A value stored through the normalised form may come back as 14.999999999999998.
  const double v = std::fabs(value - whole) < 1e-6 ? whole : std::trunc(value);
  if (v <= 0.0) return 0;
  if (v >= 127.0) return 127;
  return static_cast<unsigned char>(v);
}

}  // namespace SingleDump

// Collects part-0 bases, then expands each into its 16 part indices. Name and not-read rows store
// nothing and are skipped. An index may appear twice: kEffectSend comes both from row 122 and from
// its effect entry.
std::vector<int> SingleDump::decodedIndices() {
  std::vector<int> bases;
  for (const Row& r : byteMap()) {
    if (r.decode == Decode::kNotRead || r.decode == Decode::kName) continue;
    for (int w = r.first; w <= r.last; ++w)
      for (int pos = 0; pos < 4; ++pos)
        if (r.paramFor(pos, w) >= 0) bases.push_back(r.paramFor(pos, w));
    if (r.classicParam >= 0) bases.push_back(r.classicParam);
    if (r.tiParam >= 0) bases.push_back(r.tiParam);
  }
  // These three blocks are written by sendType and walk rather than through a row's parameters.
  bases.push_back(DumpParam::kTISendType);
  bases.push_back(DumpParam::kTIDelayMode);
  bases.push_back(DumpParam::kDefineTIOS);
  std::vector<int> out;
  for (int b : bases)
    for (int p = 0; p < 16; ++p) out.push_back(b + p);
  // Single indices: the decoder writes kSecondaryOutBal only for part 0 and kMultiDelayType
  // without a part offset.
  out.push_back(DumpParam::kSecondaryOutBal);
  out.push_back(DumpParam::kMultiDelayType);
  for (int w = 0; w <= kLastMapped; ++w)
    if (const EffectRow* e = effectRowOf(w)) {
      for (int i : {e->delayIndex, e->classicReverbIndex, e->classicAlsoIndex, e->tiReverbIndex})
        if (i >= 0)
          for (int p = 0; p < 16; ++p) out.push_back(i + p);
      // The multi copies are single parameters, not blocks of 16.
      for (int i : e->multiCopyIndex)
        if (i >= 0) out.push_back(i);
    }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The decoder

namespace {

using SingleDump::Decode;
using SingleDump::Row;

// One decode: the message, the part, the model and the flags of the layout test.
class PartDumpDecode {
 public:
  // tiModel follows the device model (5 and above), while tiDump follows the length of this
  // message. A classic-length dump can therefore arrive on a TI model, and several cases below
  // depend on that combination. Only a lock value of exactly 1.0 counts as locked.
  PartDumpDecode(DumpHost& host, const uint8* data, int size, int part, SingleDump::PartBytesKept& kept)
      : h(host), d(data), size(size), part(part), model(host.model()), tiModel(host.model() >= 5),
        tiDump(size == VirusProtocol::kSingleDumpSizeTI), kept(kept) {
    // The locks are read once, before the first byte.
    for (int i = 0; i < int(SectionLock::kCount); ++i) locked[i] = value(sectionLockBase(SectionLock(i)) + part) == 1.0;
  }

  // Seen in this dump: a byte 138 that is not 0.
  bool arpModeByteSeen() const { return arpModeSeen; }

  void walk() {
    // The loop stops at the message's own last byte, so a classic-length dump never reaches the TI
    // rows from 267. Bytes after kLastDataTI are never decoded.
    const int last = std::min(size - 1, SingleDump::kLastDataTI);
    for (int w = SingleDump::kFirstData; w <= last; ++w)
      if (const Row* r = SingleDump::rowOf(w)) byte(*r, w, d[w]);
    // 0: the new layout; 1: the old layout of a TI dump, or any dump on a classic model.
    set(DumpParam::kDefineTIOS, newLayout ? 0 : (tiDump || !tiModel) ? 1 : 0);
  }

 private:
  // A missing parameter reads as 0.0, so an unregistered lock counts as unlocked.
  double value(int idx) {
    IParam* p = h.param(idx);
    return p ? p->mValue : 0.0;
  }
  // Skips -1 bases and adds the part, so every caller passes a part-0 base.
  void set(int base, int v) {
    if (base >= 0) h.setParam(base + part, v);
  }
  bool isLocked(SectionLock lock) const { return lock != SectionLock::kNone && locked[int(lock)]; }
  int modelParam(const Row& r) const { return tiModel ? r.tiParam : r.classicParam; }
  // The static_cast truncates, so a kCopyDelay of 3.0 makes part 3 the owner of the shared
  // effects.
  bool ownsSharedDelay() { return part == static_cast<int>(value(DumpParam::kCopyDelay)); }

  // Bytes 101 and 106.
  void layoutMark(int b) {
    // newLayout follows whichever marking byte came last, but oldLayout stays true once any of
    // them was not 0. For example, byte 101 = 2 then byte 106 = 0 leaves newLayout true.
    newLayout = b == 0;
    if (b != 0) oldLayout = true;
  }
  // Bytes 107 to 111.
  void layoutFollow(int b) {
    // Unlike layoutMark, a zero here cannot bring newLayout back once any earlier byte was not 0.
    // With 107 = 5 and 108 = 0, newLayout stays false.
    newLayout = !oldLayout && b == 0;
    if (b != 0) oldLayout = true;
  }

  void byte(const Row& r, int w, int b) {
    const bool lockedRow = isLocked(r.lock);
    switch (r.decode) {
      case Decode::kNotRead:
      case Decode::kName:
        return;
      // Raw bytes ignore the locks; their rows have no lock anyway.
      case Decode::kRaw:
        set(r.paramFor(0, w), b);
        return;
      case Decode::kDirect:
        if (lockedRow) return;
        for (int pos = 0; pos < 4; ++pos) set(r.paramFor(pos, w), b);
        set(modelParam(r), b);
        return;
      // On a TI model the byte goes into the TI parameter as it is, even when the filters are
      // locked. On a classic model it becomes 1 or 0 at kLinkedFrom.
      case Decode::kFilterLink:
        if (tiModel) set(r.tiParam, b);
        else if (!lockedRow) set(r.classicParam, b >= SingleDump::kLinkedFrom ? 1 : 0);
        return;
      case Decode::kRingMod:
        // Recorded before the lock check. Byte 59 is read later in the ascending walk and fills
        // kTIOscRingMod only when byte 47 was 0.
        if (b != 0) ringMod = true;
        if (!lockedRow) {
          set(r.param[0], b);
          set(r.param[1], b);
        }
        return;
      case Decode::kRingModNew:
        if (!lockedRow && b != 0 && !ringMod) set(r.param[0], b);
        return;
      case Decode::kFilter1Type:
        // Models 0 to 2 always store 0, whatever the byte.
        if (!lockedRow) set(r.param[0], model <= 2 ? 0 : b);
        return;
      case Decode::kLayoutMark:
        layoutMark(b);
        set(r.param[0], b);
        return;
      case Decode::kUnisonVoices:
        // The layout is tracked before the lock check, so a locked unison section still counts
        // toward kDefineTIOS.
        layoutMark(b);
        if (!lockedRow) {
          int v = b;
          // The caps only lower the value. Model 0 and TI models each have their own maximum.
          if (model == 0) v = std::min(v, SingleDump::kUnisonCapModel0);
          if (tiModel) v = std::min(v, SingleDump::kUnisonCapTI);
          set(modelParam(r), v);
        }
        return;
      case Decode::kLayoutOld:
        layoutFollow(b);
        if (!lockedRow) set(modelParam(r), b);
        return;
      case Decode::kChorusMode:
        if (lockedRow) return;
        // Byte 112 comes after 101 to 111, so at this point newLayout reflects only those bytes. A
        // zero on a TI model becomes 0 only for a TI-length dump in the new layout; otherwise it
        // becomes 1.
        if (!tiModel) set(r.param[0], 0);
        else if (b != 0) set(r.param[0], b);
        else set(r.param[0], tiDump && newLayout ? 0 : 1);
        return;
      case Decode::kSendType:
        if (!lockedRow) sendType(b);
        return;
      case Decode::kEffect:
        // The lock is checked inside effect, because which section applies depends on the model
        // and the send type.
        effect(w, b);
        return;
      case Decode::kArpMode:
        // Recorded even when the arp section is locked, because byte 152 depends on it.
        if (b != 0) arpModeSeen = true;
        if (!lockedRow) {
          set(r.param[0], b);
          set(r.param[1], b);
        }
        return;
      case Decode::kArpModeNew:
        // Byte 152 is taken only from a TI-length dump on a TI model, and only when this dump's
        // byte 138 was 0.
        if (tiModel && tiDump && !arpModeSeen && !lockedRow) set(r.param[0], b);
        return;
      case Decode::kSecondaryOut:
        if (lockedRow) return;
        // kSecondaryOutBal is one index, so only part 0's balance is a parameter. The other parts'
        // values are kept in kept.
        if (part == 0) h.setParam(DumpParam::kSecondaryOutBal, b);
        else kept.secondaryOutBalance[size_t(part)] = b;
        return;
      case Decode::kTILink:
        // Classic models ignore byte 259. On TI models it is stored as 1 or 0 by the same
        // kLinkedFrom threshold as byte 13.
        if (tiModel && !lockedRow) set(r.tiParam, b >= SingleDump::kLinkedFrom ? 1 : 0);
        return;
      case Decode::kMinusOne:
        // A byte of 0 stores -1.
        if (!lockedRow) set(r.param[0], b - 1);
        return;
      case Decode::kPreDelay:
        if (!lockedRow) {
          // One pre-delay per reverb kind, each replaced by a fixed value above its own limit.
          // Byte 80 gives 80, 80, 54, 27. Byte 95 gives 95, 73, 54, 27. Byte 50 gives 50
          // throughout.
          const int shortRoom = b <= 90 ? b : 73;
          const int longRoom = shortRoom <= 70 ? shortRoom : 54;
          const int hall = longRoom <= 53 ? longRoom : 27;
          set(r.param[0], b);
          set(r.param[1], shortRoom);
          set(r.param[2], longRoom);
          set(r.param[3], hall);
        }
        return;
      case Decode::kLayoutNew:
        // A non-zero byte marks the new layout even after old-layout marks. A zero byte, or a
        // locked section, leaves both the parameter and the flag untouched.
        if (b != 0 && !lockedRow) {
          set(r.param[0], b);
          newLayout = true;
        }
        return;
    }
  }

  // Model 0 stores only 0 or 1, and other classic models store the byte. A TI-length dump stores b
  // − 1 in kTISendType. A classic-length dump on a TI model stores kSendType, resets kTIDelayMode
  // and maps 0 to 1 and 6 to 2, leaving kTISendType as it was for bytes 1 to 4.
  void sendType(int b) {
    if (!tiModel) {
      if (model == 0) {
        set(DumpParam::kSendType, b != 0 ? 1 : 0);
      } else {
        set(DumpParam::kSendType, b);
        // Only the owning part's dump changes the multi's shared delay type.
        if (ownsSharedDelay()) h.setParam(DumpParam::kMultiDelayType, b);
      }
    } else if (tiDump) {
      set(DumpParam::kTISendType, b - 1);
    } else {
      set(DumpParam::kSendType, b);
      set(DumpParam::kTIDelayMode, 0);
      if (b == 0) set(DumpParam::kTISendType, 1);
      else if (b >= 5) set(DumpParam::kTISendType, b - 4);
    }
  }

  // Bytes without an effect entry store nothing.
  void effect(int w, int b) {
    const SingleDump::EffectRow* e = SingleDump::effectRowOf(w);
    if (!e) return;
    if (!tiModel) {
      if (isLocked(SectionLock::kFXDelay)) return;
      set(e->delayIndex, b);
      set(e->classicReverbIndex, b);
      set(e->classicAlsoIndex, b);
      // The owning part's dump writes the byte into each multi copy it has, delay and reverb
      // alike.
      if (ownsSharedDelay())
        for (int copy : e->multiCopyIndex)
          if (copy >= 0) h.setParam(copy, b);
    } else if (tiDump) {
      if (!isLocked(SectionLock::kFXDelay)) set(e->delayIndex, b);
    } else {
      // A classic dump on a TI model: the send type this dump has just set decides.
      const int s = static_cast<int>(value(DumpParam::kSendType + part));
      // Send types 2 to 4 route the byte to the TI reverb parameter under the reverb lock. Other
      // types, or bytes with no reverb counterpart, go to the delay parameter under the delay
      // lock.
      if (s > 1 && s < 5 && e->tiReverbIndex >= 0) {
        if (!isLocked(SectionLock::kFXReverb)) set(e->tiReverbIndex, b);
      } else if (!isLocked(SectionLock::kFXDelay)) {
        set(e->delayIndex, b);
      }
    }
  }

  DumpHost& h;
  const uint8* d;
  const int size;
  const int part;
  const int model;
  const bool tiModel;
  const bool tiDump;
  SingleDump::PartBytesKept& kept;
  // Indexed by SectionLock and filled once in the constructor.
  bool locked[int(SectionLock::kCount)] = {};
  // Per-dump state. A new PartDumpDecode for each dump starts every flag at false.
  bool ringMod = false, oldLayout = false, newLayout = false, arpModeSeen = false;
};

// The category list's entry at a category value, or "" for a value it has no entry for.
std::string categoryText(const std::vector<std::string>& list, double value) {
  // The negated test also rejects NaN. The -1.0 passed for a missing category parameter yields "".
  if (!(value >= 0.0) || value >= double(list.size())) return "";
  return list[size_t(value)];
}

}  // namespace

void MIDIMessageManager::sysexPartPatchParse(ISysEx* msg) {
  DumpHost* h = mDumpHost;
  if (!h || !msg || !msg->mData || !VirusProtocol::isEditBufferSingleDump(msg->mData, msg->mSize)) return;
  const uint8* d = msg->mData;
  // The part byte is unsigned, so only the upper bound needs a check.
  const int part = d[VirusProtocol::kProgramIndex];
  if (part > 15) {
    // Parameters of part 16 and above would be other symbols' blocks.
    platform::Log("Single dump: the part byte is %d, not a part from 0 to 15; the dump is ignored", part);
    return;
  }
  // mReplyComplete goes false here, and every later exit sets it true again, including the
  // locked-part exit.
  mReplyComplete = false;
  IParam* partLock = h->param(DumpParam::kSectionLockPart + part);
  // A locked part skips the whole dump, even its name.
  if (partLock && partLock->mValue == 1.0) {
    mReplyComplete = true;
    return;
  }

  // The name: ten characters as they are; the display text ends at a zero byte.
  const std::string name(reinterpret_cast<const char*>(d + VirusProtocol::kSingleNameIndex), VirusProtocol::kNameLength);
  if (IParam* p = h->param(DumpParam::kPatchName + part)) p->SetDisplayText(0, name.c_str());
  // Slot part + 1, because the multi decoder stores the multi's name in slot 0.
  h->setStoredName(part + 1, name);
  const bool edited = part == h->editedPart();
  // The copy through c_str cuts the display name at the first zero byte.
  if (edited) h->displayPatchName(std::string(name.c_str()));

  PartDumpDecode decode(*h, d, msg->mSize, part, mPartBytesKept);
  decode.walk();
  // Seen for this dump only: byte 152 of a later dump depends on that dump's own byte 138.
  mArpModeByteSeen = decode.arpModeByteSeen();
  mReplyComplete = true;

  // The categories are shown after the walk, so they reflect kCateg1 and kCateg2 as this dump set
  // them, unless their rows were skipped.
  if (edited) {
    const std::vector<std::string> list = h->valueList("categoryList");
    IParam* c1 = h->param(DumpParam::kCateg1 + part);
    IParam* c2 = h->param(DumpParam::kCateg2 + part);
    h->displayCateg1(categoryText(list, c1 ? std::trunc(c1->mValue) : -1.0));
    h->displayCateg2(categoryText(list, c2 ? std::trunc(c2->mValue) : -1.0));
  }
}
