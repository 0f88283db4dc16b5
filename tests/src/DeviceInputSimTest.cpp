// Device to panel against the simulated synthesizer on the in-process ports, in virtual time: what
// the device sends moves the panel and nothing goes back (unless device data goes through), a
// requested dump lands in the selected library slot, and bad bytes from the device and the host
// move nothing.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceInputTestSupport.h"
#include "LibrarianViewControl.h"
#include "PatchLibrarian.h"
#include "VirusSim.h"

namespace {

using namespace inputtest;
using roadtest::Sym;

struct SimFixture : ::testing::Test, DeviceInput {
  void SetUp() override {
    virussim::VirusSim::Options options;
    options.model = 6;
    options.virtualClock = &env.clock;
    sim = std::make_unique<virussim::VirusSim>(std::make_unique<virussim::InProcessSimPorts>(env.midi), options);
    DeviceInput::Start(sim->InPortName(), sim->OutPortName());
    plug->mVirusModel = 6;
    sim->ClearReceived();
  }
  void TearDown() override {
    Stop();
    sim.reset();
  }
  // The CC row of the test panel's CC knob (controller 74).
  int KnobRow() {
    for (int row = 1; row <= 16; ++row)
      if (plug->getCCKnob(row, 74)) return row;
    return -1;
  }
  std::unique_ptr<virussim::VirusSim> sim;
};

TEST_F(SimFixture, WhatTheDeviceSendsMovesThePanelAndNothingGoesBack) {
  // A knob turned on the device.
  sim->SendParameterChange(0x70, 0, 0x1F, 64);
  EXPECT_EQ(Param(panel.seKnob)->mValue, 64);
  // Its control change, with kMIDIDestination 0.
  const int row = KnobRow();
  ASSERT_GT(row, 0);
  sim->SendControlChange(row - 1, 74, 30);
  EXPECT_EQ(Param(panel.ccKnob)->mValue, 30);
  // A tempo of part 0.
  Probe* tempo = AddProbe(Sym("kTempoTI"));
  Param(Sym("kTempoTI"))->InitDouble("Tempo", 0, 0, 127, 1);
  Config().mSysexKnob2Table.set(0, 0x72, 0x0F, tempo);
  sim->SendParameterChange(0x72, 0, 0x0F, 60);
  EXPECT_EQ(Param(RavazedParam::kGlobalTempo)->mValue, 60);
  InstallTransport();
  Param(RavazedParam::kOverrideTempo)->mValue = 0;
  Render();
  // A dump while the editor asked for one.
  plug->mMidiManager->mEditorRequestActive = true;
  ASSERT_TRUE(sim->SendSingleDump(0, 0));
  EXPECT_FALSE(plug->mMidiManager->mEditorRequestActive);
  for (const Bytes& m : sim->ReceivedMessages()) ADD_FAILURE() << "went back to the device: " << m.size() << " bytes";

  sim->ClearReceived();
  plug->mNoDeviceThru = false;  // kMIDIDestination 2: device data goes through
  sim->SendControlChange(row - 1, 74, 31);
  EXPECT_EQ(sim->ReceivedMessages(), (std::vector<Bytes>{{static_cast<uint8_t>(0xB0 | (row - 1)), 74, 31}}));
}

// A dump moves the knob without its action; turned back to where it was, it must be sent.
TEST_F(SimFixture, AKnobTurnedBackToItsValueFromBeforeADumpIsSent) {
  Turn(panel.seKnob, 30);
  ASSERT_EQ(sim->ReceivedMessages().size(), 1u);
  plug->mMidiManager->mEditorRequestActive = true;
  ASSERT_TRUE(sim->SendSingleDump(0, 0));
  plug->setParameterFromPlug(panel.seKnob, 64);  // as the single decoder writes it
  sim->ClearReceived();
  Turn(panel.seKnob, 30);
  EXPECT_EQ(sim->ReceivedMessages(), (std::vector<Bytes>{VirusProtocol::parameterChange(0, 0x70, 0, 0x1F, 30)}));
}

TEST_F(SimFixture, ARequestedSingleLandsInTheSelectedSlot) {
  AddSingleBanks(1);
  plug->mLibrarian->mSelectedUpperSlot = 7;
  plug->SetLibrarianRequestActive(true);
  const Bytes request = VirusProtocol::singleRequest(0, 0, 2);
  plug->SendMidiSysex(request.data(), static_cast<int>(request.size()));
  plug->SetLibrarianStatusUnsaved(true);  // polls the reply: the device answers meanwhile
  const std::vector<virussim::VirusSim::Record> sent = sim->Sent();
  ASSERT_EQ(sent.size(), 1u);
  const LibrarianPatch& slot = plug->mLibrarian->mSinglesFiles[0]->mPatches[7];
  ASSERT_EQ(slot.mMessages.size(), 1u);
  EXPECT_EQ(slot.mMessages[0].mBytes, sent[0].bytes);
  EXPECT_EQ(slot.mIsTI, 1);
  EXPECT_EQ(slot.mName, VirusProtocol::readName(sent[0].bytes.data(), 524, 249));
  EXPECT_EQ(Param(Sym("kBankEditUnsaved"))->mValue, 1.0);
}

TEST_F(SimFixture, BadBytesFromTheDeviceAndTheHostMoveNothing) {
  for (F f : kAllFamilies)
    for (int row = 1; row <= 16; ++row) PlaceCC(f, row, 7);
  plug->mNoDeviceThru = false;
  for (int status : {0xB0, 0xC0, 0x90}) {
    for (int position = 1; position <= 2; ++position) {
      for (int v = 0; v < 256; ++v) {
        Bytes m = {static_cast<uint8_t>(status), 7, 5};
        m[static_cast<size_t>(position)] = static_cast<uint8_t>(v);
        sim->SendRaw(m);
        Channel(m[0], m[1], m[2], false);
        for (F f : kAllFamilies) {
          ASSERT_GE(ValueOf(f), 0.0);
          ASSERT_LE(ValueOf(f), 127.0);
        }
      }
    }
  }
  for (const Bytes& m : sim->ReceivedMessages())
    for (size_t i = 1; i < m.size(); ++i) ASSERT_LT(m[i], 0x80) << "a byte of 80 or more went out as data";
  for (int n = 1; n <= 12; ++n) sim->SendRaw(Bytes(static_cast<size_t>(n), 0xF0));
  ISysEx empty(0, nullptr, 0);
  plug->ProcessSysEx(&empty, false);
  plug->mMidiManager->waitForHostProgramChanges();
  Jobs();
}

}  // namespace
