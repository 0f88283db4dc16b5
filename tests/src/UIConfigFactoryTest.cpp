// The control factories: what each makes of its parameter, its action and its lookup entry.
#include <gtest/gtest.h>

#include <functional>

#include "ICustomRadioButtonsControl.h"
#include "PanelTestSupport.h"

using paneltest::PanelFixture;

namespace {

// Turns a parameter symbol into its index, so the cases can name parameters rather than numbers.
int S(const char* symbol) { return FindParamSymbolRow(symbol)->index; }

// The template put into the first SysEx entry before each factory runs. Its bytes 5 and 7, 0x70
// and 0x05, reappear in the lookups below, after the part.
const char* kTemplate = "00 20 33 01 00 70 00 05 00";
const LinkInfo kNoLink;
const std::vector<std::string> kNone;

struct FactoryCase {
  const char* what;
  std::function<IControl*(UIConfigManager&, ControlLayer*)> make;
  int index;
  // Whether the factory returns a control. When it does not, exactly one log line is expected.
  bool built;
  const char* name;   // nullptr: the parameter is not initialised
  const char* group;
  // paramType, min, max and defaultValue are checked only when name is set.
  int paramType;
  double min, max, defaultValue;
  std::vector<std::string> texts;  // display texts, when given
  int action;                      // ControlActionType, -1 for none
  // off and on are checked only for CC buttons.
  int cc, off, on;
  // The number of SysEx messages the action must hold.
  size_t messages;
  std::function<IControl*(UIConfigManager&)> entry;  // where a device message finds it
};

}  // namespace

