/*
 * Defines a six-parameter instrument on the Audio Unit wrapper and a fixture that opens it through
 * the test host. The instrument records what the wrapper calls into public counters and vectors,
 * which tests read directly after driving the host. It halves its input, so processed output can
 * be told apart from pass-through. Its state holds the host-visible values first and then the
 * hidden ones. AUFixture registers the component before building the host, then takes the TestPlug
 * the wrapper made from the host's storage.
 */
#pragma once
// A small plug-in on the Audio Unit wrapper, and a fixture that opens it through the test host.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AUTestHost.h"
#include "IKitAU.h"

namespace autest {

// Six parameters: four the host sees (a switch, a three-way menu, a filter cutoff with a unit and
// a detune), two hidden ones.
class TestPlug : public IKitAU {
 public:
  // kNParams is the count, six, and not a parameter.
  enum { kPower, kMode, kCutoff, kDetune, kHiddenA, kHiddenB, kNParams };
  // Indices below 4 are host-visible. kHiddenA and kHiddenB are saved only through
  // SerializeNonAutomatedParams.
  static constexpr int kNHostVisible = 4;

  static IKitInstanceInfo Info() { return IKitInstanceInfo{"com.example.audiounit.Test Editor", "Test_View"}; }

  // The base is built with the full count of 6. initialize then receives the host-visible count of
  // 4 ahead of it, with the same identity, version 0x1050E and latency 128.
  TestPlug()
      : IKitAU(Info(), kNParams, "2-2", 0, "Test Editor", "", "Tester", 0x1050E, int(FourCC("2iko")),
               int(FourCC("Vlq1")), 128, true, true, true, 0) {
    initialize(Info(), kNHostVisible, kNParams, "2-2", 0, "Test Editor", "", "Tester", 0x1050E, int(FourCC("2iko")),
               int(FourCC("Vlq1")), 128, true, true, true, 0);
    GetParam(kPower)->InitBool("Power", false);
    GetParam(kMode)->InitEnum("Mode", 0, 3, "", "Osc");
    GetParam(kMode)->SetDisplayText(0, "Saw");
    GetParam(kMode)->SetDisplayText(1, "Square");
    GetParam(kMode)->SetDisplayText(2, "Noise");
    GetParam(kCutoff)->InitDouble("Cutoff Frequency", 0.5, 0.0, 1.0, 0.01, "Hz", "Filter");
    GetParam(kDetune)->InitDouble("Detune", 0.0, -12.0, 12.0, 0.1, "", "Osc");
    GetParam(kHiddenA)->InitDouble("Hidden A", 0.0, 0.0, 100.0, 1.0);
    GetParam(kHiddenB)->InitDouble("Hidden B", 0.0, 0.0, 100.0, 1.0);
    SetLatency(128);
    ++sLiving;
  }
  ~TestPlug() override { --sLiving; }

  void Reset() override { ++mResets; }
  void OnParamChange(int idx) override { mParamChanges.push_back(idx); }
  void OnActivate(bool active) override { mActivations.push_back(active); }
  void OnHostIdentified() override { ++mHostIdentified; }
  void ProcessMidiMsg(IMidiMsg* msg, bool fromPort) override {
    mMidi.push_back(*msg);
    mMidiFromPort.push_back(fromPort);
  }
  void ProcessSysEx(ISysEx* msg, bool fromPort) override {
    mSysEx.emplace_back(msg->mData, msg->mData + msg->mSize);
    mSysExOffsets.push_back(msg->mOffset);
    mMidiFromPort.push_back(fromPort);
  }
  // Output = half the input, so that processing and pass-through differ.
  void ProcessDoubleReplacing(double** in, double** out, int nFrames) override {
    ++mProcessCalls;
    // An output channel with no input of the same number gets 0. With the "2-2" layout, both
    // channels carry half the input.
    for (int c = 0; c < NOutChannels(); ++c)
      for (int s = 0; s < nFrames; ++s) out[c][s] = c < NInChannels() ? 0.5 * in[c][s] : 0.0;
  }
  bool SerializeState(ByteChunk* chunk) override {
    // mSerializeOk lets a test make saving fail. The host-visible block is written first, then the
    // 6 − 4 = 2 hidden values.
    return mSerializeOk && SerializeParams(chunk) && SerializeNonAutomatedParams(chunk, kNParams - kNHostVisible);
  }
  int UnserializeState(ByteChunk* chunk, int pos) override {
    // Reads in the same order it was written. The last call's position is returned, including a
    // failure value from a short chunk.
    pos = UnserializeParams(chunk, pos);
    return UnserializeNonAutomatedParams(chunk, pos, kNParams - kNHostVisible);
  }

  // Counts TestPlug objects alive across the process, so it can show construction and destruction.
  static int sLiving;
  int mResets = 0;
  int mHostIdentified = 0;
  int mProcessCalls = 0;
  bool mSerializeOk = true;
  std::vector<int> mParamChanges;
  std::vector<bool> mActivations;
  std::vector<IMidiMsg> mMidi;
  std::vector<std::vector<uint8>> mSysEx;
  std::vector<int> mSysExOffsets;
  std::vector<bool> mMidiFromPort;
};

OSStatus TestEntry(ComponentParameters* params, void* storage);
ComponentDescription TestDescription();

// Opens one test plug-in through the dispatcher.
class AUFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The component must be registered before a host can open it. An ASSERT failure here ends the
    // test before the body runs.
    component = testhost::AUTestHost::Register(&TestEntry, TestDescription(), "Duzidiri: Test Editor");
    host = std::make_unique<testhost::AUTestHost>(component);
    ASSERT_EQ(host->OpenStatus(), noErr);
    // Storage is the IKitAU the entry point built, so the cast matches MakeTestPlug.
    plug = static_cast<TestPlug*>(host->Storage());
    ASSERT_NE(plug, nullptr);
  }
  // Destroying the host closes the instance before the next test registers again.
  void TearDown() override { host.reset(); }

  Component component = nullptr;
  std::unique_ptr<testhost::AUTestHost> host;
  TestPlug* plug = nullptr;
};

}  // namespace autest
