// The property layer: formats, sizes, listeners, parameter information, names, transport.
#include <cmath>
#include <limits>
#include <string>

#include "AUTestPlug.h"
#include "IGraphics.h"

namespace autest {
namespace {

using testhost::AUTestHost;

// A null string and a string with no direct UTF-8 pointer both give "<null>";
// CFStringGetCStringPtr may return null even for a valid string. Either way a comparison fails
// visibly instead of dereferencing null.
std::string Text(CFStringRef s) {
  const char* p = s ? CFStringGetCStringPtr(s, kCFStringEncodingUTF8) : nullptr;
  return p ? p : "<null>";
}

TEST_F(AUFixture, StreamFormatsAreAcceptedOrRefusedByTheirFields) {
  struct Case {
    const char* what;
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioStreamBasicDescription format;
    OSStatus status;
    UInt32 channelsAfter;  // as the unit reports the bus afterwards
  } cases[] = {
      {"stereo input", kAudioUnitScope_Input, 0, AUTestHost::Format(2, 48000), noErr, 2},
      {"no channels", kAudioUnitScope_Input, 0, AUTestHost::Format(0, 48000), kAudioUnitErr_InvalidProperty, 0},
      {"mono is not 2-2", kAudioUnitScope_Input, 0, AUTestHost::Format(1, 48000), kAudioUnitErr_InvalidProperty, 0},
      {"neither float nor packed", kAudioUnitScope_Input, 0, AUTestHost::Format(2, 48000, kAudioFormatLinearPCM, 0),
       kAudioUnitErr_InvalidProperty, 0},
      {"packed integers", kAudioUnitScope_Input, 0,
       AUTestHost::Format(2, 48000, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked),
       noErr, 2},
      {"not linear PCM", kAudioUnitScope_Input, 0, AUTestHost::Format(2, 48000, FourCC("aac ")),
       kAudioUnitErr_InvalidProperty, 0},
      {"stereo output", kAudioUnitScope_Output, 0, AUTestHost::Format(2, 48000), noErr, 2},
      {"global means the output bus", kAudioUnitScope_Global, 0, AUTestHost::Format(2, 48000), noErr, 2},
  };
  // Each case uses a fresh host, so a refused format is checked against the unit's defaults and
  // not against an earlier case's state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AUTestHost h(component);
    EXPECT_EQ(h.SetStreamFormat(c.scope, c.element, c.format), c.status);
    AudioStreamBasicDescription back{};
    ASSERT_EQ(h.GetStreamFormat(c.scope, c.element, &back), noErr);
    // A refused format leaves the bus at 0 channels; an accepted one keeps the host's channel
    // count.
    EXPECT_EQ(back.mChannelsPerFrame, c.channelsAfter);
    // The reported format ID and flags are the unit's own in every case, the same value 41 even
    // after packed integers were accepted, so the host's flags are never stored.
    EXPECT_EQ(back.mFormatID, kAudioFormatLinearPCM);
    EXPECT_EQ(back.mFormatFlags, 41u);
    double rate = 0;
    h.Get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate);
    // Only an accepted format changes the sample rate; a refusal keeps the default 44100.
    EXPECT_EQ(rate, c.status == noErr ? 48000.0 : 44100.0);
  }
  // Buses that do not exist.
  AudioStreamBasicDescription f = AUTestHost::Format(2, 44100);
  // Each scope has only element 0 here, and a scope value outside input, output and global is
  // refused as well.
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Input, 1, f), kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Output, 1, f), kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(host->SetStreamFormat(3, 0, f), kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(host->GetStreamFormat(kAudioUnitScope_Input, 7, &f), kAudioUnitErr_InvalidProperty);
}

TEST_F(AUFixture, WhileInitializedTheOtherDirectionCounts) {
  // The output format is set first, so Initialize can pass its channel check.
  ASSERT_EQ(host->SetStreamFormat(kAudioUnitScope_Output, 0, AUTestHost::Format(2, 44100)), noErr);
  ASSERT_EQ(host->Initialize(), noErr);
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Input, 0, AUTestHost::Format(2, 44100)), noErr);
  // Initialised with 2 inputs: 1 output does not make "2-2".
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Output, 0, AUTestHost::Format(1, 44100)), kAudioUnitErr_InvalidProperty);
}