TEST(Factories, WhatEachFactoryMakes) {
  const std::vector<std::string> three = {"saw", "pulse", "wave"};
  const FactoryCase cases[] = {
      {"CC knob outside part copies: plain name and group, row of its channel",
       [](UIConfigManager& m, ControlLayer* l) {
         // Part copy -1 keeps the name and group as given, and the CC knob is filed under its
         // channel, 16.
         return m.createCCKnobControl(74, 16, "Cutoff", S("kFilter1Cutoff"), 10, 10, "IKNOBROTATERCONTROL_ID2", 64, 0,
                                      127, 5, kNoLink, -1, l, "Filter");
       },
       S("kFilter1Cutoff"), true, "Cutoff", "Filter", IParam::kTypeDouble, 0, 127, 64, {}, kCCContinuous, 74, 0, 0, 0,
       [](UIConfigManager& m) { return m.mCCKnobTable.lookup(16, 74); }},
      {"CC knob in part copy 4: prefix and group of part 5, row 5",
       [](UIConfigManager& m, ControlLayer* l) {
         // Part copy 4 adds [5] to the name and Part 5: to the group. The CC entry goes under row
         // 5, the copy plus one, not under the channel 0.
         return m.createCCKnobControl(74, 0, "Cutoff", S("kFilter1Cutoff") + 4, 10, 10, "IKNOBROTATERCONTROL_ID2", 64,
                                      0, 127, 5, kNoLink, 4, l, "Filter");
       },
       S("kFilter1Cutoff") + 4, true, "[5] Cutoff", "Part 5:Filter", IParam::kTypeDouble, 0, 127, 64, {},
       kCCContinuous, 74, 0, 0, 0, [](UIConfigManager& m) { return m.mCCKnobTable.lookup(5, 74); }},
      {"CC button 1/0/127: default on, off 0, on 127",
       [](UIConfigManager& m, ControlLayer* l) {
         // Default 1, off value 0, on value 127. A CC button's parameter is a bool with the texts
         // off and on.
         return m.createCCBoolControl(12, 1, "Sync", S("kOscillatorsSync"), 0, 0, "BUTTON_ONOFFSW_ID1", 1, 0, 127,
                                      kNoLink, -1, l, "Osc");
       },
       S("kOscillatorsSync"), true, "Sync", "Osc", IParam::kTypeBool, 0, 1, 1, {"off", "on"}, kCCButton, 12, 0, 127,
       0, [](UIConfigManager& m) { return m.mCCButtonTable.lookup(1, 12); }},
      {"CC button 0/10.9/99.5: fractions cut",
       [](UIConfigManager& m, ControlLayer* l) {
         // The off and on values 10.9 and 99.5 are cut to 10 and 99, not rounded.
         return m.createCCBoolControl(13, 2, "Sync", S("kOscillatorsSync") + 1, 0, 0, "BUTTON_ONOFFSW_ID1", 0, 10.9,
                                      99.5, kNoLink, -1, l, "");
       },
       S("kOscillatorsSync") + 1, true, "Sync", "", IParam::kTypeBool, 0, 1, 0, {}, kCCButton, 13, 10, 99, 0,
       [](UIConfigManager& m) { return m.mCCButtonTable.lookup(2, 13); }},
      {"SysEx knob 0..127 in part copy 3: 128 messages, found under part 3",
       [](UIConfigManager& m, ControlLayer* l) {
         // A range of 0 to 127 gives 128 messages, one per value. SysEx tables are keyed by the
         // part copy itself, 3, where CC tables use the copy plus one.
         return m.createSysExKnobControl("Volume", S("kPartVolume") + 3, 0, 0, "IKNOBROTATERCONTROL_ID2", 100, 0, 127,
                                         0, 0, 0, 9, 3, kNoLink, l, "Mixer");
       },
       S("kPartVolume") + 3, true, "[4] Volume", "Part 4:Mixer", IParam::kTypeDouble, 0, 127, 100, {},
       kSysExContinuous, -1, 0, 0, 128, [](UIConfigManager& m) { return m.mSysexKnobTable.lookup(3, 0x70, 5); }},
      {"SysEx knob kFilterBSlope+3 in part copy 3: the second knob table",
       [](UIConfigManager& m, ControlLayer* l) {
         // kFilterBSlope is filed in the second knob table. The range 0 to 3 gives 4 messages, and
         // an empty group becomes just Part 4.
         return m.createSysExKnobControl("Slope", S("kFilterBSlope") + 3, 0, 0, "IKNOBROTATERCONTROL_ID2", 0, 0, 3, 0,
                                         0, 0, 9, 3, kNoLink, l, "");
       },
       S("kFilterBSlope") + 3, true, "[4] Slope", "Part 4", IParam::kTypeDouble, 0, 3, 0, {}, kSysExContinuous, -1,
       0, 0, 4, [](UIConfigManager& m) { return m.mSysexKnob2Table.lookup(3, 0x70, 5); }},
      {"SysEx button: two messages",
       [](UIConfigManager& m, ControlLayer* l) {
         // A SysEx button in part copy 1 shows as [2] with the group Part 2:Vocoder, and holds two
         // messages.
         return m.createSysExBoolControl("Link", S("kVocMode") + 1, 0, 0, "BUTTON_LINKSW_ID", 1, 0, 0, 9, 1, kNoLink, l,
                                         "Vocoder");
       },
       S("kVocMode") + 1, true, "[2] Link", "Part 2:Vocoder", IParam::kTypeBool, 0, 1, 1, {}, kSysExButton, -1, 0, 0,
       2, [](UIConfigManager& m) { return m.mSysexButtonTable.lookup(1, 0x70, 5); }},
      {"SysEx slider",
       [](UIConfigManager& m, ControlLayer* l) {
         // Without a part copy, the SysEx slider goes under row 0 of its table.
         return m.createSysExSliderControl("Pan", S("kPartPan"), 0, 0, 80, "SLIDER_VAAKA", 64, 0, 127, 0, 0, 0, 9, -1,
                                           kNoLink, l, "Mixer", kHorizontal, false);
       },
       S("kPartPan"), true, "Pan", "Mixer", IParam::kTypeDouble, 0, 127, 64, {}, kSysExContinuous, -1, 0, 0, 128,
       [](UIConfigManager& m) { return m.mSysexSliderTable.lookup(0, 0x70, 5); }},
      {"CC slider",
       [](UIConfigManager& m, ControlLayer* l) {
         // Part copy 2 gives [3] and row 3, the copy plus one, as with the CC knob.
         return m.createCCSliderControl(7, 0, "Level", S("kPartPan") + 2, 0, 0, 80, "SLIDER_PYSTY", 0, 0, 127, kNoLink,
                                        2, l, "", kVertical, false);
       },
       S("kPartPan") + 2, true, "[3] Level", "Part 3", IParam::kTypeDouble, 0, 127, 0, {}, kCCContinuous, 7, 0, 0, 0,
       [](UIConfigManager& m) { return m.mCCSliderTable.lookup(3, 7); }},
      {"CC menu without texts numbered 10 to 12",
       [](UIConfigManager& m, ControlLayer* l) {
         // With no texts, the menu numbers its entries from 10 to 12, giving three texts, while
         // the parameter runs from 0 to 2.
         return m.createMultiSelectionCCControl(20, 3, "Mode", S("kLfo1Shape"), 0, 0, 60, 13, 0, 0, 3, 10, 12, kNone,
                                                -1, l, "", "");
       },
       S("kLfo1Shape"), true, "Mode", "", IParam::kTypeEnum, 0, 2, 0, {"10", "11", "12"}, kCCMenu, 20, 0, 0, 0,
       [](UIConfigManager& m) { return m.mCCMenuTable.lookup(3, 20); }},
      {"CC menu without texts where from equals to: only the parameter",
       [](UIConfigManager& m, ControlLayer* l) {
         // When from equals to, only the parameter is set up: no control, no action, no entry, and
         // one log line.
         return m.createMultiSelectionCCControl(20, 3, "Mode", S("kLfo1Shape") + 1, 0, 0, 60, 13, 0, 0, 3, 12, 12,
                                                kNone, -1, l, "", "");
       },
       S("kLfo1Shape") + 1, false, "Mode", "", IParam::kTypeEnum, 0, 2, 0, {}, -1, 0, 0, 0, 0,
       [](UIConfigManager& m) { return m.mCCMenuTable.lookup(3, 20); }},
      {"SysEx menu with its list: hi - lo + 1 messages",
       [three](UIConfigManager& m, ControlLayer* l) {
         // hi 3 and lo 0 give 3 - 0 + 1 = 4 messages, although the list has three texts. Part copy
         // 6 shows as [7] and is filed under 6.
         return m.createMultiSelectionSysExControl("Wave", S("kOsc1Mode") + 6, 0, 0, 60, 13, 1, 0, 3, -1, -1, three,
                                                   0, 0, 0, 9, 6, l, "Osc", "", false);
       },
       S("kOsc1Mode") + 6, true, "[7] Wave", "Part 7:Osc", IParam::kTypeEnum, 0, 2, 1, three, kSysExMenu, -1, 0, 0, 4,
       [](UIConfigManager& m) { return m.mSysexMenuTable.lookup(6, 0x70, 5); }},
      {"drop-down list whose list is too short: no control",
       [three](UIConfigManager& m, ControlLayer* l) {
         // Three texts cannot cover the range 0 to 5, so no control is made and one line is
         // logged. The delay menu entry stays empty.
         return m.createDropDownMenu2("Type", S("kMultiDelayType"), 0, 0, 60, 13, 0, 0, 5, three, -1, l, "", "");
       },
       S("kMultiDelayType"), false, "Type", "", IParam::kTypeEnum, 0, 4, 0, {}, -1, 0, 0, 0, 0,
       [](UIConfigManager& m) { return m.mDlyMenuTable.lookup(1, 112); }},
      {"drop-down list of kMultiDelayType: the fixed entry",
       [three](UIConfigManager& m, ControlLayer* l) {
         // kMultiDelayType goes to the delay menu entry at 1, 112, with a kNoMidi action.
         return m.createDropDownMenu2("Type", S("kMultiDelayType"), 0, 0, 60, 13, 2, 0, 3, three, -1, l, "", "");
       },
       S("kMultiDelayType"), true, "Type", "", IParam::kTypeEnum, 0, 2, 2, three, kNoMidi, -1, 0, 0, 0,
       [](UIConfigManager& m) { return m.mDlyMenuTable.lookup(1, 112); }},
      {"value menu without MIDI, visible: the fixed reverb entry, no action",
       [three](UIConfigManager& m, ControlLayer* l) {
         // The reverb type menu is filed at 1, 117 and has no action at all.
         return m.createNoValDropDown("Type", S("kMultiReverbType"), 0, 0, 60, 13, 0, 0, 3, 0, 0, 1, three, -1, l, "",
                                      "", false);
       },
       S("kMultiReverbType"), true, "Type", "", IParam::kTypeEnum, 0, 2, 0, three, -1, 0, 0, 0, 0,
       [](UIConfigManager& m) { return m.mRvbMenuTable.lookup(1, 117); }},
      {"value knob without MIDI: the fixed delay entry, no action",
       [](UIConfigManager& m, ControlLayer* l) {
         // The delay time knob is filed at 1, 114 and has no action.
         return m.createNoValKnobControl("Time", S("kMultiDelayTime"), 0, 0, "IKNOBROTATERCONTROL_ID3", 10, 0, 127, 0,
                                         -1, l, "Delay");
       },
       S("kMultiDelayTime"), true, "Time", "Delay", IParam::kTypeDouble, 0, 127, 10, {}, -1, 0, 0, 0, 0,
       [](UIConfigManager& m) { return m.mDlyKnobTable.lookup(1, 114); }},
      {"text menu: one text, the prompt stays disabled",
       [](UIConfigManager& m, ControlLayer* l) {
         // The text menu's parameter has a single text, "----", and a range of 0 to 0.
         return m.createDropDownMenu("Bank", S("kControlLibrary"), 0, 0, 60, 13, -1, l, "", "");
       },
       S("kControlLibrary"), true, "Bank", "", IParam::kTypeEnum, 0, 0, 0, {"----"}, kNoMidi, -1, 0, 0, 0, nullptr},
      {"name display of kPatchRename",
       [](UIConfigManager& m, ControlLayer* l) {
         // A name display starts with a text chosen by its parameter: New Name here, Multi for
         // kMultiName, and -- INIT -- for patch names.
         return m.createNameDisplay("Rename", S("kPatchRename"), 0, 0, 80, 14, 10, -1, l, "");
       },
       S("kPatchRename"), true, "Rename", "", IParam::kTypeText, 0, 0, 0, {"New Name"}, kNoMidi, -1, 0, 0, 0, nullptr},
      {"name display of kMultiName",
       [](UIConfigManager& m, ControlLayer* l) {
         return m.createNameDisplay("Multi", S("kMultiName"), 0, 0, 80, 14, 10, -1, l, "");
       },
       S("kMultiName"), true, "Multi", "", IParam::kTypeText, 0, 0, 0, {"Multi"}, kNoMidi, -1, 0, 0, 0, nullptr},
      {"name display of a patch name",
       [](UIConfigManager& m, ControlLayer* l) {
         // A patch name in part copy 2 keeps its plain name but gets the group Part 3.
         return m.createNameDisplay("Name", S("kPatchName") + 2, 0, 0, 80, 14, 10, 2, l, "");
       },
       S("kPatchName") + 2, true, "Name", "Part 3", IParam::kTypeText, 0, 0, 0, {"-- INIT --"}, kNoMidi, -1, 0, 0, 0,
       nullptr},
      {"value display: joins the action, the parameter is not initialised",
       [](UIConfigManager& m, ControlLayer* l) {
         // The display joins the kNoMidi action but leaves its parameter uninitialised, as
         // kTypeNone.
         return m.createControlDisplay("Display", S("kControlDisplayName"), 0, 0, 200, 14, -1, l, "", 1, "", true);
       },
       S("kControlDisplayName"), true, nullptr, "", IParam::kTypeNone, 0, 0, 0, {}, kNoMidi, -1, 0, 0, 0, nullptr},
      {"switch in a part copy keeps its plain name",
       [](UIConfigManager& m, ControlLayer* l) {
         // Unlike the CC and SysEx controls, the switch keeps its name without a prefix. Only the
         // group gains Part 2:.
         return m.createBoolControl("Lock", S("kSectionLockPart") + 1, 1, 0, 0, "BUTTON_LOCK_WHITE_ID", 1, l, "Lock");
       },
       S("kSectionLockPart") + 1, true, "Lock", "Part 2:Lock", IParam::kTypeBool, 0, 1, 0, {}, kNoMidi, -1, 0, 0, 0,
       nullptr},
      {"radio strip: an enumeration of its buttons",
       [](UIConfigManager& m, ControlLayer* l) {
         // Four buttons make an enumeration from 0 to 3.
         return m.createRadioControl("Tab", S("kMainTab"), 5, 6, "BUTTON_TAB_TOPBAR_ID", 4, -1, l, "");
       },
       S("kMainTab"), true, "Tab", "", IParam::kTypeEnum, 0, 3, 0, {}, kNoMidi, -1, 0, 0, 0, nullptr},
      {"an index outside the parameter list builds nothing",
       [](UIConfigManager& m, ControlLayer* l) {
         // kParamCount is one past the last parameter. Nothing is built, one line is logged, and
         // the loop skips the parameter checks.
         return m.createCCKnobControl(1, 1, "X", paneltest::kParamCount, 0, 0, "", 0, 0, 1, 0, kNoLink, -1, l, "");
       },
       paneltest::kParamCount, false, nullptr, "", 0, 0, 0, 0, {}, -1, 0, 0, 0, 0, nullptr},
  };
  // Each case gets a fresh fixture, the images, and a SysEx list whose first entry holds the
  // template, so no table entry from one case shows up in another.
  for (const FactoryCase& c : cases) {
    PanelFixture f;
    f.manager->initImages(f.gui, "");
    f.manager->mSysExValues.resize(1);
    f.manager->mSysExValues[0].values.push_back({kTemplate});
    ControlLayer* layer = new ControlLayer(0, "test");
    f.gui->AttachLayer(layer);
    // The capture starts just before the factory, so only the factory's own log lines are counted.
    testsupport::LogCapture log;
    IControl* control = c.make(*f.manager, layer);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(control != nullptr, c.built);
    EXPECT_EQ(log.lines.size(), c.built ? 0u : 1u);
    if (c.built) {
      EXPECT_EQ(layer->mControls.back(), control) << "placed in its layer";
    }
    if (c.index >= paneltest::kParamCount) continue;
    IParam* p = f.Param(c.index);
    if (c.name) {
      EXPECT_STREQ(p->GetNameForHost(), c.name);
      EXPECT_STREQ(p->GetParamGroupForHost(), c.group);
      EXPECT_EQ(p->Type(), c.paramType);
      EXPECT_EQ(p->mMin, c.min);
      EXPECT_EQ(p->mMax, c.max);
      EXPECT_EQ(p->mDefault, c.defaultValue);
      // Every initialised parameter has mExtra1 at -1.
      EXPECT_EQ(p->mExtra1, -1);
    } else {
      EXPECT_EQ(p->Type(), IParam::kTypeNone);
    }
    // Texts are compared by position. Their count is checked only when the case lists texts.
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_STREQ(p->GetDisplayText(int(i)), c.texts[i].c_str());
    if (!c.texts.empty()) {
      EXPECT_EQ(p->GetNDisplayTexts(), int(c.texts.size()));
    }
    ControlAction* a = p->mControlAction;
    if (c.action < 0) {
      EXPECT_EQ(a, nullptr);
    } else {
      ASSERT_NE(a, nullptr);
      EXPECT_EQ(a->mActionType, c.action);
      // The action must hold exactly this one control.
      EXPECT_EQ(a->mControls, (std::vector<IControl*>{control}));
      EXPECT_EQ(a->mCCNumber, c.cc);
      if (c.action == kCCButton) {
        EXPECT_EQ(a->mCCOffValue, c.off);
        EXPECT_EQ(a->mCCOnValue, c.on);
      }
      EXPECT_EQ(a->mSysExMessages.size(), c.messages);
    }
    if (c.entry) {
      // A lookup finds the control only when it was built. For the menus that were not built, the
      // entry stays empty.
      EXPECT_EQ(c.entry(*f.manager), c.built ? control : nullptr);
    }
  }
}

