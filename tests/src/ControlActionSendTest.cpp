// Control actions to device messages: the message of each action type, the send rule, the missing
// port, and parameter links with the fixed pairings, read at the in-process synth port.
#include <gtest/gtest.h>

#include <tuple>

#include "LinkManager.h"
#include "RoadTestSupport.h"

namespace {

using namespace RavazedParam;
using roadtest::Bytes;
using roadtest::RoadFixture;
using roadtest::Sx;
using roadtest::Sym;

using ControlActionSend = RoadFixture;

TEST_F(ControlActionSend, EachActionTypeSendsItsMessage) {
  plug->mDeviceId = 3;
  struct Step {
    const char* what;
    int idx;
    double value;
    bool direct;  // processControlAction itself, with a value the parameter could not hold
    std::vector<Bytes> sent;
    const char* line3;  // status line 3 afterwards; "-" for unchanged
  };
  const roadtest::TestPanel& p = panel;
  const Step steps[] = {
      {"a CC knob of part 2 on channel 5", p.ccKnob, 64, false, {{0xB5, 0x4A, 0x40}}, "CC|74"},
      {"the same value again", p.ccKnob, 64, true, {}, "-"},
      {"the knob's value 64.7 is the same whole value", p.ccKnob, 64.7, true, {}, "-"},
      {"a CC value above 127 is sent as 127", p.ccKnob, 300, true, {{0xB5, 0x4A, 0x7F}}, "CC|74"},
      {"the TI send type sends its value plus 1", p.ccMenu, 3, false, {{0xB1, 0x5E, 0x04}}, "CC|94"},
      {"a CC button on", p.ccButton, 1, false, {{0xB0, 0x31, 0x7F}}, "CC|49"},
      {"a CC button off", p.ccButton, 0, false, {{0xB0, 0x31, 0x00}}, "CC|49"},
      {"an on number of 5 counts as on", p.ccButtonWide, 1, false, {{0xB0, 0x32, 0x7F}}, "CC|50"},
      {"the multi mode button asks for mode 2",
       p.seButton, 1, false, {Sx({0x00, 0x20, 0x33, 0x01, 0x03, 0x71, 0x00, 0x7A, 0x02})}, "SysEx"},
      {"the TI reverb mode sends its value plus 1",
       p.seMenu, 2, false, {Sx({0x00, 0x20, 0x33, 0x01, 0x03, 0x72, 0x03, 0x2B, 0x03})}, "SysEx"},
      {"a SysEx knob", p.seKnob, 100, false, {Sx({0x00, 0x20, 0x33, 0x01, 0x03, 0x70, 0x00, 0x1F, 0x64})}, "SysEx"},
      {"a value without a template sends nothing", p.seMenu, 9, true, {}, "-"},
      {"a negative value has no template either", p.seMenu, -1, true, {}, "-"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ClearSent();
    plug->mStatusLine3->SetTextFromPlug("before");
    if (s.direct) {
      plug->processControlAction(Action(s.idx), s.idx, s.value);
    } else {
      Turn(s.idx, s.value);
    }
    EXPECT_EQ(Sent(), s.sent);
    EXPECT_EQ(Line3(), std::string(s.line3) == "-" ? "before" : s.line3);
  }

  // Device IDs: -1 keeps the template's byte (10 here), an ID above 127 is sent as 7F.
  for (const auto& [id, byte] : {std::pair<int, unsigned char>{-1, 0x10}, {200, 0x7F}}) {
    SCOPED_TRACE(id);
    plug->mDeviceId = id;
    ClearSent();
    plug->processControlAction(Action(p.seButton), p.seButton, 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, byte, 0x71, 0x00, 0x7A, 0x02})}));
  }
  // The controls follow the value.
  EXPECT_DOUBLE_EQ(Action(p.seKnob)->mControls.front()->GetValue(), 100.0 / 127.0);
}