TEST_F(AUFixture, SetPropertyReadsNoMoreThanTheHostGives) {
  const double rate = 96000.0;
  // Four bytes are too few for a double, so the set is refused and the sample rate stays at 44100.
  EXPECT_EQ(AudioUnitSetProperty(host->Unit(), kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &rate, 4),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(plug->GetSampleRate(), 44100.0);
  AudioStreamBasicDescription f = AUTestHost::Format(2, 48000);
  // One byte short of a whole stream description is refused the same way.
  EXPECT_EQ(AudioUnitSetProperty(host->Unit(), kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof f - 1),
            kAudioUnitErr_InvalidPropertyValue);
  // A null data pointer is refused even when a size is given.
  EXPECT_EQ(AudioUnitSetProperty(host->Unit(), kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, nullptr, 8),
            kAudioUnitErr_InvalidPropertyValue);
  const UInt32 frames = 512;
  EXPECT_EQ(AudioUnitSetProperty(host->Unit(), kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0,
                                 &frames, 2),
            kAudioUnitErr_InvalidPropertyValue);
  // The two-byte frame count was refused, so the block size stays at its default of 1024.
  EXPECT_EQ(plug->GetBlockSize(), 1024);

  // A host that gives only the first two fields of its callbacks: the others stay null.
  host->HostTransport().tempo = 99.0;
  HostCallbackInfo info{};
  // InstallHostCallbacks fills mHostCallbacks; that struct is copied out and then given back with
  // only its first two pointer-sized fields, the user data and the beat-and-tempo procedure.
  host->InstallHostCallbacks();
  std::memcpy(&info, &plug->mHostCallbacks, sizeof info);
  EXPECT_EQ(AudioUnitSetProperty(host->Unit(), kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info,
                                 2 * sizeof(void*)),
            noErr);
  // The fields past the given size are null, not left over from the earlier install.
  EXPECT_EQ(plug->mHostCallbacks.transportStateProc, nullptr);
  // The tempo still comes through the given procedure, but the sample position needs the
  // transport-state procedure and falls back to 0.
  EXPECT_EQ(plug->GetTempo(), 99.0);
  EXPECT_EQ(plug->GetSamplePos(), 0.0);
}

TEST_F(AUFixture, GetPropertyRefusesABufferTooSmallForTheValue) {
  double latency = -1;
  UInt32 size = 4;
  // A four-byte buffer cannot hold the double latency, so the call is refused and the buffer is
  // left untouched.
  EXPECT_EQ(AudioUnitGetProperty(host->Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, &size),
            kAudioUnitErr_InvalidPropertyValue);
  EXPECT_EQ(latency, -1.0);
  // A null size pointer is refused too.
  EXPECT_EQ(AudioUnitGetProperty(host->Unit(), kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, nullptr),
            kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AUFixture, LatencyIs128SamplesAtTheCurrentRate) {
  double latency = 0, tail = 0;
  EXPECT_EQ(host->Get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency), noErr);
  // The latency is 128 samples divided by the sample rate: 128 / 44100 ≈ 0.00290 s, and 128 /
  // 48000 ≈ 0.00267 s after the change.
  EXPECT_DOUBLE_EQ(latency, 128.0 / 44100.0);
  ASSERT_EQ(host->SetSampleRate(48000.0), noErr);
  EXPECT_EQ(host->Get(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency), noErr);
  EXPECT_EQ(host->Get(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, &tail), noErr);
  EXPECT_DOUBLE_EQ(latency, 128.0 / 48000.0);
  // The tail time reports the same value as the latency.
  EXPECT_EQ(tail, latency);
  // Latency is served only in the global scope.
  EXPECT_EQ(host->Get(kAudioUnitProperty_Latency, kAudioUnitScope_Input, 0, &latency), kAudioUnitErr_InvalidProperty);
}

TEST_F(AUFixture, ListenersAreCalledBeforeAPropertyIsAppliedEvenWhenItIsRefused) {
  struct Seen {
    double rate = 0;
  } seen;
  // The hook runs inside each listener callback and reads the sample rate back at that moment.
  host->SetPropertyHook(
      [](AUTestHost* h, const testhost::PropertyCall& call, void* user) {
        if (call.id == kAudioUnitProperty_SampleRate)
          h->Get(kAudioUnitProperty_SampleRate, kAudioUnitScope_Global, 0, &static_cast<Seen*>(user)->rate);
      },
      &seen);
  host->ListenToProperty(kAudioUnitProperty_SampleRate);
  // Id 9999 is one that the unit refuses, but its listener can still be registered.
  host->ListenToProperty(9999);
  ASSERT_EQ(host->SetSampleRate(48000.0), noErr);
  // Reading 44100 inside the callback shows the listener ran before the new rate was stored.
  EXPECT_EQ(seen.rate, 44100.0);
  EXPECT_EQ(plug->GetSampleRate(), 48000.0);
  EXPECT_EQ(host->Set(9999, kAudioUnitScope_Global, 0, UInt32(1)), kAudioUnitErr_InvalidProperty);
  // The refused set on 9999 still notified its listener, which is the second recorded call.
  ASSERT_EQ(host->PropertyCalls().size(), 2u);
  EXPECT_EQ(host->PropertyCalls()[1].id, 9999u);
}

TEST_F(AUFixture, SampleRateBlockSizeAndBypassEachReset) {
  const int resets = plug->mResets;
  host->SetSampleRate(22050.0);
  host->SetMaxFramesPerSlice(256);
  host->Set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(0));
  // Each of the three sets resets the plug-in once, even the bypass set with value 0.
  EXPECT_EQ(plug->mResets, resets + 3);
  UInt32 frames = 0;
  EXPECT_EQ(host->Get(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames), noErr);
  EXPECT_EQ(frames, 256u);
  // 257 frames exceed the maximum of 256, so the render is refused.
  EXPECT_EQ(host->Render(0, 257), kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(AUFixture, ParameterInformationCoversTheHostVisibleParametersOnly) {
  UInt32 size = 0;
  Boolean writable = true;
  EXPECT_EQ(host->GetInfo(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size, &writable), noErr);
  // The size counts 4 ids, the host-visible parameters only; the hidden ones are left out of the
  // list.
  EXPECT_EQ(size, 4 * sizeof(AudioUnitParameterID));
  EXPECT_FALSE(writable);
  AudioUnitParameterID ids[4] = {};
  UInt32 room = sizeof ids;
  EXPECT_EQ(AudioUnitGetProperty(host->Unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids, &room), noErr);
  // The fourth listed id is 3.
  EXPECT_EQ(ids[3], 3u);
  EXPECT_EQ(host->GetInfo(kAudioUnitProperty_ParameterList, kAudioUnitScope_Input, 0, &size, &writable), noErr);
  // Input scope answers noErr with an empty list.
  EXPECT_EQ(size, 0u);

  AudioUnitParameterInfo mode{}, cutoff{}, detune{}, power{};
  ASSERT_EQ(host->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestPlug::kMode, &mode), noErr);
  ASSERT_EQ(host->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestPlug::kCutoff, &cutoff), noErr);
  ASSERT_EQ(host->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestPlug::kDetune, &detune), noErr);
  ASSERT_EQ(host->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestPlug::kPower, &power), noErr);
  // A hidden parameter has no info for the host, although Set and Get still serve it.
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, TestPlug::kHiddenA, &power),
            kAudioUnitErr_InvalidElement);

  EXPECT_EQ(mode.unit, kAudioUnitParameterUnit_Indexed);
  EXPECT_EQ(mode.maxValue, 2.0f);
  // Clump ids count from 1 in the order the groups first appear: Osc gets 1 and Filter 2, and
  // detune, back in Osc, gets 1 again.
  EXPECT_EQ(mode.clumpID, 1u);  // "Osc", met first
  EXPECT_EQ(cutoff.clumpID, 2u);
  EXPECT_EQ(detune.clumpID, 1u);
  EXPECT_TRUE(cutoff.flags & kAudioUnitParameterFlag_HasClump);
  // A parameter without a group gets no clump flag.
  EXPECT_FALSE(power.flags & kAudioUnitParameterFlag_HasClump);
  // A parameter with a unit label is reported as a custom unit, with the label in unitName.
  EXPECT_EQ(cutoff.unit, kAudioUnitParameterUnit_CustomUnit);
  EXPECT_EQ(Text(cutoff.unitName), "Hz");
  EXPECT_EQ(detune.unit, kAudioUnitParameterUnit_Generic);
  EXPECT_EQ(power.unit, kAudioUnitParameterUnit_Boolean);
  EXPECT_STREQ(cutoff.name, "Cutoff Frequency");
  EXPECT_EQ(Text(cutoff.cfNameString), "Cutoff Frequency");
  EXPECT_EQ(detune.minValue, -12.0f);
  EXPECT_EQ(cutoff.defaultValue, 0.5f);
  EXPECT_TRUE(cutoff.flags & kAudioUnitParameterFlag_IsWritable);
  // The caller owns the CF strings returned in each info struct; unitName is released only where
  // it was set.
  for (auto* info : {&mode, &cutoff, &detune, &power}) {
    CFRelease(info->cfNameString);
    if (info->unitName) CFRelease(info->unitName);
  }

  AudioUnitParameterNameInfo clump{2, kAudioUnitParameterName_Full, nullptr};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, &clump), noErr);
  // Group 2 is named "Filter", and the caller releases the name.
  EXPECT_EQ(Text(clump.outName), "Filter");
  CFRelease(clump.outName);
  clump.inID = 0;
  // Id 0 means no group, which is reported as not in use rather than as an unknown id.
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, &clump), kAudioUnitErr_PropertyNotInUse);
  clump.inID = 3;  // no third group
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterClumpName, kAudioUnitScope_Global, 0, &clump), kAudioUnitErr_InvalidParameter);
}

