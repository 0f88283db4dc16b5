// The road from the panel to the device over a real JACK server: the TI start-up exchange and a
// panel change reach the simulated synthesizer whole and in order, with their real pauses.
#include "IParam.h"
#include "JackTestSupport.h"
#include "Ravazed.h"
#include "TempDir.h"
#include "UIConfigManager.h"
#include "UIConfigManagerInitParams.h"

namespace {

using namespace RavazedParam;
using jacktest::Message;

class JackRoad : public jacktest::JackTest {
 protected:
  void SetUp() override {
    jacktest::JackTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    platform::SetMidiBackend(nullptr);
    device = &Device();
  }
  testsupport::TempDir data{"ravazed-jack-road"};
  testsupport::ScopedEnv dataEnv{"RAVAZED_DATA_DIR", data.path().c_str()};
  testsupport::ScopedEnv resources{"RAVAZED_RESOURCES", RAVAZED_FIXTURE_PANEL_DIR};
  jacktest::VirtualDevice* device = nullptr;
};

TEST_F(JackRoad, TheTIStartUpExchangeAndAPanelChangeArriveInOrder) {
  std::unique_ptr<Ravazed> plug(MakePlug());
  ASSERT_TRUE(plug);
  const int knob = FindParamSymbolRow("kFilter1Cutoff")->index;
  ASSERT_TRUE(plug->mUIConfig->createCCKnobControl(74, 1, "Cutoff", knob, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0,
                                                   LinkInfo(), 0, nullptr, "Test"));
  plug->GetParam(kVirusModel)->mValue = 5;
  plug->mVirusModel = 5;
  plug->mDeviceId = 1;

  // The port chosen in the panel: it opens and the start-up exchange goes out.
  const std::vector<std::string>& outs = plug->getExternalMIDIOutNames();
  const auto it = std::find(outs.begin(), outs.end(), device->InPortName());
  ASSERT_NE(it, outs.end()) << "the synth's port is not listed";
  plug->GetParam(kDeviceOutSelection)->mValue = static_cast<double>(it - outs.begin());
  plug->OnParamChange(kDeviceOutSelection);
  ASSERT_TRUE(plug->mMidiOutputReady);
  // A new JACK connection takes some cycles; what went before it may be lost. Once it carries
  // messages, the exchange and a panel change are sent again.
  ASSERT_TRUE(jacktest::WaitForConnection([&](const Message& m) { plug->SendMidiSysex2(m); }, device->Received()));
  device->Received().Clear();

  plug->sendSysExInitialization();
  plug->SetParameterFromGUI(knob, plug->GetParam(knob)->GetNormalized(64));
  const auto ti = [](unsigned char p, unsigned char v) {
    return Message{0xF0, 0x00, 0x20, 0x33, 0x01, 0x01, 0x73, 0x00, p, v, 0xF7};
  };
  const std::vector<Message> expected = {ti(0x63, 1), ti(0x78, 0), ti(0x5E, 1), ti(0x5F, 0), ti(0x40, 0),
                                         {0xB0, 0x4A, 0x40}};
  // The device enquiry runs on the transfer thread alongside (started when the port was chosen; the
  // second start-up finds it running): its requests for the multi edit buffer have no fixed place
  // among the others and are left out.
  const auto isEnquiry = [](const Message& m) {
    return m.size() == 10 && m[6] == 0x31 && m[7] == 0x00 && m[8] == 0x00;
  };
  std::vector<Message> got;
  for (size_t n = expected.size(); n <= expected.size() + 4; ++n) {
    got = device->WaitFor(n, jacktest::kHung);
    if (got.size() < n || std::find(got.begin(), got.end(), expected.back()) != got.end()) break;
  }
  got.erase(std::remove_if(got.begin(), got.end(), isEnquiry), got.end());
  EXPECT_EQ(got, expected);
}

}  // namespace