TEST_F(ControlActionSend, TheSendRuleOverItsFourFlags) {
  struct Case {
    bool changeFromDevice, valueFromHardware, noDeviceThru;
    int midiSource;
    bool sent;
  };
  const Case cases[] = {
      {false, false, true, 0, true},   // a panel change
      {true, false, false, 1, false},  // a change that came from the device is never echoed
      {false, true, true, 0, false},   // the device's own MIDI, not passed through
      {false, true, false, 0, true},   // ... passed through (kMIDIDestination 2)
      {false, true, true, 1, true},    // MIDI from the host
      {true, true, false, 1, false},
  };
  MIDIMessageManager& m = *plug->mMidiManager;
  int value = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.changeFromDevice << c.valueFromHardware << c.noDeviceThru << c.midiSource);
    ClearSent();
    plug->mChangeFromDevice = c.changeFromDevice;
    m.mValueFromHardware = c.valueFromHardware;
    plug->mNoDeviceThru = c.noDeviceThru;
    m.mMidiSource = c.midiSource;
    plug->mStatusLine3->SetTextFromPlug("");
    plug->processControlAction(Action(panel.ccKnob), panel.ccKnob, ++value);
    EXPECT_EQ(Sent().size(), c.sent ? 1u : 0u);
    // Shown and remembered also when nothing is sent.
    EXPECT_EQ(Line3(), "CC|74");
    EXPECT_EQ(Action(panel.ccKnob)->mLastValue.load(), value);
  }
}

TEST_F(ControlActionSend, WithoutAPortOnlyTheMessageAsksForOne) {
  ClosePort();
  const double before = Action(panel.ccKnob)->mControls.front()->GetValue();
  Turn(panel.ccKnob, 20);
  EXPECT_EQ(Line1(), "Set MIDI I/O First!");
  EXPECT_EQ(Action(panel.ccKnob)->mLastValue.load(), -1.0);
  EXPECT_EQ(Action(panel.ccKnob)->mControls.front()->GetValue(), before);

  // The parameters that choose the synth and its ports change silently.
  for (int idx : {kVirusModel, kDeviceID, kDeviceOutSelection, kDeviceInSelection, kMultiSettings}) {
    SCOPED_TRACE(idx);
    ControlAction action(kCCContinuous);
    action.mCCNumber = 1;
    plug->mStatusLine1->SetTextFromPlug("before");
    plug->processControlAction(&action, idx, 1);
    EXPECT_EQ(Line1(), "before");
    EXPECT_EQ(action.mLastValue.load(), -1.0);
  }
  EXPECT_TRUE(Sent().empty());
}

// Links: the description's own, and the fixed pairings that take over while their switch is on.
TEST(ControlActionLinks, LinkedParametersFollowAndAreSent) {
  struct Case {
    const char* what;
    const char* changed;
    const char* linked;  // nullptr: nothing linked
    const char* switchParam;
    double switchValue;
    double descriptionSwitch;  // the enable parameter of the description's link
  };
  const Case cases[] = {
      {"filter pairing on", "kFilter1Reso", "kFilter2Reso", "kFilter1n2AdjLink", 1, 0},
      {"filter pairing off, description link off", "kFilter1Reso", nullptr, "kFilter1n2AdjLink", 0, 0},
      {"filter pairing off, description link on", "kFilter1Reso", "kFilterBalance", "kFilter1n2AdjLink", 0, 1},
      {"LFO pairing", "kLfo1Osc2", "kLfo1Osc1", "kLfo1OscLinkSW", 1, 0},
      {"LFO 2 pairing at 2 is off", "kLfo2Filter1", nullptr, "kLfo2FilterLinkSW", 2, 0},
      {"envelope follower pairing from 1 on", "kEnvFA", "kFilterEA", "kInputFollowerMode", 3, 0},
      {"vocoder pairing", "kVocCarSprd", "kVocModSprd", "kVocCtrlLink", 1, 0},
  };
  const int part = 4;  // channel 4
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    roadtest::Road r;
    r.Start();
    const int changed = Sym(c.changed) + part;
    const int described = Sym("kFilterBalance") + part;  // the description's link target
    const int descriptionSwitch = Sym("kFilter1n2CutLink") + part;
    r.AddCCKnob(changed, 20, part, LinkInfo{described, descriptionSwitch, -1});
    r.AddCCKnob(described, 21, part);
    const int linked = c.linked ? Sym(c.linked) + part : -1;
    if (linked >= 0 && linked != described) r.AddCCKnob(linked, 22, part);
    r.Param(Sym(c.switchParam) + part)->mValue = c.switchValue;
    r.Param(descriptionSwitch)->mValue = c.descriptionSwitch;
    r.ClearSent();

    r.Turn(changed, 30);
    std::vector<Bytes> expected;
    if (linked >= 0) expected.push_back({0xB4, static_cast<unsigned char>(linked == described ? 21 : 22), 30});
    expected.push_back({0xB4, 20, 30});  // the linked parameter goes first
    EXPECT_EQ(r.Sent(), expected);
    if (linked >= 0) {
      EXPECT_EQ(r.Param(linked)->mValue, 30.0);
      EXPECT_DOUBLE_EQ(r.Action(linked)->mControls.front()->GetValue(), r.Param(changed)->GetNormalized());
      EXPECT_FALSE(r.plug->mLinkActive);
    }
  }
}