TEST_F(AUFixture, ParameterTextsNamesAndValuesFromText) {
  CFArrayRef texts = nullptr;
  ASSERT_EQ(host->Get(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, TestPlug::kMode, &texts), noErr);
  // The enum parameter kMode has three texts, and index 2 is "Noise"; the caller releases the
  // array.
  ASSERT_EQ(CFArrayGetCount(texts), 3);
  EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(texts, 2))), "Noise");
  CFRelease(texts);
  UInt32 size = 99;
  Boolean writable = false;
  EXPECT_EQ(host->GetInfo(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, TestPlug::kCutoff, &size, &writable),
            kAudioUnitErr_InvalidProperty);
  // A parameter without texts is refused, and its size is still overwritten with 0 from the 99 it
  // held.
  EXPECT_EQ(size, 0u);

  const float two = 2.0f;
  AudioUnitParameterStringFromValue sv{TestPlug::kMode, &two, nullptr};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &sv), noErr);
  // The value 2.0 maps to the text at index 2, which matches the value-strings list.
  EXPECT_EQ(Text(sv.outString), "Noise");
  CFRelease(sv.outString);
  sv.inParamID = 99;
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &sv), kAudioUnitErr_InvalidParameter);
  sv.inParamID = TestPlug::kMode;
  // A null inValue is refused as an invalid value, not read through.
  sv.inValue = nullptr;
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterStringFromValue, kAudioUnitScope_Global, 0, &sv),
            kAudioUnitErr_InvalidPropertyValue);

  struct NameCase {
    SInt32 desired;
    const char* name;
  } names[] = {{6, "Cutoff"}, {kAudioUnitParameterName_Full, "Cutoff Frequency"}, {80, "Cutoff Frequency"}, {0, ""}};
  for (const NameCase& c : names) {
    AudioUnitParameterIDName q{TestPlug::kCutoff, c.desired, nullptr};
    EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &q), noErr);
    EXPECT_EQ(Text(q.outName), c.name);
    CFRelease(q.outName);
  }
  // An id past the table is refused whatever length is asked for.
  AudioUnitParameterIDName missing{TestPlug::kNParams, -1, nullptr};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterIDName, kAudioUnitScope_Global, 0, &missing), kAudioUnitErr_InvalidParameter);

  CFStringRef square = CFSTR("Square"), unknown = CFSTR("Sine"), number = CFSTR("3.5");
  AudioUnitParameterValueFromString vs{TestPlug::kMode, square, -1.0f};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &vs), noErr);
  // "Square" is found in the mode texts at index 1, so the value becomes 1.0.
  EXPECT_EQ(vs.outValue, 1.0f);
  vs = {TestPlug::kMode, unknown, -1.0f};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &vs), noErr);
  // An unknown text still answers noErr, so the -1 sentinel is the only sign that nothing matched.
  EXPECT_EQ(vs.outValue, -1.0f);  // no match: not written
  vs = {TestPlug::kDetune, number, -1.0f};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &vs), noErr);
  // A parameter without texts parses the string as a number: "3.5" gives 3.5.
  EXPECT_EQ(vs.outValue, 3.5f);
  vs = {1000, number, -1.0f};
  EXPECT_EQ(host->Get(kAudioUnitProperty_ParameterValueFromString, kAudioUnitScope_Global, 0, &vs), kAudioUnitErr_InvalidParameter);
}

