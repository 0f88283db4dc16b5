#pragma once
// The parameters the device-communication code names in its own logic, by the indices of the
// parameter registry (a test holds them against it), and the lookup of the symbols that its tables
// name. Per-part parameters are blocks of 16: the part's parameter is base + part.
#include <string>

namespace DumpParam {
enum : int {
  kPartDetune = 0,
  kEffectSend = 1888,
  kSendType = 2288,
  kTIRvbType = 3440,
  kTIRvbPreDly = 3504,
  kOsc1Mode = 3932,
  kOsc2Mode = 3948,
  kFilter1n2AdjLink = 976,
  kGlobalMIDIch = 3875,
  kOverrideTempo = 3879,
  kMultiName = 3893,
  kPatchName = 3894,
  kCopyDelay = 3911,
  kMultiDelayType = 3912,
  kVirusModel = 3927,
  kDeviceID = 3929,
  kDeviceIDOld = 3930,  // the registry's kDeviceID_old
  kMIDIDestination = 3931,
  kPartNoteLow = 4044,
  kPartEnable = 4156,
  kCateg1 = 4700,
  kCateg2 = 4716,
  kGlobalTempo = 4860,
  kSecondaryOutBal = 4865,  // one index: part 0's value (the next index is kEffectsOutput)
  kEffectsOutput = 4866,
  kFilterBType = 5059,
  kTIDelayMode = 5075,
  kTISendType = 5091,
  kTIosDefine = 7527,
  kDefineTIOS = 9639,
  kTIRvbPreDlySR = 9655,
  kTIRvbPreDlyLR = 9671,
  kTIRvbPreDlyHall = 9687,
  kTempoClassic = 9720,
  kTempoTI = 9736,
  kSectionLockPart = 9781,
  kSectionLockOscCommon = 9813,
  kSectionLockSettings2 = 10101,
  kMainTab = 10459,
};
}  // namespace DumpParam

// The registry index of a parameter symbol, or -1 (and one log line) for a name it does not hold.
int dumpSymbol(const char* name);

// The 30 section locks that the single dump decoder and the randomizer consult (per part, value 1
// locks the section for the decoder; the randomizer writes a section only while its lock is 0).
enum class SectionLock : int {
  kNone = -1,
  kOscillators,
  kOscCommon,
  kMixer,
  kFilters,
  kFilterEnv,
  kAmpEnv,
  kEnv3,
  kEnv4,
  kLFO1,
  kLFO2,
  kLFO3,
  kModSlot1,
  kModSlot2,
  kModSlot3,
  kModSlot4,
  kModSlot5,
  kModSlot6,
  kVelAmount,
  kSettings1,
  kFXCharacter,
  kFXPatchDist,
  kFXChorus,
  kFXDelay,
  kFXPhaser,
  kFXPunch,
  kFXEQ,
  kFXReverb,
  kFXFilterBank,
  kArp,
  kSoftKnobs,
  kCount
};
// The lock's parameter block (kSectionLockOscillators 9797 ...), or -1 for kNone.
int sectionLockBase(SectionLock lock);