TEST(Factories, SysExKnobMessagesFollowTheRange) {
  PanelFixture f;
  f.manager->initImages(f.gui, "");
  f.manager->mSysExValues.resize(1);
  f.manager->mSysExValues[0].values.push_back({kTemplate});
  f.manager->createSysExKnobControl("Wide", 200, 0, 0, "", 0, 0, 200, 0, 0, 0, 9, -1, kNoLink, nullptr, "");
  const SysExMessageList& list = f.Action(200)->mSysExMessages;
  // The range 0 to 200 gives 201 messages. The value byte, byte 8, wraps at 128: message 127 holds
  // 127, message 128 holds 0, and message 129 holds 1.
  ASSERT_EQ(list.size(), 201u);
  EXPECT_EQ(list.message(127)[8], 127);
  EXPECT_EQ(list.message(128)[8], 0);
  EXPECT_EQ(list.message(129)[8], 1);
  // Part copy -1 leaves byte 6 as the template's 00.
  EXPECT_EQ(list.message(0)[6], 0) << "outside part copies the template's part byte stays";

  // A template that cannot be used: the control is made and bound, without messages or entry.
  testsupport::LogCapture log;
  // Each unusable template logs one line. Their controls still exist, and their actions are
  // kSysExContinuous with no messages.
  f.manager->createSysExKnobControl("Bad", 201, 0, 0, "", 0, 0, 10, 0, 0, 0, 12, -1, kNoLink, nullptr, "");
  f.manager->createSysExKnobControl("Far", 202, 0, 0, "", 0, 0, 10, 0, 0, 5, 9, -1, kNoLink, nullptr, "");
  EXPECT_EQ(log.lines.size(), 2u);
  for (int index : {201, 202}) {
    ASSERT_NE(f.Action(index), nullptr);
    EXPECT_EQ(f.Action(index)->mActionType, kSysExContinuous);
    EXPECT_TRUE(f.Action(index)->mSysExMessages.empty());
  }
  // Only Wide made a table entry.
  EXPECT_EQ(f.manager->mSysexKnobTable.count(), 1u);
}

