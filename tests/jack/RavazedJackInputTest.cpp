// Device to panel over a real JACK server: a knob turned on the simulated synthesizer moves the
// editor's control, and a single the editor asks for lands in the selected library slot.
#include <algorithm>
#include <thread>

#include "IControl.h"
#include "IParam.h"
#include "JackTestSupport.h"
#include "LibrarianViewControl.h"
#include "MIDIMessageManager.h"
#include "MIDIMessageSenderProtocol.h"
#include "PatchLibrarian.h"
#include "Ravazed.h"
#include "TempDir.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using namespace RavazedParam;
using jacktest::Message;
using namespace std::chrono_literals;

// Each test gets a plug-in whose MIDI in listens to the shared device's out port and whose MIDI
// out feeds the device's in port, plus one SysEx knob to watch.
class JackInput : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    // The base may have skipped (no server) or failed; going on would open ports on a server that
    // does not answer.
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    device = &Device();
    plug.reset(MakePlug());
    ASSERT_TRUE(plug);
    // A SysEx knob of 70 00 1F, as the panel description makes one.
    UIConfigManager& config = *plug->mUIConfig;
    knob = FindParamSymbolRow("kFilter1EnvAmnt")->index;
    config.mSysExValues.push_back(SysExContainer{});
    // The same 70 00 1F address that the tests send with SendParameterChange, so a change from the
    // synth reaches this knob.
    config.mSysExValues.back().values.push_back({"00 20 33 01 00 70 00 1F 00"});
    IControl* control = config.createSysExKnobControl("Env", knob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0, 0,
                                                      static_cast<int>(config.mSysExValues.size()) - 1, 9, 0,
                                                      LinkInfo(), nullptr, "Test");
    ASSERT_TRUE(control);
    // A known start: a value of 40 then can only come from the synth.
    control->SetValueFromPlug(0.0);
    plug->mVirusModel = 0;
    // The plug-in's input is the device's out port, and its output is the device's in port.
    Open(plug->getExternalMIDIInNames(), device->OutPortName(), kDeviceInSelection,
         [&](int& i, const char* n) { return plug->setExternalMIDIIn(i, n); });
    Open(plug->getExternalMIDIOutNames(), device->InPortName(), kDeviceOutSelection,
         [&](int& i, const char* n) { return plug->setExternalMIDIOut(i, n); });
    plug->mMidiOutputReady = true;
  }
  void TearDown() override {
    plug.reset();
    jacktest::JackTest::TearDown();
  }
  template <typename OpenFn>
  void Open(const std::vector<std::string>& list, const std::string& name, int selector, OpenFn open) {
    auto it = std::find(list.begin(), list.end(), name);
    ASSERT_NE(it, list.end()) << name << " is not listed";
    int index = static_cast<int>(it - list.begin());
    ASSERT_GT(open(index, name.c_str()), 0);
    plug->GetParam(selector)->mValue = index;
  }
  // The raw value in the 0 to 127 range, not the normalized one, so it compares directly with the
  // sent value.
  double Knob() { return plug->GetParam(knob)->mValue; }

  testsupport::TempDir data{"ravazed-jack-input"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", data.path().c_str()};
  testsupport::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  jacktest::VirtualDevice* device = nullptr;
  std::unique_ptr<Ravazed> plug;
  int knob = -1;
};

TEST_F(JackInput, AKnobTurnedOnTheSynthMovesTheControl) {
  // A new JACK connection takes some cycles: the turn is repeated until one arrives.
  ASSERT_TRUE(jacktest::RepeatUntil([&] { device->Sim().SendParameterChange(0x70, 0, 0x1F, 40); },
                                    [&] { return Knob() == 40; }));
  // The connection now carries, so these go out once each; only the last value must remain.
  for (int v : {41, 90, 7}) device->Sim().SendParameterChange(0x70, 0, 0x1F, v);
  testsupport::WaitUntil([&] { return Knob() == 7; });
  EXPECT_EQ(Knob(), 7);
  // Waits 100 ms: a control moved by the synth must not echo its change back.
  EXPECT_TRUE(device->WaitFor(1, 100).empty()) << "nothing went back to the synth";
}

TEST_F(JackInput, ARequestedSingleLandsInTheSelectedSlot) {
  // The outgoing way must carry first, or the request is lost.
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { plug->SendMidiSysex2(m); }, device->Received()));
  auto* bank = new PatchFile;
  // 128 records, so the selected slot 12 exists.
  bank->mPatches.resize(128);
  plug->mLibrarian->mSinglesFiles.push_back(bank);
  plug->mLibrarian->mSelectedUpperSlot = 12;
  // Bank 1, program 4, the same single that singleRequest(0, 1, 4) asks for.
  const Message expected = device->Sim().WithDevice([](virussim::VirusDevice& d) { return d.SingleDump(1, 4); });
  // The answer may come back before the input connection carries it: asked again until it lands.
  const bool reply = jacktest::RepeatUntil(
      [&] {
        // Re-armed before each request, so every repeat can take the answer.
        plug->SetLibrarianRequestActive(true);
        const Message request = VirusProtocol::singleRequest(0, 1, 4);
        plug->SendMidiSysex(request.data(), static_cast<int>(request.size()));
      },
      [&] { return plug->mReplyReceived.load(); }, 200);
  ASSERT_TRUE(reply);
  ASSERT_EQ(bank->mPatches[12].mMessages.size(), 1u);
  EXPECT_EQ(bank->mPatches[12].mMessages[0].mBytes, expected);
  EXPECT_EQ(bank->mPatches[12].mName, VirusProtocol::readName(expected.data(), 267, 249));
  EXPECT_FALSE(plug->mMidiManager->mPatchRequest.mArmed);
}

}  // namespace