TEST_F(AUFixture, ElementNamesByScopeAndElement) {
  struct Case {
    AudioUnitScope scope;
    AudioUnitElement element;
    OSStatus status;
    const char* name;
  } cases[] = {
      {kAudioUnitScope_Output, 0, noErr, "output 1"},
      {kAudioUnitScope_Input, 0, noErr, "input"},
      {kAudioUnitScope_Input, 1, noErr, "aux input"},
      {kAudioUnitScope_Input, 2, kAudioUnitErr_InvalidElement, nullptr},
      {kAudioUnitScope_Output, 5, kAudioUnitErr_InvalidElement, nullptr},
      {kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidScope, nullptr},
  };
  for (const Case& c : cases) {
    CFStringRef name = nullptr;
    EXPECT_EQ(host->Get(kAudioUnitProperty_ElementName, c.scope, c.element, &name), c.status) << c.scope << "/" << c.element;
    if (c.name) {
      EXPECT_EQ(Text(name), c.name);
      CFRelease(name);
    }
  }
  UInt32 size = 0;
  Boolean writable = false;
  // GetInfo refuses the property, yet it still writes the size of a CFStringRef.
  EXPECT_EQ(host->GetInfo(kAudioUnitProperty_ElementName, kAudioUnitScope_Output, 0, &size, &writable),
            kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(size, sizeof(CFStringRef));
}

TEST_F(AUFixture, FixedAnswersOfTheInstrument) {
  UInt32 count = 0;
  EXPECT_EQ(host->Get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &count), noErr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(host->Get(kAudioUnitProperty_ElementCount, kAudioUnitScope_Global, 0, &count), noErr);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(host->Get(kMusicDeviceProperty_InstrumentCount, kAudioUnitScope_Global, 0, &count), noErr);
  EXPECT_EQ(count, 1u);
  AUChannelInfo channels{};
  EXPECT_EQ(host->Get(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, &channels), noErr);
  EXPECT_EQ(channels.inChannels, 2);
  EXPECT_EQ(channels.outChannels, 2);

  void* proc = nullptr;
  // For FastDispatch the element is the selector, and the answer is the address of the matching
  // procedure.
  EXPECT_EQ(host->Get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, kAudioUnitGetParameterSelect, &proc), noErr);
  EXPECT_EQ(proc, reinterpret_cast<void*>(&IKitAU::GetParamProc));
  EXPECT_EQ(host->Get(kAudioUnitProperty_FastDispatch, kAudioUnitScope_Global, 99, &proc), kAudioUnitErr_InvalidElement);

  AudioUnitCocoaViewInfo view{};
  // None of the view properties is served until graphics are attached.
  EXPECT_EQ(host->Get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view), kAudioUnitErr_InvalidProperty);  // no GUI
  ComponentDescription ui{};
  EXPECT_EQ(host->Get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &ui), kAudioUnitErr_InvalidProperty);
  AudioChannelLayoutTag tag = 0;
  EXPECT_EQ(host->Get(kAudioUnitProperty_SupportedChannelLayoutTags, kAudioUnitScope_Output, 0, &tag), kAudioUnitErr_InvalidProperty);
  // The channel layout is refused with InvalidPropertyValue, unlike the layout tags just above it.
  EXPECT_EQ(host->Get(kAudioUnitProperty_AudioChannelLayout, kAudioUnitScope_Output, 0, &tag), kAudioUnitErr_InvalidPropertyValue);
  // Each of these property ids is refused with InvalidProperty.
  for (AudioUnitPropertyID other : {6u, 7u, 9u, 10u, 15u, 17u, 25u, 26u, 29u, 37u, 39u, 999u, 1001u})
    EXPECT_EQ(host->Get(other, kAudioUnitScope_Global, 0, &count), kAudioUnitErr_InvalidProperty) << other;

  CFArrayRef presets = nullptr;
  EXPECT_EQ(host->Get(kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0, &presets), noErr);
  // The factory presets are an empty array, which the caller still releases.
  EXPECT_EQ(CFArrayGetCount(presets), 0);
  CFRelease(presets);
  AUPreset present{-1, nullptr};
  EXPECT_EQ(host->Get(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present), noErr);
  // The present preset is number 0 with an empty name; the name is a new string the caller
  // releases.
  EXPECT_EQ(present.presetNumber, 0);
  EXPECT_EQ(Text(present.presetName), "");
  CFRelease(present.presetName);
}

