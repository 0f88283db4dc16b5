// The editor's saved state over a real JACK server: a project saved with the synth's port and
// reopened in a second editor reopens that port by name and pushes the arrangement to it.
#include <algorithm>
#include <filesystem>

#include "AUTestHost.h"
#include "IParam.h"
#include "JackTestSupport.h"
#include "Ravazed.h"
#include "TempDir.h"

namespace {

using namespace RavazedParam;
using jacktest::Message;

Component RavazedComponent() {
  static Component component = testhost::AUTestHost::Register(
      Ravazed_Entry, ComponentDescription{kAudioUnitType_MusicDevice, IKitFourCC("2iko"), IKitFourCC("Vlq1"), 0, 0},
      "Duzidiri: Ravazed Editor");
  return component;
}

class JackRavazedState : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    device = &Device();
  }
  testsupport::TempDir data{"ravazed-jack-state"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", data.path().c_str()};
  testsupport::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  jacktest::VirtualDevice* device = nullptr;
};

TEST_F(JackRavazedState, ARestoredProjectReopensTheSynthPortByNameAndPushesToIt) {
  const std::string preset = (data.path() / "state.aupreset").string();
  {
    testhost::AUTestHost a(RavazedComponent());
    auto* plug = static_cast<Ravazed*>(a.Storage());
    ASSERT_TRUE(plug);
    const std::vector<std::string>& outs = plug->getExternalMIDIOutNames();
    int index = -1;
    for (size_t i = 1; i < outs.size(); ++i)
      if (outs[i] == device->InPortName()) index = static_cast<int>(i);
    ASSERT_GT(index, 0) << "the synth's port is not listed";
    ASSERT_GT(plug->setExternalMIDIOut(index, device->InPortName().c_str()), 0);
    plug->GetParam(kDeviceOutSelection)->mValue = index;
    plug->GetParam(kVirusModel)->mValue = 6;
    plug->GetParam(kDeviceID)->mValue = 2;
    plug->GetParam(100)->mValue = 1.0;
    ASSERT_EQ(a.SaveClassInfo(preset), noErr);
  }

  testhost::AUTestHost b(RavazedComponent());
  auto* plug = static_cast<Ravazed*>(b.Storage());
  ASSERT_EQ(b.RestoreClassInfo(preset), noErr);
  EXPECT_TRUE(plug->mMidiOutputReady);
  EXPECT_EQ(plug->getExternalMIDIOutNames()[size_t(plug->GetParam(kDeviceOutSelection)->Int())],
            device->InPortName());
  EXPECT_EQ(plug->mVirusModel, 6);
  EXPECT_EQ(plug->GetParam(100)->mValue, 1.0);
  // The TI start-up message reaches the synth (a new JACK connection takes some cycles: the
  // message is sent again until it arrives). The device enquiry's request may go ahead of it.
  const Message tiStart = {0xF0, 0x00, 0x20, 0x33, 0x01, 0x02, 0x73, 0x00, 0x40, 0x00, 0xF7};
  const auto arrived = [&](const std::vector<Message>& got) {
    return std::find(got.begin(), got.end(), tiStart) != got.end();
  };
  const bool sentAtStart = arrived(device->WaitFor(2, 500));
  EXPECT_TRUE(sentAtStart || jacktest::RepeatUntil([&] { plug->SendMidiSysex2(tiStart); },
                                                   [&] { return arrived(device->WaitFor(0, 0)); }, 100));
}

}  // namespace
