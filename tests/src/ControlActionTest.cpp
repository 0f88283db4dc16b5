// Control actions: SysEx templates and their messages, binding controls and links, group texts,
// and the lookup tables with their choice per control.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"

using paneltest::PanelFixture;

namespace {

// Reads each message through message(i), since the list can make its messages from a template on
// demand instead of holding them, as OneMessagePerValue checks.
std::vector<SysExTemplate> Messages(const SysExMessageList& list) {
  std::vector<SysExTemplate> out;
  for (size_t i = 0; i < list.size(); ++i) out.push_back(list.message(i));
  return out;
}

// Nine bytes; the cases below pass changing byte 9 and see the value at index 8, so the changing
// byte counts from 1, while index 6 takes the part.
const char* kTemplate = "00 20 33 01 00 70 00 05 00";

}  // namespace

// Each whitespace-separated token gives one value from its leading hex digits, in either case; a
// token with none, as zz, still gives 0, so "1g 0x10 zz" gives three values. Empty text gives no
// bytes.
TEST(SysExTemplates, TextToBytes) {
  struct Case {
    const char* text;
    std::vector<int> bytes;
  } cases[] = {
      {"00 20 33 01 00 70 00 05 00", {0, 32, 51, 1, 0, 112, 0, 5, 0}},
      {"  7f   0A\tf7\n", {127, 10, 247}},
      {"1g 0x10 zz", {1, 0, 0}},  // reading stops at the first non-hex character
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(UIConfigManager::convertStringSysextoVector(c.text), c.bytes) << c.text;
}

TEST(SysExTemplates, OneMessagePerValue) {
  struct Case {
    const char* what;
    int changingByte, count, firstValue, part;
    std::vector<std::vector<int>> partAndValue;  // list index 6 and 8 of each message
  } cases[] = {
      {"values wrap from 128 to 0, part byte set", 9, 3, 126, 2, {{2, 126}, {2, 127}, {2, 0}}},
      {"first value -1 sends the template first", 9, 3, -1, 2, {{0, 0}, {2, 0}, {2, 1}}},
      {"part -1 keeps the template's part byte", 9, 2, 5, -1, {{0, 5}, {0, 6}}},
      {"values above 127 are written modulo 128", 9, 2, 130, 0, {{0, 2}, {0, 3}}},
      {"a button: two messages from 0", 9, 2, 0, 15, {{15, 0}, {15, 1}}},
  };
  // A fresh fixture per case, so no earlier call's state reaches the next one.
  for (const Case& c : cases) {
    PanelFixture f;
    ControlActionSysExMessage out;
    ASSERT_TRUE(f.manager->calculateSysexWithChangingByte(kTemplate, c.changingByte, c.count, &out, c.firstValue, c.part))
        << c.what;
    std::vector<std::vector<int>> got;
    for (const SysExTemplate& m : Messages(out.messages)) {
      // Bytes 0 to 5 and 7 come from the template unchanged in every message; only the part and
      // value bytes vary.
      EXPECT_EQ(std::vector<int>(m.begin(), m.begin() + 6), (std::vector<int>{0, 32, 51, 1, 0, 112})) << c.what;
      EXPECT_EQ(m[7], 5) << c.what;
      got.push_back({m[6], m[8]});
    }
    EXPECT_EQ(got, c.partAndValue) << c.what;
  }

  PanelFixture f;
  ControlActionSysExMessage out;
  // 128 messages from first value 1: message i holds (1 + i) mod 128, so message 126 holds 127 and
  // message 127 wraps to 0.
  f.manager->calculateSysexWithChangingByte(kTemplate, 9, 128, &out, 1, -1);
  ASSERT_EQ(out.messages.size(), 128u);
  EXPECT_EQ(out.messages.message(126)[8], 127);
  EXPECT_EQ(out.messages.message(127)[8], 0);
  // At most two templates' worth of heap for 128 messages.
  EXPECT_LE(out.messages.heapBytes(), 2u * 9u) << "the messages are made from the template, not kept one by one";
  // A copy that is changed gets the messages written out, and the list it came from stays as it was.
  SysExMessageList changed = out.messages;
  // Nine bytes of value 1 match the length of the other messages, so the append is accepted.
  ASSERT_TRUE(changed.append(SysExTemplate(9, 1)));
  EXPECT_EQ(changed.size(), 129u);
  EXPECT_EQ(changed.message(127)[8], 0);
  EXPECT_EQ(changed.message(128), SysExTemplate(9, 1));
  EXPECT_EQ(out.messages.size(), 128u);
  EXPECT_FALSE(changed == out.messages);
  // Assigning the original back makes the lists compare equal again.
  changed = out.messages;
  EXPECT_TRUE(changed == out.messages);
}

TEST(SysExTemplates, RefusedTemplatesGiveNoMessagesAndALogLine) {
  struct Case {
    const char* what;
    const char* text;
    int changingByte, count, firstValue;
  } cases[] = {
      {"shorter than 8 bytes", "00 20 33 01 00 70 00", 7, 2, 0},
      {"a byte outside 00..7F", "00 20 33 01 00 80 00 05 00", 9, 2, 0},
      {"changing byte 0", kTemplate, 0, 2, 0},
      {"changing byte past the end", kTemplate, 10, 2, 0},
      {"a count of 0", kTemplate, 9, 0, 0},
      {"a negative count", kTemplate, 9, -3, 0},
      {"a first value below -1", kTemplate, 9, 2, -2},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    ControlActionSysExMessage out;
    // Filled beforehand, so the test shows that a refusal empties the output and leaves no earlier
    // message behind.
    out.messages.append({1, 2, 3});
    testsupport::LogCapture log;
    EXPECT_FALSE(f.manager->calculateSysexWithChangingByte(c.text, c.changingByte, c.count, &out, c.firstValue, 0))
        << c.what;
    EXPECT_TRUE(out.messages.empty()) << c.what;
    // A new capture per case, so each refusal is seen to write exactly one log line.
    EXPECT_EQ(log.lines.size(), 1u) << c.what;
  }
}

TEST(SysExTemplates, TheTemplateOfAnEntry) {
  PanelFixture f;
  f.manager->mSysExValues.resize(3);
  // The entry's first string is the template; the second is never returned.
  f.manager->mSysExValues[1].values.push_back({"00 20 33 01 00 71 00 10 00", "unused"});
  // An entry with multi values only has no template to give.
  f.manager->mSysExValues[2].multiValues.push_back({{"multi only"}});
  std::string text;
  EXPECT_TRUE(f.manager->getSysexTemplate(1, &text));
  EXPECT_EQ(text, "00 20 33 01 00 71 00 10 00");
  testsupport::LogCapture log;
  // -1 and 3 fall outside the three entries, 0 is empty and 2 has multi values only; each failure
  // logs one line.
  for (int index : {-1, 0, 2, 3}) EXPECT_FALSE(f.manager->getSysexTemplate(index, &text)) << index;
  EXPECT_EQ(log.lines.size(), 4u);
}

// The first append sets the length; later messages of another length, an empty one, or one holding
// 256 are refused.
TEST(SysExMessageList, EqualLengthsOnly) {
  SysExMessageList list;
  EXPECT_TRUE(list.append({1, 2, 3}));
  EXPECT_FALSE(list.append({1, 2}));
  EXPECT_FALSE(list.append({}));
  EXPECT_FALSE(list.append({1, 2, 256}));
  EXPECT_TRUE(list.append({4, 5, 6}));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1], (SysExTemplate{4, 5, 6}));
  // Index 2 is past the two messages and gives an empty template, not a failure.
  EXPECT_TRUE(list.message(2).empty());
}

