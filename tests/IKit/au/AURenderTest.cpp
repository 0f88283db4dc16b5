// Rendering: refusals, notifiers, input pulls, output buffers and bypass.
#include "AUTestPlug.h"

namespace autest {
namespace {

using testhost::AUTestHost;

// Each bad render must return kAudioUnitErr_InvalidPropertyValue before anything runs. The
// notifier is added first, so a render that got past the checks would leave a pre-render record.
// The last render asks for exactly 256 frames, the maximum set here, and it processes. So the
// block limit lets 256 through and refuses 257.
TEST_F(AUFixture, RenderRefusesABadTimeStampBusOrFrameCountWithoutSideEffects) {
  ASSERT_EQ(host->AddRenderNotify(), noErr);
  ASSERT_EQ(host->SetMaxFramesPerSlice(256), noErr);
  // frames, bus and flags go straight into Render. The "no sample time" case marks only the host
  // time as valid.
  struct Case {
    const char* what;
    UInt32 frames, bus, flags;
  } cases[] = {
      {"no sample time", 64, 0, kAudioTimeStampHostTimeValid},
      {"bus past the last", 64, 1, kAudioTimeStampSampleTimeValid},
      {"more frames than the block", 257, 0, kAudioTimeStampSampleTimeValid},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host->Render(0, c.frames, c.bus, 2, c.flags), kAudioUnitErr_InvalidPropertyValue) << c.what;
  }
  // An empty record proves the refusals happen before the pre-render notifier is called.
  EXPECT_TRUE(host->RenderNotifications().empty());
  EXPECT_EQ(plug->mProcessCalls, 0);
  EXPECT_EQ(host->Render(0, 256), noErr);
  EXPECT_EQ(plug->mProcessCalls, 1);
}

// The same notifier added twice is called twice in each phase. Both pre-render calls come before
// both post-render calls. After one removal a single pair remains, and the fast render path calls
// notifiers in the same way.
TEST_F(AUFixture, NotifiersAreCalledBeforeAndAfterEachRender) {
  ASSERT_EQ(host->AddRenderNotify(), noErr);
  ASSERT_EQ(host->AddRenderNotify(), noErr);  // duplicates are allowed
  EXPECT_EQ(host->Render(0, 64), noErr);
  const std::vector<AudioUnitRenderActionFlags> both{kAudioUnitRenderAction_PreRender, kAudioUnitRenderAction_PreRender,
                                                     kAudioUnitRenderAction_PostRender, kAudioUnitRenderAction_PostRender};
  EXPECT_EQ(host->RenderNotifications(), both);
  host->ClearRecords();
  ASSERT_EQ(host->RemoveRenderNotify(), noErr);  // removes one of the two
  EXPECT_EQ(host->RenderFast(64, 64), noErr);
  EXPECT_EQ(host->RenderNotifications(),
            (std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender, kAudioUnitRenderAction_PostRender}));
}

TEST_F(AUFixture, InputsArePulledOncePerSampleTimeAndProcessed) {
  // The callback supplies 0.5 on channel 0 and -1.0 on channel 1. The plug halves its input, so
  // the outputs checked below are 0.25 and -0.5.
  ASSERT_EQ(host->ConnectInputCallback(0, {0.5f, -1.0f}), noErr);
  EXPECT_TRUE(plug->mInBuses[0].mConnected);
  EXPECT_EQ(host->Render(0, 64), noErr);
  EXPECT_EQ(host->Render(0, 64), noErr);  // same sample time: no second pull
  // Two renders at sample time 0 give one pull between them, but Process still runs for each.
  // Three renders therefore give mProcessCalls 3 and only 2 pulls.
  EXPECT_EQ(host->InputPulls(), 1);
  EXPECT_EQ(host->Output()[0][0], 0.25f);
  EXPECT_EQ(host->Output()[1][63], -0.5f);
  EXPECT_EQ(host->Render(64, 64), noErr);
  EXPECT_EQ(host->InputPulls(), 2);
  EXPECT_EQ(plug->mProcessCalls, 3);

  ASSERT_EQ(host->DisconnectInputCallback(0), noErr);
  EXPECT_FALSE(plug->mInBuses[0].mConnected);
  // Once the bus is disconnected, a render at a new sample time pulls nothing.
  EXPECT_EQ(host->Render(128, 64), noErr);
  EXPECT_EQ(host->InputPulls(), 2);
}