TEST_F(ControlActionSend, APairingToAParameterWithoutAnActionIsIgnored) {
  const int changed = Sym("kFilter1KeyF");
  AddCCKnob(changed, 20, 0, LinkInfo{Sym("kFilterBalance"), Sym("kFilter1n2CutLink"), -1});
  Param(Sym("kFilter1n2AdjLink"))->mValue = 1;  // pairs with kFilter2KeyF, which has no control
  ASSERT_EQ(Action(Sym("kFilter2KeyF")), nullptr);
  Turn(changed, 9);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xB0, 20, 9}}));
  EXPECT_EQ(Param(Sym("kFilter2KeyF"))->mValue, 0.0);

  LinkManager::Pairing pairing;
  ASSERT_TRUE(LinkManager::pairingOf(Sym("kEnvFG") + 7, &pairing));
  EXPECT_EQ(pairing.switchParam, Sym("kInputFollowerMode") + 7);
  EXPECT_EQ(pairing.linkedParam, Sym("kFilterES") + 7);
  EXPECT_FALSE(LinkManager::pairingOf(Sym("kFilter1Cutoff"), &pairing));
}

// A control with a TI address (the description's sysexIndexTI or ccNumberTI, as the binding rule gives
// the global settings and the envelope follower): a classic model sends the control's own address, a
// TI its TI address, and the device finds the control at both. A later binding without one leaves
// the parameter none.
TEST_F(ControlActionSend, ATIAddressGoesOutOnTheTIModelsAndFindsTheControl) {
  UIConfigManager& c = Config();
  plug->mDeviceId = 0;
  const int tune = Sym("kMasterTune"), attack = Sym("kEnvFA") + 1;
  const int own = AddSysExTemplate("00 20 33 01 00 72 00 5C 00"), ti = AddSysExTemplate("00 20 33 01 00 73 00 5C 00");
  IKnobMultiControl* knob = c.createSysExKnobControl("Master Tune", tune, 10, 10, "BUTTON_LIB_CANCEL_ID", 0, 0, 127, 0,
                                                     0, own, 9, -1, LinkInfo(), layer, "Test");
  ASSERT_TRUE(knob);
  c.bindTIAddress(Action(tune), "seKnob", tune, -1, 0, ti, -1, 9, knob);
  AddCCKnob(attack, 59, 1);
  c.bindTIAddress(Action(attack), "ccKnob", attack, 1, 2, -1, 54, 9, Action(attack)->mControls.back());
  Param(RavazedParam::kPartMidiChannel + 1)->mValue = 1;
  for (const auto& [model, page, cc] : {std::tuple<int, unsigned char, unsigned char>{3, 0x72, 59}, {5, 0x73, 54}}) {
    SCOPED_TRACE(model);
    plug->mVirusModel = model;
    ClearSent();
    Turn(tune, 10 + model);
    Turn(attack, 20 + model);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, 0x00, page, 0x00, 0x5C, static_cast<unsigned char>(10 + model)}),
                                          {0xB1, cc, static_cast<unsigned char>(20 + model)}}));
  }
  EXPECT_EQ(c.mSysexKnobTable.lookup(0, 0x72, 0x5C), knob);
  EXPECT_EQ(c.mSysexKnobTable.lookup(0, 0x73, 0x5C), knob);
  EXPECT_EQ(c.mCCKnob3Table.lookup(2, 59), Action(attack)->mControls.back());
  EXPECT_EQ(c.mCCKnob3Table.lookup(2, 54), Action(attack)->mControls.back());

  // The last binding decides, as for the other fields of the action.
  c.bindTIAddress(Action(tune), "seKnob", tune, -1, 0, -1, -1, 9, knob);
  EXPECT_FALSE(Action(tune)->mTIAddress);
  ClearSent();
  Turn(tune, 30);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Sx({0x00, 0x20, 0x33, 0x01, 0x00, 0x72, 0x00, 0x5C, 30})}));
}

}  // namespace
