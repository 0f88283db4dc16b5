// The component entry: selectors, lifecycle, host MIDI, parameters and listeners.
#include "AUTestPlug.h"

namespace autest {
namespace {

using testhost::AUTestHost;

// Each case pairs a selector with the answer CanDo must give; zero, negative and larger values are
// refused just like the unanswered ones inside the range, and streaming the selector labels any
// failing case.
TEST_F(AUFixture, AnswersCanDoForItsSelectorsAndRefusesUnknownOnes) {
  struct Case {
    SInt16 selector;
    long canDo;
  } cases[] = {{1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},     {7, 1},     {8, 0},   {9, 1},
               {10, 1}, {11, 1}, {12, 0}, {13, 0}, {14, 1}, {15, 1},    {16, 1},    {17, 1},  {18, 0},
               {0, 0},  {-1, 0}, {-4, 0}, {0x101, 0}, {0x102, 0}, {0x301, 0}};
  for (const Case& c : cases) EXPECT_EQ(CallComponentCanDo(host->Unit(), c.selector), c.canDo) << c.selector;
  // The version is compared as one packed integer, so any change to how the plug-in reports its
  // version breaks this line.
  EXPECT_EQ(GetComponentVersion(host->Unit()), 0x1050E);

  // The dispatcher itself must answer badComponentSelector for selectors that CanDo refuses, so
  // the two answers stay consistent; 0x107 is refused here even though the CanDo table does not
  // list it.
  for (SInt16 unknown : {SInt16(0), SInt16(8), SInt16(12), SInt16(13), SInt16(0x107), SInt16(0x301)})
    EXPECT_EQ(CallComponentDispatch(host->Unit(), unknown), badComponentSelector) << unknown;
  // A call record with fewer arguments than its selector takes is refused, not read past.
  EXPECT_EQ(CallComponentDispatch(host->Unit(), kAudioUnitGetPropertySelect, UInt32(0)), paramErr);
  // A MIDI event record that carries only the status argument is refused the same way.
  EXPECT_EQ(CallComponentDispatch(host->Unit(), kMusicDeviceMIDIEventSelect, UInt32(0x90)), paramErr);
  // The refused MIDI call delivered nothing, so a short record can never hand the plug-in a
  // half-read event.
  EXPECT_TRUE(plug->mMidi.empty());
  // Instrument preparation, release and note stop are accepted and answered with noErr.
  EXPECT_EQ(MusicDevicePrepareInstrument(host->Unit(), 0), noErr);
  EXPECT_EQ(MusicDeviceReleaseInstrument(host->Unit(), 0), noErr);
  EXPECT_EQ(MusicDeviceStopNote(host->Unit(), 0, 60, 0), noErr);
}

TEST_F(AUFixture, OpenIdentifiesTheHostAndCloseDeletesThePlugIn) {
  // Open stores the unit it was opened as and runs host identification exactly once.
  EXPECT_EQ(plug->mComponentInstance, host->Unit());
  EXPECT_NE(plug->mHost, kHostUninit);
  EXPECT_EQ(plug->mHostIdentified, 1);
  // The bundle identifier is taken from the plug-in's own information.
  EXPECT_EQ(plug->mBundleID, "com.example.audiounit.Test Editor");
  // sLiving counts TestPlug instances that are alive; it is read first so that the check after
  // Close is relative to whatever else is alive.
  const int living = TestPlug::sLiving;
  EXPECT_EQ(host->Close(), noErr);
  EXPECT_EQ(TestPlug::sLiving, living - 1);

  // The main bundle identifier is set before a second host opens the component, so that Open
  // identifies the host from it; it is cleared afterwards so later tests are not identified as
  // Logic.
  CFBundleSetMainBundleIdentifier("com.apple.logic10");
  AUTestHost logic(component);
  EXPECT_EQ(static_cast<TestPlug*>(logic.Storage())->mHost, kHostLogic);
  CFBundleSetMainBundleIdentifier(nullptr);
}

TEST_F(AUFixture, InitializeChecksTheChannelConfiguration) {
  EXPECT_EQ(host->Initialize(), noErr);  // no format set yet: any configuration is legal
  EXPECT_TRUE(plug->mActive);
  // mActivations logs each activation call, so exactly one true shows Initialize activated once.
  EXPECT_EQ(plug->mActivations, std::vector<bool>{true});
  EXPECT_EQ(host->Uninitialize(), noErr);
  EXPECT_FALSE(plug->mActive);

  // A refused input format leaves the input at 0 channels: 0 in, 2 out is not "2-2".
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Input, 0, AUTestHost::Format(1, 44100)), kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Output, 0, AUTestHost::Format(2, 44100)), noErr);
  // A failed channel check makes Initialize answer badComponentSelector, and the plug-in stays
  // inactive.
  EXPECT_EQ(host->Initialize(), badComponentSelector);
  EXPECT_FALSE(plug->mActive);
  // With 2 channels on each side the configuration is "2-2", and Initialize succeeds.
  EXPECT_EQ(host->SetStreamFormat(kAudioUnitScope_Input, 0, AUTestHost::Format(2, 44100)), noErr);
  EXPECT_EQ(host->Initialize(), noErr);
}