TEST(Factories, StylesAndPrompts) {
  PanelFixture f;
  const std::vector<std::string> two = {"a", "b"};
  UIConfigManager& m = *f.manager;
  ICaptionControl* text = m.createDropDownMenu("T", 300, 0, 0, 10, 10, -1, nullptr, "", "");
  ICaptionControl* list = m.createDropDownMenu2("L", 301, 0, 0, 10, 10, 0, 0, 2, two, -1, nullptr, "", "");
  ICaptionControl* hidden =
      m.createNoValDropDown("H", S("kMultiReverbType"), 0, 0, 10, 10, 0, 0, 2, 0, 0, 0, two, -1, nullptr, "", "", 0);
  ITextControl* d1 = m.createControlDisplay("Display", 303, 0, 0, 10, 10, -1, nullptr, "", 1, "", false);
  ITextControl* d2 = m.createControlDisplay("Display", 304, 0, 0, 10, 10, -1, nullptr, "", 2, "", false);
  ITextControl* d = m.createControlDisplay("Display", 305, 0, 0, 10, 10, -1, nullptr, "", 7, "", false);
  // Every control uses Monaco. Size, colour and prompt flag depend on the factory, and for the
  // displays on the argument after the group. 1 gives size 14; 2 gives size 13 and another colour;
  // 7 gives size 13 with the colour of 1. The hidden menu differs from the list menu in size 15
  // and a colour whose first component is 0.
  struct Case {
    ITextControl* c;
    int size;
    IColor color;
    bool promptDisabled;
  } cases[] = {
      {text, 14, IColor(255, 255, 173, 0), true},  {list, 13, IColor(255, 255, 173, 0), false},
      {hidden, 15, IColor(0, 255, 173, 0), false}, {d1, 14, IColor(255, 255, 255, 255), true},
      {d2, 13, IColor(255, 255, 132, 180), true},  {d, 13, IColor(255, 255, 255, 255), true},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.c, nullptr);
    EXPECT_STREQ(c.c->mText.mFont, "Monaco");
    EXPECT_EQ(c.c->mText.mSize, c.size);
    EXPECT_EQ(c.c->mText.mColor, c.color);
    EXPECT_EQ(c.c->mDisablePrompt, c.promptDisabled);
  }
  EXPECT_EQ(d1->mParamIdx, -1) << "a value display is bound to no parameter itself";
  EXPECT_EQ(m.mRvbMenuTable.count() + m.mDlyMenuTable.count(), 0u) << "no entry for a hidden kMultiReverbType";
}