TEST_F(AUFixture, HostIdentifierSetsNameAndPackedVersion) {
  AUHostIdentifier id{CFSTR("Logic Pro"), AUNumVersion{4, 0x21, 0, 0}};
  const int identified = plug->mHostIdentified;
  EXPECT_EQ(host->Set(kAudioUnitProperty_AUHostIdentifier, kAudioUnitScope_Global, 0, id), noErr);
  // The host is recognised from its name, and the version is packed into one integer: the expected
  // value shows major 4 and the byte 0x21 becoming 0x40201.
  EXPECT_EQ(plug->mHost, kHostLogic);
  EXPECT_EQ(plug->mHostVersion, 0x40201);
  // Each identification increments mHostIdentified by one.
  EXPECT_EQ(plug->mHostIdentified, identified + 1);
  UInt32 offline = 1;
  EXPECT_EQ(host->Set(kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, offline), noErr);
  EXPECT_TRUE(plug->IsRenderingOffline());
}

TEST_F(AUFixture, TransportQueriesTakeOnlyWhatTheHostReports) {
  // Without callbacks, GetTempo returns the default of 138.
  EXPECT_EQ(plug->GetTempo(), 138.0);  // no callbacks yet
  testhost::Transport& t = host->HostTransport();
  t.tempo = 0.0;
  ASSERT_EQ(host->InstallHostCallbacks(), noErr);
  // A host tempo of 0 is not taken; 97 is taken and remembered, so a later 0 still gives 97.
  EXPECT_EQ(plug->GetTempo(), 138.0);
  t.tempo = 97.0;
  EXPECT_EQ(plug->GetTempo(), 97.0);
  t.tempo = 0.0;
  EXPECT_EQ(plug->GetTempo(), 97.0);

  t.samplePos = 1000.6;
  // GetSamplePos rounds, so 1000.6 gives 1001, while GetTime below keeps 1000.6 as it is.
  EXPECT_EQ(plug->GetSamplePos(), 1001.0);
  t.timeSigNumerator = 7.9f;
  t.timeSigDenominator = 8;
  int num = 0, den = 0;
  plug->GetTimeSig(&num, &den);
  // The numerator 7.9 is truncated to 7.
  EXPECT_EQ(num, 7);
  EXPECT_EQ(den, 8);

  t.tempo = 0.0;
  t.beat = 0.0;
  t.playing = true;
  t.cycleStart = 0.0;
  t.cycleEnd = 16.0;
  t.measureDownBeat = 12.0;
  ITimeInfo info;
  info.mBeatPos = -5.0;
  info.mCycleStartBeat = -7.0;
  plug->GetTime(&info);
  // Tempo, beat and cycle start of 0 are not taken, so the fields keep their earlier values: 120
  // from ITimeInfo's construction, and the -5 and -7 set above.
  EXPECT_EQ(info.mTempo, 120.0);        // tempo 0 not taken
  EXPECT_EQ(info.mBeatPos, -5.0);       // beat 0 not taken
  EXPECT_EQ(info.mCycleStartBeat, -7.0);
  EXPECT_EQ(info.mCycleEndBeat, 16.0);
  EXPECT_EQ(info.mSamplePos, 1000.6);
  EXPECT_TRUE(info.mTransportRunning);
  EXPECT_EQ(info.mTimeSigNumerator, 7);
  // The bar start is taken from the measure down beat.
  EXPECT_EQ(info.mBarStartBeat, 12.0);
  EXPECT_EQ(plug->mTempo, 97.0);  // GetTime leaves the remembered tempo alone
}

