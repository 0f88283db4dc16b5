// The editor and the simulated synthesizer on the in-process ports: panel changes reach the device at
// its ID, a request through the editor's port is answered after the device's delay, and a device at
// another ID keeps silent.
#include <gtest/gtest.h>

#include "MIDIMessageSenderProtocol.h"
#include "RoadTestSupport.h"
#include "VirusSim.h"

namespace {

using roadtest::Road;
using virussim::VirusDevice;
using virussim::VirusSim;

TEST(RoadSim, TheSynthTakesPanelChangesAndAnswersAtItsIdOnly) {
  Road r;
  VirusSim::Options options;
  options.model = 0;
  options.deviceId = 0;
  options.virtualClock = &r.env.clock;
  VirusSim sim(std::make_unique<virussim::InProcessSimPorts>(r.env.midi, "Sim In", "Sim Out"), options);
  r.Start("Sim In", "Sim Out");
  Ravazed& plug = *r.plug;
  const auto editBuffer = [&] { return sim.WithDevice([](VirusDevice& d) { return d.EditBufferValue(0, 0x70, 0x1F); }); };

  r.Turn(r.panel.seKnob, 100);
  EXPECT_EQ(editBuffer(), 100);
  const VirusProtocol::SysExBytes request = VirusProtocol::singleRequest(0, 0, 3);
  plug.SendMidiSysex(request.data(), static_cast<int>(request.size()));
  EXPECT_TRUE(sim.Sent().empty()) << "answered inside the send";
  Sleep(20);
  ASSERT_EQ(sim.Sent().size(), 1u);
  EXPECT_EQ(sim.Sent()[0].bytes, sim.WithDevice([](VirusDevice& d) { return d.SingleDump(0, 3); }));
  EXPECT_EQ(sim.Sent()[0].bytes.size(), 267u);

  // The editor at ID 5: the device keeps its value and answers nothing.
  plug.mDeviceId = 5;
  r.Turn(r.panel.seKnob, 50);
  const VirusProtocol::SysExBytes other = VirusProtocol::singleRequest(5, 0, 3);
  plug.SendMidiSysex(other.data(), static_cast<int>(other.size()));
  for (int i = 0; i < 20; ++i) Sleep(200);
  EXPECT_EQ(editBuffer(), 100);
  EXPECT_EQ(sim.Sent().size(), 1u);
  EXPECT_EQ(sim.ReceivedCount(), 4u) << "everything is recorded";
  EXPECT_TRUE(sim.Refusals().empty());
}

}  // namespace