TEST(Factories, DeviceSelectorListsThePortsAndStaysOnTop) {
  PanelFixture f;
  // The port names, "Reset MIDI Device" included, become the parameters' display texts: three for
  // input, two for output.
  f.plug.mMidiInPortNames = {"Reset MIDI Device", "In A", "In B"};
  f.plug.mMidiOutPortNames = {"Reset MIDI Device", "Out A"};
  ControlLayer* layer = new ControlLayer(3, "hidden");
  f.gui->AttachLayer(layer);
  ICaptionControl* in = f.manager->createMIDIDeviceSelectionControl("MIDI Setup", S("kDeviceInSelection"), 0, 0, 90,
                                                                    13, 1, -1, layer, "Ignored");
  ICaptionControl* out = f.manager->createMIDIDeviceSelectionControl("MIDI Setup", S("kDeviceOutSelection"), 0, 0,
                                                                     90, 13, 0, 2, layer, "Ignored");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  // The selectors are added to the GUI, not to the given layer, so hiding that layer leaves them
  // visible. The output selector is the last control.
  EXPECT_TRUE(layer->mControls.empty());
  EXPECT_EQ(f.gui->GetControl(f.gui->NControls() - 1), out);
  IParam* pin = f.Param(S("kDeviceInSelection"));
  // The name Device Selection replaces the given MIDI Setup, and the group Ignored comes out
  // empty.
  EXPECT_STREQ(pin->GetNameForHost(), "Device Selection");
  EXPECT_STREQ(pin->GetParamGroupForHost(), "");
  EXPECT_EQ(pin->GetNDisplayTexts(), 3);
  EXPECT_STREQ(pin->GetDisplayText(2), "In B");
  EXPECT_EQ(f.Param(S("kDeviceOutSelection"))->GetNDisplayTexts(), 2);
  EXPECT_FALSE(in->mDisablePrompt);
  layer->Hide(true);
  EXPECT_FALSE(in->IsHidden());
}

TEST(Factories, ASecondBindingReplacesTheTypeAndAddsTheControl) {
  PanelFixture f;
  f.manager->initImages(f.gui, "");
  f.manager->mSysExValues.resize(1);
  f.manager->mSysExValues[0].values.push_back({kTemplate});
  IControl* knob = f.manager->createSysExKnobControl("K", 400, 0, 0, "IKNOBROTATERCONTROL_ID2", 0, 0, 127, 0, 0, 0, 9,
                                                     -1, kNoLink, nullptr, "");
  // Binding a radio strip to index 400 after the knob replaces the action's type with kNoMidi and
  // appends the radio to the action's controls.
  IControl* radio = f.manager->createRadioControl("R", 400, 0, 0, "BUTTON_TAB_TOPBAR_ID", 4, -1, nullptr, "");
  EXPECT_EQ(f.Action(400)->mActionType, kNoMidi);
  EXPECT_EQ(f.Action(400)->mControls, (std::vector<IControl*>{knob, radio}));
  EXPECT_EQ(radio->GetRECT()->W(), 200);
  EXPECT_EQ(radio->GetRECT()->H(), 20);
}