// Values no host can mean (not a number, infinite, beyond any tempo, beyond an int) count as not
// given: they never reach the int casts of the queries and their callers.
TEST_F(AUFixture, TransportValuesBeyondTheirRangeCountAsNotGiven) {
  testhost::Transport& t = host->HostTransport();
  ASSERT_EQ(host->InstallHostCallbacks(), noErr);
  t.tempo = 97.0;
  t.timeSigNumerator = 3.0f;
  t.samplePos = 500.0;
  // Valid values are stored first, so every bad case can be checked against them.
  ASSERT_EQ(plug->GetTempo(), 97.0);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double tempo;
    float numerator;
    double samplePos;
  };
  // Each row is refused on all three fields: NaN, the infinities, tempos above 999, and numerators
  // and sample positions outside what the int casts can hold.
  const Case cases[] = {
      {nan, std::numeric_limits<float>::quiet_NaN(), nan},
      {inf, std::numeric_limits<float>::infinity(), inf},
      {-inf, -std::numeric_limits<float>::infinity(), -inf},
      {1e10, 3e9f, 1e300},
      {999.5, -3e9f, -1e19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempo);
    t.tempo = c.tempo;
    t.timeSigNumerator = c.numerator;
    t.samplePos = c.samplePos;
    // In every case the remembered 97, the preset numerator 4, a sample position of 0 and the
    // preset GetTime fields 111 and 5 all survive.
    EXPECT_EQ(plug->GetTempo(), 97.0);
    int num = 4, den = 0;
    plug->GetTimeSig(&num, &den);
    EXPECT_EQ(num, 4);
    EXPECT_EQ(plug->GetSamplePos(), 0.0);
    ITimeInfo info;
    info.mTempo = 111.0;
    info.mTimeSigNumerator = 5;
    plug->GetTime(&info);
    EXPECT_EQ(info.mTempo, 111.0);
    EXPECT_EQ(info.mTimeSigNumerator, 5);
  }
  t.tempo = 999.0;  // the highest tempo taken
  t.timeSigNumerator = 12.0f;
  // 999 is taken while 999.5 was not, so the tempo bound is inclusive.
  EXPECT_EQ(plug->GetTempo(), 999.0);
  int num = 0, den = 0;
  plug->GetTimeSig(&num, &den);
  EXPECT_EQ(num, 12);
}

}  // namespace
}  // namespace autest