TEST(ControlActions, BindingAppendsControlsAndTheLastBindingSetsTheType) {
  static_assert(std::atomic<double>::is_always_lock_free, "mLastValue is written from two threads");
  PanelFixture f;
  ITextControl a(&f.plug, IRECT(), nullptr), b(&f.plug, IRECT(), nullptr);
  ControlAction* action = f.manager->bindControl(100, &a, kSysExContinuous);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(f.Action(100), action);
  // A new action starts with no last value (-1), part 0, no CC number and no link.
  EXPECT_EQ(action->mLastValue, -1.0);
  EXPECT_EQ(action->mPart, 0);
  EXPECT_EQ(action->mCCNumber, -1);
  EXPECT_EQ(action->mLink, LinkInfo{});
  // Binding the same parameter again returns the same action, adds the control after the first and
  // replaces the type.
  EXPECT_EQ(f.manager->bindControl(100, &b, kNoMidi), action);
  EXPECT_EQ(action->mActionType, kNoMidi);
  EXPECT_EQ(action->mControls, (std::vector<IControl*>{&a, &b}));
  EXPECT_EQ(f.manager->actionCount(), 1u);

  testsupport::LogCapture log;
  // kParamCount is one past the last parameter; both refused indices log a line each and make no
  // action.
  EXPECT_EQ(f.manager->bindControl(paneltest::kParamCount, &a, kNoMidi), nullptr);
  EXPECT_EQ(f.manager->bindControl(-1, &a, kNoMidi), nullptr);
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(ControlActions, LinksBindBothWays) {
  PanelFixture f;
  ITextControl c(&f.plug, IRECT(), nullptr);
  ControlAction* p = f.manager->bindControl(10, &c, kSysExContinuous);
  // The target 20 gets an action that links back to 10 through the same switch 30, with the
  // source's type and no controls of its own.
  f.manager->bindLink(p, 10, LinkInfo{20, 30, -1});
  EXPECT_EQ(p->mLink, (LinkInfo{20, 30, -1}));
  ASSERT_NE(f.Action(20), nullptr);
  EXPECT_EQ(f.Action(20)->mLink, (LinkInfo{10, 30, -1}));
  EXPECT_EQ(f.Action(20)->mActionType, kSysExContinuous);
  EXPECT_TRUE(f.Action(20)->mControls.empty());

  // A target that has an action keeps its type and controls.
  ControlAction* q = f.manager->bindControl(40, &c, kCCButton);
  // The existing target 40 gets a back link to 41 with switch 30, and its third field is -1
  // although the source passed 5.
  f.manager->bindLink(f.manager->bindControl(41, &c, kCCContinuous), 41, LinkInfo{40, 30, 5});
  EXPECT_EQ(q->mLink, (LinkInfo{41, 30, -1}));
  EXPECT_EQ(q->mActionType, kCCButton);
  EXPECT_EQ(q->mControls.size(), 1u);

  // No link: either index negative, or outside the parameter list (logged).
  ControlAction* r = f.manager->bindControl(50, &c, kCCContinuous);
  // Negative indices leave the link empty without a log line; only the index past the parameter
  // list logs.
  f.manager->bindLink(r, 50, LinkInfo{60, -1, 7});
  f.manager->bindLink(r, 50, LinkInfo{-1, 60, 7});
  testsupport::LogCapture log;
  f.manager->bindLink(r, 50, LinkInfo{paneltest::kParamCount, 60, 7});
  EXPECT_EQ(r->mLink, LinkInfo{});
  // No action is made for 60 by any of the refused links.
  EXPECT_EQ(f.Action(60), nullptr);
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ControlActions, GroupTexts) {
  PanelFixture f;
  EXPECT_STREQ(f.manager->getParamGroup(-1, "Global"), "Global");
  // Part indices count from 0 and the text from 1: part 0 reads Part 1, and a group is added after
  // a colon.
  EXPECT_STREQ(f.manager->getParamGroup(0, "Global"), "Part 1:Global");
  EXPECT_STREQ(f.manager->getParamGroup(15, ""), "Part 16");
  const char* first = f.manager->getParamGroup(9, "Global");
  EXPECT_STREQ(first, "Part 10:Global");
  EXPECT_STREQ(f.manager->getParamGroup(-1, ""), "");
  EXPECT_EQ(f.manager->mParamGroupText, "Part 10:Global") << "an empty group outside parts leaves the text alone";
  const char* second = f.manager->getParamGroup(2, "Osc");
  EXPECT_EQ(first, second) << "one storage, replaced by the next call";
  EXPECT_STREQ(first, "Part 3:Osc");
}

// Each case names a parameter as symbol plus offset; kinds that start with s go to the SysEx table
// choice, the others to the CC choice with the part, and the same symbol can land in different
// tables by part, as kOscillator1Shape and kChorusSpeed show.
TEST(LookupTables, TheTableFollowsTheKindAndTheParameter) {
  PanelFixture f;
  UIConfigManager& m = *f.manager;
  struct Case {
    const char* type;
    const char* symbol;
    int offset, part;
    const void* table;
  } cases[] = {
      {"seKnob", "kFilterBSlope", 3, 3, &m.mSysexKnob2Table},
      {"seKnob", "kTIInputBoost", 0, -1, &m.mSysexKnob2Table},
      {"seKnob", "kTIInputDirect", 1, 0, &m.mSysexKnobTable},  // a single-index symbol names only itself
      {"seKnob", "kFilterBShpL", 15, 15, &m.mSysexKnob3Table},
      {"seKnob", "kTIRvbPreDlyHall", 0, 0, &m.mSysexSliderTable},
      {"seKnob", "kPartVolume", 2, 2, &m.mSysexKnobTable},
      {"seSliderVer", "kFilterBSlope", 0, 0, &m.mSysexSliderTable},
      {"seSliderHor", "kPartVolume", 0, -1, &m.mSysexSliderTable},
      {"seButton", "kVocCtrlLink", 5, 5, &m.mSysexButton2Table},
      {"seButton", "kVocMode", 5, 5, &m.mSysexButtonTable},
      {"seMenu", "kSoftKnob3FuncTI", 15, 15, &m.mSysexMenu2Table},
      {"seMenu", "kReverbClock", 0, 0, &m.mSysexMenu2Table},
      {"seMenu", "kOsc1Mode", 0, 0, &m.mSysexMenuTable},
      {"ccKnob", "kOscillator1Shape", 0, -1, &m.mCCKnobTable},
      {"ccKnob", "kOscillator1Shape", 3, 3, &m.mCCKnob2Table},
      {"ccKnob", "kChorusLoHiBal", 0, 0, &m.mCCKnob2Table},
      {"ccKnob", "kChorusDepth", 0, 0, &m.mCCKnob3Table},
      {"ccKnob", "kTIChorusAmount", 7, 7, &m.mCCKnob3Table},
      {"ccKnob", "kPartPan", 2, 2, &m.mCCKnobTable},
      {"ccSliderVer", "kOscillator1Shape", 1, 1, &m.mCCSliderTable},
      {"ccButton", "kChorusSpeed", 4, 4, &m.mCCButton2Table},
      {"ccButton", "kChorusSpeed", 0, -1, &m.mCCButtonTable},
      {"ccMenu", "kTISendType", 1, 1, &m.mCCMenu2Table},
      {"ccMenu", "kReverbType", 0, -1, &m.mCCMenuTable},
      {"ccMenu", "kLfo1Shape", 1, 1, &m.mCCMenuTable},
  };
  for (const Case& c : cases) {
    const int index = f.Symbol(c.symbol) + c.offset;
    const void* got = c.type[0] == 's' ? static_cast<const void*>(m.sysexTableFor(c.type, index))
                                       : static_cast<const void*>(m.ccTableFor(c.type, index, c.part));
    EXPECT_EQ(got, c.table) << c.type << " " << c.symbol << "+" << c.offset << " part " << c.part;
  }
  // A kind from the other family gives no table.
  EXPECT_EQ(m.sysexTableFor("ccKnob", 0), nullptr);
  EXPECT_EQ(m.ccTableFor("seKnob", 0, 0), nullptr);
}

TEST(LookupTables, LookupsTakeAnyIntsAndRegistrationsOutsideAreLogged) {
  PanelFixture f;
  ITextControl a(&f.plug, IRECT(), nullptr), b(&f.plug, IRECT(), nullptr);
  UIConfigManager& m = *f.manager;
  // Bytes 6, 5 and 7 of the message give part 3, page 0x70 and parameter 5 for the lookup; the
  // value byte is not part of the key.
  m.registerSysExControl("seKnob", 0, {0, 32, 51, 1, 0, 0x70, 3, 5, 0}, &a);
  EXPECT_EQ(m.mSysexKnobTable.lookup(3, 0x70, 5), &a);
  // Same part, page and parameter with another value byte, so b replaces a.
  m.registerSysExControl("seKnob", 0, {0, 32, 51, 1, 0, 0x70, 3, 5, 9}, &b);
  EXPECT_EQ(m.mSysexKnobTable.lookup(3, 0x70, 5), &b) << "the later registration wins";
  m.registerCCControl("ccKnob", 0, -1, 16, 74, &a);
  // With 15 as its third argument and row 0, the control lands at row 16, as the lookup below
  // shows.
  m.registerCCControl("ccKnob", 0, 15, 0, 75, &b);
  EXPECT_EQ(m.mCCKnobTable.lookup(16, 74), &a);
  EXPECT_EQ(m.mCCKnobTable.lookup(16, 75), &b);

  // Ints outside each table's range return nullptr instead of indexing past the table; 763 shows
  // an in-range address never registered also gives nullptr.
  for (int part : {0x40, 16, -1, 1000}) EXPECT_EQ(m.mSysexKnobTable.lookup(part, 0x70, 5), nullptr) << part;
  for (int page : {128, -1}) EXPECT_EQ(m.mSysexKnobTable.lookup(3, page, 5), nullptr) << page;
  for (int param : {128, -1}) EXPECT_EQ(m.mSysexKnobTable.lookup(3, 0x70, param), nullptr) << param;
  for (int row : {17, -1}) EXPECT_EQ(m.mCCKnobTable.lookup(row, 74), nullptr) << row;
  EXPECT_EQ(m.mCCKnobTable.lookup(16, 128), nullptr);
  EXPECT_EQ(m.mSysexKnobTable.lookup(4, 0x70, 5), nullptr);

  testsupport::LogCapture log;
  // Five registrations outside the tables' ranges: each logs one line and none is stored, so the
  // counts stay at one SysEx entry and two CC entries.
  m.registerSysExControl("seKnob", 0, {0, 32, 51, 1, 0, 0x70, 16, 5, 0}, &a);  // part byte 16
  m.registerCCControl("ccKnob", 0, -1, 17, 1, &a);
  m.registerCCControl("ccKnob", 0, -1, -1, 1, &a);
  m.registerCCControl("ccKnob", 0, -1, 1, 128, &a);
  m.registerCCControl("ccKnob", 0, 16, 0, 1, &a);  // a 17th part copy
  EXPECT_EQ(log.lines.size(), 5u);
  EXPECT_EQ(m.mSysexKnobTable.count(), 1u);
  EXPECT_EQ(m.mCCKnobTable.count(), 2u);
}

TEST(LookupTables, SysExTablesTakeRoomOnlyForPagesInUse) {
  SysExControlTable table;
  const size_t empty = table.bytes();
  // An empty table stays under 8 KiB, so it cannot hold every page up front.
  EXPECT_LT(empty, 8u * 1024u);
  ITextControl a(nullptr, IRECT(), nullptr);
  for (int part = 0; part < 16; ++part)
    for (int param = 0; param < 128; ++param) table.set(part, 0x70, param, &a);
  EXPECT_EQ(table.count(), 16u * 128u);
  // Filling page 0x70 for 16 parts and 128 parameters adds less than 1100 bytes per part, room for
  // about one block of 128 entries each.
  EXPECT_LT(table.bytes(), empty + 16u * 1100u);
  // Setting nullptr on an empty entry succeeds and allocates no block.
  EXPECT_TRUE(table.set(0, 0x71, 0, nullptr));  // clearing an empty entry makes no block
  EXPECT_LT(table.bytes(), empty + 16u * 1100u);
}