// A pull that fails returns its error from Render. Only the pre-render notifier has run by then:
// no post-render call and no Process. The failed attempt does not mark sample time 0 as pulled, so
// the next render at 0 pulls again. That makes 2 pulls counted, and the output is 0.5 × 0.5 =
// 0.25.
TEST_F(AUFixture, AFailedPullEndsTheRenderAndIsRetried) {
  ASSERT_EQ(host->ConnectInputCallback(0, {0.5f, 0.5f}), noErr);
  ASSERT_EQ(host->AddRenderNotify(), noErr);
  host->FailInputPulls(-1234);
  EXPECT_EQ(host->Render(0, 64), -1234);
  EXPECT_EQ(host->RenderNotifications(), std::vector<AudioUnitRenderActionFlags>{kAudioUnitRenderAction_PreRender});
  EXPECT_EQ(plug->mProcessCalls, 0);
  host->FailInputPulls(noErr);
  EXPECT_EQ(host->Render(0, 64), noErr);  // same sample time, pulled again
  EXPECT_EQ(host->InputPulls(), 2);
  EXPECT_EQ(host->Output()[0][10], 0.25f);
}

TEST_F(AUFixture, OutputGoesToTheUnitsOwnBuffersWhenTheHostGivesNone) {
  ASSERT_EQ(host->ConnectInputCallback(0, {1.0f, 1.0f}), noErr);
  // With hostBuffers false the host supplies no output buffers of its own. The output of 1.0
  // halved still comes back on both channels.
  EXPECT_EQ(host->Render(0, 32, 0, 2, kAudioTimeStampSampleTimeValid, /*hostBuffers=*/false), noErr);
  EXPECT_EQ(host->Output()[0][31], 0.5f);
  EXPECT_EQ(host->Output()[1][0], 0.5f);
}

TEST_F(AUFixture, BypassPassesTheInputThroughAndResets) {
  ASSERT_EQ(host->ConnectInputCallback(0, {0.75f, 0.25f}), noErr);
  const int resets = plug->mResets;
  // Turning bypass on resets the plug once and ends with a deactivation.
  ASSERT_EQ(host->Set(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, UInt32(1)), noErr);
  EXPECT_EQ(plug->mResets, resets + 1);
  EXPECT_EQ(plug->mActivations.back(), false);
  // While bypassed, Process is not called and each input channel comes out unchanged: 0.75 and
  // 0.25, not halved.
  EXPECT_EQ(host->Render(0, 16), noErr);
  EXPECT_EQ(plug->mProcessCalls, 0);
  EXPECT_EQ(host->Output()[0][0], 0.75f);
  EXPECT_EQ(host->Output()[1][15], 0.25f);
}

TEST_F(AUFixture, ExtraHostBuffersAreLeftAlone) {
  // A host that hands three buffers to a two-channel bus: the third is neither written nor replaced.
  EXPECT_EQ(host->Render(0, 16, 0, 3), noErr);
  // No input is connected here, so the processed first channel is 0.
  EXPECT_EQ(host->Output()[0][0], 0.0f);
  EXPECT_EQ(host->Output()[2][0], -999.0f);
}

// A second unit whose output feeds this one's input through a connection.
TEST_F(AUFixture, AConnectionPullsTheUpstreamUnitThroughItsFastRender) {
  // A second host opens another instance of the same registered component, so its storage is also
  // a TestPlug.
  AUTestHost upstream(component);
  auto* source = static_cast<TestPlug*>(upstream.Storage());
  // The fields are: source unit, source output bus 0, destination input bus 0.
  AudioUnitConnection c{upstream.Unit(), 0, 0};
  ASSERT_EQ(host->Set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, c), noErr);
  EXPECT_EQ(plug->mInputConnections[0].mInputType, IKitAU::eDirectFastProc);
  // One render of this unit pulls the upstream unit once, and that runs its Process once.
  EXPECT_EQ(host->Render(0, 64), noErr);
  EXPECT_EQ(source->mProcessCalls, 1);
  EXPECT_EQ(plug->mProcessCalls, 1);

  // A destination input number of 5 is refused with kAudioUnitErr_InvalidProperty, a different
  // code from the value errors elsewhere.
  AudioUnitConnection bad{upstream.Unit(), 0, 5};
  EXPECT_EQ(host->Set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, bad), kAudioUnitErr_InvalidProperty);
  // A connection with a null source unit disconnects input bus 0 and still returns noErr.
  AudioUnitConnection none{nullptr, 0, 0};
  EXPECT_EQ(host->Set(kAudioUnitProperty_MakeConnection, kAudioUnitScope_Input, 0, none), noErr);
  EXPECT_FALSE(plug->mInBuses[0].mConnected);
}

}  // namespace
}  // namespace autest