namespace autest {
namespace {

TEST_F(AUFixture, ViewPropertiesNeedAGuiAndARecentSystem) {
  // Attaching graphics turns on the view properties that the instrument test above saw refused.
  plug->AttachGraphics(new IGraphics(plug, 100, 50));
  ComponentDescription ui{};
  EXPECT_EQ(host->Get(kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0, &ui), noErr);
  // The UI component list describes a Carbon view; its subtype and manufacturer are compared as
  // FourCC values.
  EXPECT_EQ(ui.componentType, kAudioUnitCarbonViewComponentType);
  EXPECT_EQ(ui.componentSubType, FourCC("2iko"));
  EXPECT_EQ(ui.componentManufacturer, FourCC("Vlq1"));

  AudioUnitCocoaViewInfo view{};
  // With the lower system version CocoaUI is refused; the higher one is set for the rest of the
  // test.
  SetGestaltSystemVersion(0x1049);
  EXPECT_EQ(host->Get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view), kAudioUnitErr_InvalidProperty);
  SetGestaltSystemVersion(0x1068);
  // The bundle registry lives as long as the process: only a first registration can be seen missing.
  CFStringRef bundleID = CFStringCreateWithCString(kCFAllocatorDefault, TestPlug::Info().mBundleID.c_str(),
                                                   kCFStringEncodingUTF8);
  if (!CFBundleGetBundleWithIdentifier(bundleID)) {
    EXPECT_EQ(host->Get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view), kAudioUnitErr_InvalidProperty)
        << "the bundle is not known yet";
  }
  CFRelease(bundleID);
  // Once the bundle is registered, CocoaUI answers with the bundle's location and the view class
  // name.
  CFBundleRegister(TestPlug::Info().mBundleID.c_str(), "/Library/Audio/Plug-Ins/Components/Test Editor.component");
  ASSERT_EQ(host->Get(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &view), noErr);
  CFStringRef path = CFURLCopyFileSystemPath(view.mCocoaAUViewBundleLocation, kCFURLPOSIXPathStyle);
  EXPECT_EQ(Text(path), "/Library/Audio/Plug-Ins/Components/Test Editor.component");
  EXPECT_EQ(Text(view.mCocoaAUViewClass[0]), "Test_View");
  // The URL, the path copied from it and the class name are each owned by the caller.
  CFRelease(path);
  CFRelease(view.mCocoaAUViewBundleLocation);
  CFRelease(view.mCocoaAUViewClass[0]);

  // A host's parameter change reaches the GUI without a crash and is stored clamped.
  EXPECT_EQ(AudioUnitSetParameter(host->Unit(), TestPlug::kDetune, kAudioUnitScope_Global, 0, 30.0f, 0), noErr);
  // 30 is clamped to 12, the top of detune's range, which starts at -12.
  EXPECT_EQ(plug->GetParam(TestPlug::kDetune)->mValue, 12.0);
}

}  // namespace
}  // namespace autest
