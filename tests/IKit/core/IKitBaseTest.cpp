/*
 * Tests IKitBase through a TestPlug, reading its fields and the records it keeps after each call.
 * Identity, version texts, host names and channel layouts are checked first. Then come the two
 * parameter-change paths and saving and restoring parameter blocks at the product's size of 10,465
 * parameters. Later tests cover the nesting plug lock across threads, buffer pass-through, empty
 * presets and bus labels. The last one installs graphics hooks that record calls into a global,
 * and resets them at the end so later tests see the defaults.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>

#include "IKitBase.h"
#include "TestPlug.h"
#include "WaitUntil.h"

namespace {

// These match the product's parameter layout, so saving and restoring run at its size. Values past
// the saved count must stay untouched.
const int kProductParams = 10465;
const int kSavedParams = 9773;

TEST(IKitBaseTest, TwoPhaseConstructionAndIdentity) {
  // With no host-visible parameters, all ten start as non-automated.
  TestPlug plug(10, 0);
  EXPECT_EQ(plug.NParams(), 10);
  EXPECT_EQ(plug.mNonAutomatedCount, 10);
  plug.addNonAutomateParamCount(5);
  EXPECT_EQ(plug.mNonAutomatedCount, 5);  // set, not added
  EXPECT_STREQ(plug.mEffectName, "Test");
  EXPECT_STREQ(plug.mMfrName, "Maker");
  EXPECT_EQ(plug.GetAPI(), kAPIAU);
  EXPECT_EQ(plug.GetHost(), kHostUninit);
  EXPECT_DOUBLE_EQ(plug.mSampleRate, 44100.0);
  EXPECT_EQ(plug.mLatency, 128);
  EXPECT_EQ(plug.NInChannels(), 2);
  EXPECT_EQ(plug.NOutChannels(), 2);
  // A fresh parameter is in its default state.
  const IParam* p = plug.GetParam(3);
  EXPECT_EQ(p->mType, IParam::kTypeNone);
  EXPECT_DOUBLE_EQ(p->mMax, 1.0);
  EXPECT_TRUE(p->mCanAutomate);
  EXPECT_EQ(p->mControlAction, nullptr);
}

TEST(IKitBaseTest, VersionTexts) {
  char out[16];
  struct {
    int packed;
    const char* text;
    int decimal;
  } cases[] = {{0x1050E, "v1.5.14", 10514}, {0x10500, "v1.5", 10500}, {0x10000, "v1", 10000}};
  for (const auto& c : cases) {
    IKitBase::VersionToString(c.packed, out, sizeof(out));
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(IKitBase::VersionToDecimal(c.packed), c.decimal);
  }
  TestPlug plug;
  plug.GetEffectVersionStr(out);
  EXPECT_STREQ(out, "v1.5.14");
  // true gives the decimal form and false the packed one.
  EXPECT_EQ(plug.GetEffectVersion(true), 10514);
  EXPECT_EQ(plug.GetEffectVersion(false), 0x1050E);
}

TEST(IKitBaseTest, HostIdentification) {
  struct {
    const char* name;
    EHost host;
  } cases[] = {
      {"com.steinberg.cubase.nuendo", kHostCubase},  // first row wins
      {"com.apple.logic10", kHostLogic},
      {"com.Apple.GarageBand10", kHostGarageBand},
      {"com.ableton.live", kHostAbletonLive},
      {"org.ardour.Ardour", kHostArdour},
      {"com.example.unknown", kHostUnknown},
  };
  TestPlug plug;
  // Matching ignores case, as the "com.Apple.GarageBand10" row shows. The host version passed in
  // is stored as well.
  for (const auto& c : cases) {
    plug.SetHost(c.name, 0x10000);
    EXPECT_EQ(plug.GetHost(), c.host) << c.name;
  }
  EXPECT_EQ(plug.mHostVersion, 0x10000);
  // Only the first 255 characters are looked at.
  std::string longName(300, 'a');
  longName += "logic";
  // The name is 305 characters long, and "logic" starts past the first 255, so it is not found.
  EXPECT_EQ(IKitBase::IdentifyHost(longName.c_str()), kHostUnknown);
}

TEST(IKitBaseTest, LegalIO) {
  TestPlug plug;
  // -1 matches any count on its side. The default layout is "2-2", so 1 in and 2 out is not legal.
  EXPECT_TRUE(plug.LegalIO(2, 2));
  EXPECT_TRUE(plug.LegalIO(-1, 2));
  EXPECT_TRUE(plug.LegalIO(2, -1));
  EXPECT_FALSE(plug.LegalIO(1, 2));
  TestPlug multi(0, 0, "1-1 2-2 0-2");
  EXPECT_EQ(multi.mChannelConfigs.size(), 3u);
  EXPECT_TRUE(multi.LegalIO(0, 2));
  EXPECT_FALSE(multi.LegalIO(0, 1));
  // An empty layout string gives no configuration, so even -1, -1 matches nothing.
  TestPlug none(0, 0, "");
  EXPECT_FALSE(none.LegalIO(-1, -1));
}

// The panel path runs OnParamChange, the device path OnParamChange2; neither runs the other.
TEST(IKitBaseTest, ChangePaths) {
  TestPlug plug(4, 0);
  plug.GetParam(0)->InitEnum("Mode", 0, 5);
  plug.GetParam(1)->InitEnum("Name", 0, 1);
  plug.GetParam(1)->InitText();
  plug.GetParam(1)->SetDisplayText(0, "Init");

  // An enum of five states spans 0 to 4. 0.6 × 4 = 2.4 lands on 2.
  plug.SetParameterFromGUI(0, 0.6);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->mValue, 2.0);
  plug.SetParameterFromGUI(0, 0.6);  // same value: no second handler call
  EXPECT_EQ(plug.changes, (std::vector<int>{0}));
  // informed grows on every call, while the handler runs only when the value changes. The handler
  // runs with the plug lock held.
  EXPECT_EQ(plug.informed, (std::vector<int>{0, 0}));
  EXPECT_TRUE(plug.lockHeldInHandler);
  EXPECT_TRUE(plug.changes2.empty());

  // A text parameter reaches the handler on every edit, even with its value unchanged.
  plug.changes.clear();
  // Both edits keep value 0, yet each one reaches the handler.
  plug.SetParameterFromGUI(1, 0.0);
  plug.SetParameterFromGUI(1, 0.0);
  EXPECT_EQ(plug.changes, (std::vector<int>{1, 1}));

  plug.changes.clear();
  // 1.0 × 4 = 4. The repeat leaves the value unchanged, so changes2 records index 0 only once.
  plug.SetParameterFromGUI2(0, 1.0);
  plug.SetParameterFromGUI2(0, 1.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->mValue, 4.0);
  EXPECT_EQ(plug.changes2, (std::vector<int>{0}));
  EXPECT_TRUE(plug.changes.empty());
  EXPECT_FALSE(plug.mMutex.HeldByCaller());
}

// The product's layout: every parameter hidden from the host, the first 9,773 saved.
class ProductParamsTest : public ::testing::Test {
 protected:
  // Every parameter counts as non-automated, and each value equals its index, so a restored value
  // shows which slot it came from.
  ProductParamsTest() : plug(kProductParams, 0) {
    plug.addNonAutomateParamCount(kProductParams);
    for (int i = 0; i < kProductParams; ++i) {
      plug.GetParam(i)->InitDouble("p", 0.0, -1000.0, 20000.0, 1.0);
      plug.GetParam(i)->mValue = i;
    }
  }
  TestPlug plug;
};

TEST_F(ProductParamsTest, SavesAndRestoresTheFirst9773Values) {
  ByteChunk chunk;
  // A four-byte marker comes first, so every offset below starts at 4.
  int marker = 42;
  chunk.AppendValue(&marker);
  EXPECT_TRUE(plug.SerializeParams(&chunk));  // no host-visible parameters: writes nothing
  EXPECT_EQ(chunk.Size(), 4);
  EXPECT_TRUE(plug.SerializeNonAutomatedParams(&chunk, 0));
  EXPECT_EQ(chunk.Size(), 4);
  EXPECT_TRUE(plug.SerializeNonAutomatedParams(&chunk, kSavedParams));
  // 9,773 doubles of eight bytes follow the marker: 4 + 78,184 bytes.
  EXPECT_EQ(chunk.Size(), 4 + 8 * kSavedParams);

  for (int i = 0; i < kProductParams; ++i) plug.GetParam(i)->mValue = -1.0;
  // With no host-visible parameters, nothing is read and the start position comes back unchanged.
  EXPECT_EQ(plug.UnserializeParams(&chunk, 4), 4);
  EXPECT_EQ(plug.UnserializeNonAutomatedParams(&chunk, 4, kSavedParams), chunk.Size());
  for (int i = 0; i < kSavedParams; ++i) ASSERT_DOUBLE_EQ(plug.GetParam(i)->mValue, i) << i;
  for (int i = kSavedParams; i < kProductParams; ++i) ASSERT_DOUBLE_EQ(plug.GetParam(i)->mValue, -1.0) << i;
  EXPECT_TRUE(plug.changes.empty());  // restoring calls no handler
  // A starting position of -1, as a failed earlier read returns, is passed through as -1.
  EXPECT_EQ(plug.UnserializeNonAutomatedParams(&chunk, -1, kSavedParams), -1);
}

TEST_F(ProductParamsTest, ShortChunkEndsWithMinusOneAndClampsValues) {
  ByteChunk chunk;
  const double stored[] = {30000.0, -5000.0, 7.5};  // above the maximum, below the minimum, inside
  for (double v : stored) chunk.AppendValue(&v);
  for (int i = 0; i < 5; ++i) plug.GetParam(i)->mValue = 99.0;
  plug.GetParam(3)->mMin = 10.0;  // 0.0 clamped into this parameter's range is 10

  // Only three values are stored for five parameters, so the read runs out at index 3 and returns
  // -1. Stored values are clamped to −1000…20000: 30000 becomes 20000 and −5000 becomes −1000.
  // Index 3 gets 0 clamped to its own minimum, 10. Index 4 keeps 99.
  EXPECT_EQ(plug.UnserializeNonAutomatedParams(&chunk, 0, 5), -1);
  EXPECT_DOUBLE_EQ(plug.GetParam(0)->mValue, 20000.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(1)->mValue, -1000.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(2)->mValue, 7.5);
  EXPECT_DOUBLE_EQ(plug.GetParam(3)->mValue, 10.0);  // where the chunk ran out
  EXPECT_DOUBLE_EQ(plug.GetParam(4)->mValue, 99.0);  // not touched
}

TEST(IKitBaseTest, HostVisibleParamsAndCompareState) {
  // Three host-visible doubles, 0, 0.25 and 0.5, are saved as 3 × 8 = 24 bytes.
  TestPlug plug(3, 3);
  for (int i = 0; i < 3; ++i) plug.GetParam(i)->InitDouble("p", i * 0.25, 0.0, 1.0, 0.01);
  ByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(&chunk));
  EXPECT_EQ(chunk.Size(), 24);
  EXPECT_TRUE(plug.CompareState(chunk.Data(), 0));
  plug.GetParam(2)->mValue = 0.9;
  EXPECT_FALSE(plug.CompareState(chunk.Data(), 0));
  // Returns the position after the 24 bytes and puts 2 × 0.25 = 0.5 back into parameter 2.
  EXPECT_EQ(plug.UnserializeState(&chunk, 0), 24);
  EXPECT_DOUBLE_EQ(plug.GetParam(2)->mValue, 0.5);

  // Calls the change handler once for each parameter, in index order.
  plug.OnParamReset();
  EXPECT_EQ(plug.changes, (std::vector<int>{0, 1, 2}));
}

TEST(IKitBaseTest, PlugLockNestsOnOneThreadAndBlocksOthers) {
  // The lock nests: two Enters on one thread need two Leaves before another thread can get in.
  IKitMutex lock;
  lock.Enter();
  lock.Enter();
  EXPECT_TRUE(lock.HeldByCaller());

  std::atomic<bool> trying{false}, acquired{false};
  std::thread other([&] {
    trying = true;
    lock.Enter();
    acquired = true;
    lock.Leave();
  });
  // The other thread gets a while to take the lock it must not get: a short time, not a count of
  // yields, which on busy cores would each wait for another process's turn.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return trying.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired);
  lock.Leave();  // still held once
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(acquired);
  EXPECT_TRUE(lock.HeldByCaller());
  lock.Leave();
  other.join();
  EXPECT_TRUE(acquired);
  EXPECT_FALSE(lock.HeldByCaller());

  // Released on every way out, an exception included.
  try {
    // The guard leaves the lock as the exception passes. Otherwise the thread below would block
    // and join would never return.
    IKitMutexLock guard(lock);
    throw 1;
  } catch (int) {
  }
  std::thread after([&] {
    lock.Enter();
    lock.Leave();
  });
  after.join();
}

TEST(IKitBaseTest, AudioPassThroughAndBlockSize) {
  // The default TestPlug's processing copies each input channel to the output of the same number.
  TestPlug plug;
  plug.SetBlockSize(4);
  plug.SetInputChannelConnections(0, 2, true);
  plug.SetOutputChannelConnections(0, 2, true);
  float inL[4] = {1, 2, 3, 4}, inR[4] = {5, 6, 7, 8};
  float outL[4] = {}, outR[4] = {};
  float* ins[] = {inL, inR};
  float* outs[] = {outL, outR};
  plug.AttachInputBuffers(0, 2, ins, 4);
  plug.AttachOutputBuffers(0, 2, outs);
  plug.ProcessBuffers(0.0f, 4);
  EXPECT_EQ(outL[3], 4.0f);
  EXPECT_EQ(outR[0], 5.0f);

  // Outputs without an input of the same number are zeroed.
  TestPlug mono(0, 0, "1-2");
  mono.SetBlockSize(4);
  mono.SetInputChannelConnections(0, 1, true);
  mono.SetOutputChannelConnections(0, 2, true);
  float* one[] = {inL};
  // outR[1] is set to 9 first, so the zeroing can be seen.
  outR[1] = 9.0f;
  mono.AttachInputBuffers(0, 1, one, 4);
  mono.AttachOutputBuffers(0, 2, outs);
  mono.PassThroughBuffers(0.0f, 4);
  EXPECT_EQ(outL[1], 2.0f);
  EXPECT_EQ(outR[1], 0.0f);
}

TEST(IKitBaseTest, EmptyPresetListAndBusLabels) {
  TestPlug plug(2, 0);
  // A default preset over no parameters is pruned away, and an empty list remains.
  plug.MakeDefaultPreset(nullptr, 1);
  plug.PruneUninitializedPresets();
  EXPECT_EQ(plug.NPresets(), 0);
  // On the empty list, a name lookup gives "" and every restore, by index or name, fails.
  EXPECT_STREQ(plug.GetPresetName(0), "");
  EXPECT_FALSE(plug.RestorePreset(0));
  EXPECT_FALSE(plug.RestorePreset("user preset 1"));
  EXPECT_FALSE(plug.RestorePreset(""));

  // An existing index is relabelled. An index past the end appends at the next position, so index
  // 5 lands at position 1.
  plug.SetOutputBusLabel(0, "Out");
  plug.SetOutputBusLabel(0, "Main");
  plug.SetOutputBusLabel(5, "Aux");  // past the end: appended
  EXPECT_EQ(plug.mOutputBusLabels, (std::vector<std::string>{"Main", "Aux"}));
  // Unlike outputs, an input label past an empty list is dropped.
  plug.SetInputBusLabel(2, "ignored");
  EXPECT_TRUE(plug.mInputBusLabels.empty());
}

}  // namespace

namespace {

// Records what the base asks of the GUI through the GUI library's hooks.
struct GuiCalls {
  std::vector<std::tuple<int, double, bool>> values;
  int prepDraws = 0;
  std::vector<IGraphics*> destroyed;
};
// The hooks take no captures, so they reach the record through this global. It is set before use
// and cleared at the end.
GuiCalls* gCalls = nullptr;

TEST(IKitBaseTest, AttachGraphicsShowsEveryParameterAndTheGuiGoesWithThePlug) {
  GuiCalls calls;
  gCalls = &calls;
  IKitGraphicsHooks hooks;
  hooks.setParameterFromPlug = [](IGraphics*, int idx, double v, bool norm) { gCalls->values.emplace_back(idx, v, norm); };
  hooks.prepDraw = [](IGraphics*) { ++gCalls->prepDraws; };
  hooks.destroy = [](IGraphics* g) { gCalls->destroyed.push_back(g); };
  IKitBase::SetGraphicsHooks(hooks);

  IGraphics* gui = reinterpret_cast<IGraphics*>(&calls);  // never dereferenced by the base
  {
    TestPlug plug(2, 0);
    // The enum starts at 3 of the range 0 to 4, so its normalised value is 3/4 = 0.75. The double
    // starts at 5 of 0 to 10, which normalises to 0.5.
    plug.GetParam(0)->InitEnum("e", 3, 5);  // 3 of 0..4: normalised 0.75
    plug.GetParam(1)->InitDouble("d", 5.0, 0.0, 10.0, 1.0);
    // A null GUI is stored as null and sends no values.
    plug.AttachGraphics(nullptr);
    EXPECT_EQ(plug.GetGUI(), nullptr);
    EXPECT_TRUE(calls.values.empty());

    // Attaching sends every parameter's normalised value in index order, followed by one prepDraw.
    plug.AttachGraphics(gui);
    EXPECT_EQ(plug.GetGUI(), gui);
    EXPECT_EQ(calls.values, (std::vector<std::tuple<int, double, bool>>{{0, 0.75, true}, {1, 0.5, true}}));
    EXPECT_EQ(calls.prepDraws, 1);

    calls.values.clear();
    plug.RedrawParamControls();  // plain values
    EXPECT_EQ(calls.values, (std::vector<std::tuple<int, double, bool>>{{0, 3.0, false}, {1, 5.0, false}}));
    EXPECT_TRUE(calls.destroyed.empty());
  }
  // Destroying the plug passes its GUI to the destroy hook exactly once.
  EXPECT_EQ(calls.destroyed, (std::vector<IGraphics*>{gui}));
  IKitBase::SetGraphicsHooks(IKitGraphicsHooks());
  gCalls = nullptr;
}

}  // namespace