TEST_F(AUFixture, HostMidiReachesThePlugInAtOnceWithItsOffset) {
  // The host's offset of 100 must arrive unchanged in mOffset, and both messages reach mMidi
  // during the call itself, without any render.
  EXPECT_EQ(host->SendMIDI(0x92, 60, 100, 100), noErr);
  EXPECT_EQ(host->SendMIDI(0xC1, 5, 0, 0), noErr);
  const std::vector<UInt8> sysex{0xF0, 0x00, 0x20, 0x33, 0x01, 0x10, 0xF7};
  EXPECT_EQ(host->SendSysEx(sysex), noErr);
  ASSERT_EQ(plug->mMidi.size(), 2u);
  EXPECT_EQ(plug->mMidi[0].mOffset, 100);
  EXPECT_EQ(plug->mMidi[0].mStatus, 0x92);
  EXPECT_EQ(plug->mMidi[0].mData1, 60);
  EXPECT_EQ(plug->mMidi[0].mData2, 100);
  EXPECT_EQ(plug->mMidi[1].mStatus, 0xC1);
  ASSERT_EQ(plug->mSysEx.size(), 1u);
  EXPECT_EQ(plug->mSysEx[0], std::vector<uint8>(sysex.begin(), sysex.end()));
  // The sysex message arrives at offset 0.
  EXPECT_EQ(plug->mSysExOffsets[0], 0);
  // There is one false for each of the three deliveries: two short messages and one sysex.
  EXPECT_EQ(plug->mMidiFromPort, (std::vector<bool>{false, false, false}));

  // The note number 60.7 comes back as instance id 60, so the pitch is truncated, not rounded.
  MusicDeviceNoteParams note{2, 60.7f, 100.0f};
  NoteInstanceID id = 0;
  EXPECT_EQ(MusicDeviceStartNote(host->Unit(), 0, 0, &id, 0, &note), noErr);
  EXPECT_EQ(id, 60u);
  EXPECT_EQ(plug->mMidi.size(), 2u);  // a note start is not passed on
}

TEST_F(AUFixture, ParametersAreClampedAndRefusedOutsideTheTable) {
  AudioUnitParameterValue v = 0;
  // The value 5.0 is clamped to 1.0, the top of the cutoff range, and the change is logged once
  // under its id.
  EXPECT_EQ(AudioUnitSetParameter(host->Unit(), TestPlug::kCutoff, kAudioUnitScope_Global, 0, 5.0f, 0), noErr);
  EXPECT_EQ(plug->GetParam(TestPlug::kCutoff)->mValue, 1.0);
  EXPECT_EQ(plug->mParamChanges, std::vector<int>{TestPlug::kCutoff});
  // Hidden parameters are served too.
  EXPECT_EQ(AudioUnitSetParameter(host->Unit(), TestPlug::kHiddenB, kAudioUnitScope_Global, 0, 42.0f, 0), noErr);
  EXPECT_EQ(AudioUnitGetParameter(host->Unit(), TestPlug::kHiddenB, kAudioUnitScope_Global, 0, &v), noErr);
  EXPECT_EQ(v, 42.0f);

  // Input and output scopes are refused with InvalidProperty even for an existing id, which keeps
  // a scope error apart from an unknown id.
  EXPECT_EQ(AudioUnitSetParameter(host->Unit(), 1, kAudioUnitScope_Input, 0, 1.0f, 0), kAudioUnitErr_InvalidProperty);
  EXPECT_EQ(AudioUnitGetParameter(host->Unit(), 1, kAudioUnitScope_Output, 0, &v), kAudioUnitErr_InvalidProperty);
  // kNParams is the first id past the table; 0xFFFFFFFF checks that the largest id is refused and
  // does not index the table.
  for (AudioUnitParameterID bad : {AudioUnitParameterID(TestPlug::kNParams), AudioUnitParameterID(0xFFFFFFFF)}) {
    EXPECT_EQ(AudioUnitSetParameter(host->Unit(), bad, kAudioUnitScope_Global, 0, 1.0f, 0), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(AudioUnitGetParameter(host->Unit(), bad, kAudioUnitScope_Global, 0, &v), kAudioUnitErr_InvalidParameter);
  }
  // Only the cutoff and hidden-parameter sets were logged; no refused call adds an entry.
  EXPECT_EQ(plug->mParamChanges.size(), 2u);
}

// Events run in array order. The ramped event is skipped without an error, and the first unknown
// id stops the loop and sets the return status.
TEST_F(AUFixture, ScheduledParametersApplyImmediateEventsUntilOneFails) {
  auto immediate = [](AudioUnitParameterID id, float value) {
    AudioUnitParameterEvent e{};
    e.scope = kAudioUnitScope_Global;
    e.parameter = id;
    e.eventType = kParameterEvent_Immediate;
    e.eventValues.immediate.value = value;
    return e;
  };
  AudioUnitParameterEvent ramp = immediate(TestPlug::kDetune, 0);
  ramp.eventType = kParameterEvent_Ramped;
  ramp.eventValues.ramp.endValue = 7.0f;
  const AudioUnitParameterEvent events[] = {immediate(TestPlug::kDetune, -3.0f), ramp, immediate(99, 1.0f),
                                            immediate(TestPlug::kPower, 1.0f)};
  EXPECT_EQ(AudioUnitScheduleParameters(host->Unit(), events, 4), kAudioUnitErr_InvalidParameter);
  // Detune keeps -3 because the ramp toward 7 was never applied.
  EXPECT_EQ(plug->GetParam(TestPlug::kDetune)->mValue, -3.0);
  EXPECT_EQ(plug->GetParam(TestPlug::kPower)->mValue, 0.0);  // after the failing event: not applied
}

TEST_F(AUFixture, PropertyListenersAreKeptOncePerIdAndProcedure) {
  // The host registers its own procedure with its own user data.
  EXPECT_EQ(host->ListenToProperty(kAudioUnitProperty_SampleRate), noErr);
  int other = 0;
  // Same id and procedure, other user data: not added again.
  EXPECT_EQ(plug->mPropertyListeners.size(), 1u);
  EXPECT_EQ(AudioUnitAddPropertyListener(host->Unit(), kAudioUnitProperty_SampleRate,
                                         plug->mPropertyListeners[0].mListenerProc, &other),
            noErr);
  EXPECT_EQ(plug->mPropertyListeners.size(), 1u);
  // Only one callback arrives for the sample-rate change, so the duplicate registration was not
  // kept.
  EXPECT_EQ(host->SetSampleRate(48000.0), noErr);
  ASSERT_EQ(host->PropertyCalls().size(), 1u);
  EXPECT_EQ(host->PropertyCalls()[0].id, kAudioUnitProperty_SampleRate);
  // Removal with other user data keeps it; with its own user data removes it.
  EXPECT_EQ(AudioUnitRemovePropertyListenerWithUserData(host->Unit(), kAudioUnitProperty_SampleRate,
                                                        plug->mPropertyListeners[0].mListenerProc, &other),
            noErr);
  EXPECT_EQ(plug->mPropertyListeners.size(), 1u);
  // Removal with the host's own user data matches both the procedure and the user data, and the
  // list becomes empty.
  EXPECT_EQ(host->StopListeningToProperty(kAudioUnitProperty_SampleRate), noErr);
  EXPECT_TRUE(plug->mPropertyListeners.empty());
}

TEST_F(AUFixture, ParameterChangesAndGesturesArePostedToTheHost) {
  ASSERT_EQ(host->ListenToParameters(), noErr);
  // The begin, set and end calls must reach the host as three events in the same order.
  plug->BeginInformHostOfParamChange(TestPlug::kCutoff);
  plug->SetParameterFromGUI(TestPlug::kCutoff, 0.25);
  plug->EndInformHostOfParamChange(TestPlug::kCutoff);
  const auto& events = host->ParameterEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].type, kAudioUnitEvent_BeginParameterChangeGesture);
  EXPECT_EQ(events[1].type, kAudioUnitEvent_ParameterValueChange);
  EXPECT_EQ(events[1].id, AudioUnitParameterID(TestPlug::kCutoff));
  EXPECT_FLOAT_EQ(events[1].value, 0.25f);  // the host reads the new value back
  EXPECT_EQ(events[2].type, kAudioUnitEvent_EndParameterChangeGesture);
}

TEST_F(AUFixture, ProgramChangeAndLatencyInformTheirListeners) {
  // A program change notifies PresentPreset listeners and SetLatency notifies Latency listeners,
  // in the order of the calls.
  host->ListenToProperty(kAudioUnitProperty_PresentPreset);
  host->ListenToProperty(kAudioUnitProperty_Latency);
  plug->InformHostOfProgramChange();
  plug->SetLatency(256);
  ASSERT_EQ(host->PropertyCalls().size(), 2u);
  EXPECT_EQ(host->PropertyCalls()[0].id, kAudioUnitProperty_PresentPreset);
  EXPECT_EQ(host->PropertyCalls()[1].id, kAudioUnitProperty_Latency);
  EXPECT_EQ(plug->GetLatency(), 256);
}

}  // namespace
}  // namespace autest
